#include "core/copy.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace corvatel {

Status CopyRange(const io::File& source, std::uint64_t from, io::File& target, std::uint64_t to,
                 std::uint64_t length) {
    if (length == 0) return {};
    const auto bufferSize = static_cast<std::size_t>(std::min(length, CopyChunk));
    auto buffer = std::make_unique<char[]>(bufferSize);
    for (std::uint64_t done = 0; done < length;) {
        const auto piece = static_cast<std::size_t>(std::min(CopyChunk, length - done));
        auto got = source.readAt(from + done, std::span<char>(buffer.get(), piece));
        if (!got) return got.error();
        if (*got != piece)
            return Error::other(source.path(), "the file ended before " +
                                                   std::to_string(from + length) + " bytes");
        CORVATEL_TRY(target.writeAt(to + done, std::span<const char>(buffer.get(), piece)));
        done += piece;
    }
    return {};
}

}  // namespace corvatel
