#include "core/io/copy.h"

#include <algorithm>

namespace corvatel {

Status CopyRange(const io::File& source, std::uint64_t from, io::File& target, std::uint64_t to,
                 std::uint64_t length) {
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t piece = std::min(CopyChunk, length - done);
        auto got = target.copyFrom(source, from + done, to + done, piece);
        if (!got) return got.error();
        // The length was known: a source that ends first was cut meanwhile.
        if (*got != piece) return io::Shortened(source.path(), Side::Read);
        done += piece;
    }
    return {};
}

}  // namespace corvatel
