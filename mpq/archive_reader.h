// What an appended archive holds, read with the archive library. The archive
// read is always the one the core found: the library is never left to pick
// another one elsewhere in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/format/archive_scan.h"
#include "core/io/error.h"

namespace corvatel::mpq {

struct ArchiveFile {
    std::string name;  // as the archive stores it
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool compressed = false;
    bool encrypted = false;
    // The locale it is stored under (a Windows language id; 0 is neutral):
    // one name may be stored once for each locale.
    std::uint16_t locale = 0;
};

// The archive's head as the core reads it, and what the library lists.
struct ArchiveReport : ArchiveHead {
    // The files sorted by name, without the archive's own bookkeeping files
    // ("(listfile)", "(attributes)", "(signature)", "(patch_metadata)"). None
    // when the library cannot open the archive; failure then says why.
    std::optional<std::vector<ArchiveFile>> files;
    // Whether the archive holds a listfile. Without one the library knows no
    // names, and files holds its placeholders ("File00000000.xxx").
    bool listfile = false;
    std::string failure;
    // A build without the library (Windows): only the header was read, files
    // is none, and failure says that they cannot be listed.
    bool headerOnly = false;
};

// Reads the archive that starts at offset start of the file at path (the
// core's ExeLength). An error only when the file itself cannot be read.
Result<ArchiveReport> ReadArchive(const std::string& path, std::uint64_t start);

// Whether the archive library can open the archive that starts at offset
// start of the file at path, without listing it: what Remove would cut and
// what Import would copy.
struct LibraryOpen {
    std::uint64_t length = 0;  // the bytes from start to the end of the file
    // Why the library cannot open it, as ArchiveReport::failure says it; none
    // when it can, and in a build without the library, which cannot tell.
    std::optional<std::string> failure;
};
Result<LibraryOpen> TryOpenArchive(const std::string& path, std::uint64_t start);

}  // namespace corvatel::mpq
