/*
 * Adapts the MPQ reader to the interface the forms use: a reader error is passed on unchanged,
 * while a failure noted in the reader's result travels inside a successful return.
 */
#include "ui/archive_library.h"

#include "mpq/archive_reader.h"

namespace corvatel::ui {

Result<forms::ArchiveOpening> MpqLibrary::tryOpen(const std::string& path, std::uint64_t start) {
    auto opens = mpq::TryOpenArchive(path, start);
    if (!opens) return opens.error();
    return forms::ArchiveOpening{opens->length, opens->failure};
}

Result<forms::ArchiveListing> MpqLibrary::list(const std::string& path, std::uint64_t start) {
    auto report = mpq::ReadArchive(path, start);
    if (!report) return report.error();
    forms::ArchiveListing listing;
    listing.length = report->length;
    listing.format = report->header.format.value_or(0);
    // Without a file list no count is set here.
    if (report->files) listing.files = report->files->size();
    listing.failure = report->failure;
    return listing;
}

}  // namespace corvatel::ui
