/*
 * Answers the forms' questions about an archive by calling the reader and copying its report into
 * the forms' own types. Only an unreadable file becomes an error; an archive the library cannot
 * open is still a result, with failure filled in.
 */
#include "mpq/forms_library.h"

#include "mpq/archive_reader.h"

namespace corvatel::mpq {

Result<forms::ArchiveOpening> FormsLibrary::tryOpen(const std::string& path, std::uint64_t start) {
    auto opens = TryOpenArchive(path, start);
    if (!opens) return opens.error();
    return forms::ArchiveOpening{opens->length, opens->failure};
}

Result<forms::ArchiveListing> FormsLibrary::list(const std::string& path, std::uint64_t start) {
    auto report = ReadArchive(path, start);
    if (!report) return report.error();
    forms::ArchiveListing listing;
    listing.length = report->length;
    listing.format = report->header.format.value_or(0);
    if (report->files) listing.files = report->files->size();
    listing.failure = report->failure;
    listing.headerOnly = report->headerOnly;
    return listing;
}

}  // namespace corvatel::mpq
