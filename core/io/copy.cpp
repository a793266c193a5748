#include "core/io/copy.h"

#include <algorithm>
#include <span>
#include <vector>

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

Status CopyRangeTo(const io::File& source, std::uint64_t from, std::uint64_t length,
                   const PieceSink& sink) {
    std::vector<char> piece(static_cast<std::size_t>(std::min(CopyChunk, length)));
    for (std::uint64_t done = 0; done < length;) {
        const auto want = static_cast<std::size_t>(std::min(CopyChunk, length - done));
        // Every byte up to the length asked for: a file cut meanwhile fails
        // the copy instead of ending it early.
        CORVATEL_TRY(source.readExact(from + done, std::span<char>(piece.data(), want)));
        CORVATEL_TRY(sink(std::string_view(piece.data(), want)));
        done += want;
    }
    return {};
}

}  // namespace corvatel
