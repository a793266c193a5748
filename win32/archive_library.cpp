/*
 * Answers the forms' questions about an archive by calling the mpq reader and copying its report
 * into the forms' own types; an error is passed on as it came, and no state is kept between calls.
 */
#include "win32/archive_library.h"

#include "mpq/archive_reader.h"

namespace corvatel::win32 {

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
    // A header that holds no format number is listed as format 0.
    listing.format = report->header.format.value_or(0);
    if (report->files) listing.files = report->files->size();
    listing.failure = report->failure;
    // Windows has no StormLib to link: the header is all there is.
    listing.headerOnly = !report->files.has_value();
    return listing;
}

}  // namespace corvatel::win32
