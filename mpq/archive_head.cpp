#include "mpq/archive_head.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/format/archive_scan.h"
#include "core/io/file_io.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchiveHead(const std::string& path, std::uint64_t start) {
    ArchiveReport report;
    report.start = start;
    report.headerAt = start;
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    report.length = *size > start ? *size - start : 0;
    std::array<char, kArchiveHeaderSize> head{};
    // Every byte up to the length measured is there: fewer would be taken
    // for the file's end.
    const auto readHead = [&](std::uint64_t at) -> Result<std::size_t> {
        head.fill('\0');
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(*size > at ? *size - at : 0, head.size()));
        CORVATEL_TRY(file->readExact(at, std::span<char>(head.data(), want)));
        return want;
    };
    auto got = readHead(start);
    if (!got) return got.error();
    // A user-data header that points to the signature further on: the
    // archive's header is there.
    if (auto userData = UserDataAt(head.data(), start);
        userData && userData->headerAt > start && userData->headerAt < *size) {
        auto there = readHead(userData->headerAt);
        if (!there) return there.error();
        if (std::memcmp(head.data(), ArchiveSignature.data(), ArchiveSignature.size()) == 0) {
            report.userData = userData;
            report.headerAt = userData->headerAt;
            got = there;
        } else {
            got = readHead(start);
            if (!got) return got.error();
        }
    }
    report.header = ReadArchiveHeader(std::string_view(head.data(), *got));
    const std::uint64_t present = *size - std::min(*size, report.headerAt);
    const auto tablesEnd = TablesEnd(report.header);
    report.complete = DeclaredSizeFits(report.header, present) && tablesEnd &&
                      *report.header.declaredSize >= *tablesEnd && *report.header.declaredSize > 0;
    return report;
}

std::optional<std::string> BeyondLibrarySearchText(std::uint64_t start) {
    if (start < kLibrarySearchEnd) return std::nullopt;
    return "The archive starts " + std::to_string(start) +
           " bytes into the file, past the first 128 MiB, where the archive library's own "
           "search stops: a loader that uses that search will not find this archive.";
}

std::optional<std::string> UnreadableHeader(const ArchiveHeader& header, std::uint64_t present) {
    // The library shifts 512 left in 32 bits, where only the shift's low five
    // bits count: from 23 on the sector size is 0.
    constexpr unsigned kLargestShift = 22;
    if (header.sectorShift && (*header.sectorShift & 31u) > kLargestShift)
        return "its sector-size shift is " + std::to_string(*header.sectorShift) +
               ", which leaves no sector size that 32 bits hold (the largest shift is " +
               std::to_string(kLargestShift) + ")";
    const auto tooLarge = [&](const char* table,
                              std::optional<std::uint32_t> count) -> std::optional<std::string> {
        if (!count || *count * kTableEntrySize <= present) return std::nullopt;
        return "its " + std::string(table) + " table of " + std::to_string(*count) + " entries (" +
               std::to_string(*count * kTableEntrySize) + " bytes) cannot fit in the " +
               std::to_string(present) + " bytes of the archive";
    };
    if (auto why = tooLarge("hash", header.hashTableSize)) return why;
    return tooLarge("block", header.blockTableSize);
}

}  // namespace corvatel::mpq
