/*
 * Copies a byte range between open files in pieces of at most CopyChunk; after a failure, the
 * pieces already written stay in target.
 */
#include "core/copy.h"

#include <algorithm>

namespace corvatel {

Status CopyRange(const io::File& source, std::uint64_t from, io::File& target, std::uint64_t to,
                 std::uint64_t length) {
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t piece = std::min(CopyChunk, length - done);
        auto got = target.copyFrom(source, from + done, to + done, piece);
        if (!got) return got.error();
        // A short piece is an error, so success means the full length was copied.
        if (*got != piece)
            return Error::other(source.path(), "the file ended before " +
                                                   std::to_string(from + length) + " bytes");
        done += piece;
    }
    return {};
}

}  // namespace corvatel
