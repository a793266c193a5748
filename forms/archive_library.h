// The archive library (StormLib), as the forms need it: whether it opens the
// archive appended to a file, and what the archive holds. The forms use no
// library of their own; each view hands in the one over mpq/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/io/error.h"

namespace corvatel::forms {

// Whether the library can open the archive that starts at an offset of a file.
struct ArchiveOpening {
    std::uint64_t length = 0;  // the bytes from the start to the end of the file
    // Why the library cannot open it; none when it can, and in a build
    // without the library, which cannot tell.
    std::optional<std::string> failure;
};

// What the library lists of an archive.
struct ArchiveListing {
    std::uint64_t length = 0;  // the bytes from its start to the end of the file
    std::uint32_t format = 0;  // the header's format version
    // The number of files, none when the library cannot open the archive;
    // failure then says why.
    std::optional<std::size_t> files;
    std::string failure;
    // A build without the library (Windows): only the header was read, and
    // failure says that the files cannot be listed.
    bool headerOnly = false;
};

class ArchiveLibrary {
public:
    virtual ~ArchiveLibrary() = default;
    // An error only when the file itself cannot be read. Both may be called
    // on any thread.
    virtual Result<ArchiveOpening> tryOpen(const std::string& path, std::uint64_t start) = 0;
    virtual Result<ArchiveListing> list(const std::string& path, std::uint64_t start) = 0;
};

// "N files, M bytes, format V" for the archive that starts at offset start of
// the file at path; "M bytes, format V; " and why the files are not listed
// in a build without the library; or why the archive could not be read
// (UTF-8). Touches nothing but the file: safe on any thread.
std::string ArchiveSummary(ArchiveLibrary& library, const std::string& path, std::uint64_t start);

// What the tooltip shows while the summary is being made.
std::string ArchiveSummaryPending();

}  // namespace corvatel::forms
