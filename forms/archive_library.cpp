/*
 * Turns an archive's listing into one line of text, with a wording for each way the listing can
 * fall short.
 */
#include "forms/archive_library.h"

namespace corvatel::forms {

std::string ArchiveSummary(ArchiveLibrary& library, const std::string& path, std::uint64_t start) {
    auto listing = library.list(path, start);
    if (!listing) return "The archive could not be read: " + listing.error().reason;
    // Must come before the next test, which would call a header-only listing unreadable.
    if (!listing->files && listing->headerOnly)
        return std::to_string(listing->length) + " bytes, format " +
               std::to_string(listing->format) + "; " + listing->failure;
    if (!listing->files) return "The archive could not be read: " + listing->failure;
    const std::size_t files = *listing->files;
    // 1 gives "1 file, "; 0 and 2 give "files".
    return std::to_string(files) + (files == 1 ? " file, " : " files, ") +
           std::to_string(listing->length) + " bytes, format " + std::to_string(listing->format);
}

std::string ArchiveSummaryPending() { return "Reading the archive..."; }

}  // namespace corvatel::forms
