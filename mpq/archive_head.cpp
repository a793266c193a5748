/*
 * Reads an archive's start, length and header through the core, and tells from those alone what
 * the archive library can do with the archive. Both builds of the reader begin with the report
 * made here. The two checks return a text when something stands in the way and none otherwise; the
 * header check has to come before the library is given the file.
 */
#include "mpq/archive_head.h"

#include "core/format/archive_scan.h"
#include "core/io/file_io.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchiveHead(const std::string& path, std::uint64_t start) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    auto head = corvatel::ReadArchiveHead(*file, start);
    if (!head) return head.error();
    ArchiveReport report;
    // Only the base part is filled: files stays none and failure empty until a caller sets them.
    static_cast<ArchiveHead&>(report) = *head;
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
    // A shift of 35 counts as 35 & 31 = 3 and passes; 55 counts as 23 and is refused.
    if (header.sectorShift && (*header.sectorShift & 31u) > kLargestShift)
        return "its sector-size shift is " + std::to_string(*header.sectorShift) +
               ", which leaves no sector size that 32 bits hold (the largest shift is " +
               std::to_string(kLargestShift) + ")";
    const auto tooLarge = [&](const char* table,
                              std::optional<std::uint32_t> count) -> std::optional<std::string> {
        // A count the header is too short to hold is not judged. Eight entries need 128 bytes:
        // refused with 100 present, accepted with exactly 128.
        if (!count || *count * kTableEntrySize <= present) return std::nullopt;
        return "its " + std::string(table) + " table of " + std::to_string(*count) + " entries (" +
               std::to_string(*count * kTableEntrySize) + " bytes) cannot fit in the " +
               std::to_string(present) + " bytes of the archive";
    };
    if (auto why = tooLarge("hash", header.hashTableSize)) return why;
    return tooLarge("block", header.blockTableSize);
}

}  // namespace corvatel::mpq
