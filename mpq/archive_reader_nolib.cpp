// The archive report of a build without the archive library (Windows, where
// Debian has no StormLib to link): the header as the core reads it, and no
// list of files.
#include "mpq/archive_head.h"
#include "mpq/archive_reader.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchive(const std::string& path, std::uint64_t start) {
    auto report = ReadArchiveHead(path, start);
    if (!report) return report;
    report->headerOnly = true;
    report->failure = "this build of corvatel has no archive library, so the files inside the "
                      "archive cannot be listed";
    return report;
}

Result<LibraryOpen> TryOpenArchive(const std::string& path, std::uint64_t start) {
    auto report = ReadArchiveHead(path, start);
    if (!report) return report.error();
    return LibraryOpen{report->length, std::nullopt};
}

}  // namespace corvatel::mpq
