/*
 * Builds Error values from errno codes and gives them their text and side. A caller that fails
 * while changing a file can pass an error through writing(), which alters a copy.
 */
#include "core/io/error.h"

#include <cerrno>
#include <cstring>

namespace corvatel {

std::string Error::describe() const {
    if (path.empty()) return reason;
    return path + ": " + reason;
}

Error Error::writing() const {
    Error e = *this;
    e.side = Side::Write;
    return e;
}

Error Error::fromErrno(int err, std::string path, Side side) {
    ErrorKind kind = ErrorKind::Other;
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY: kind = ErrorKind::Access; break;
        case ENOSPC:
#ifdef EDQUOT  // Windows has no quotas of this kind
        case EDQUOT:
#endif
            kind = ErrorKind::DiskFull;
            break;
        default: break;
    }
    // The text is copied into reason here, because a later strerror call may overwrite it.
    return Error{kind, std::move(path), std::strerror(err), err, side};
}

}  // namespace corvatel
