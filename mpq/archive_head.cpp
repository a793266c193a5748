#include "mpq/archive_head.h"

#include <algorithm>
#include <array>

#include "core/file_io.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchiveHead(const std::string& path, std::uint64_t start) {
    ArchiveReport report;
    report.start = start;
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    report.length = *size > start ? *size - start : 0;
    std::array<char, kArchiveHeaderSize> head{};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(report.length, head.size()));
    CORVATEL_TRY(file->readExact(start, std::span<char>(head.data(), want)));
    report.header = ReadArchiveHeader(std::string_view(head.data(), want));
    report.complete = DeclaredSizeFits(report.header, report.length);
    return report;
}

}  // namespace corvatel::mpq
