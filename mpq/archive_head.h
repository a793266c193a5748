// The part of an archive report that needs no archive library: where the
// archive starts, how many bytes follow, and its header.
#pragma once

#include <optional>
#include <string>

#include "mpq/archive_reader.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchiveHead(const std::string& path, std::uint64_t start);

// The archive library looks for an archive only in the first 128 MiB of a
// file: a loader that relies on its search finds none that starts later.
inline constexpr std::uint64_t kLibrarySearchEnd = 0x08000000;
// The line that says so, for an archive starting at start; none when the
// library's search reaches it.
std::optional<std::string> BeyondLibrarySearchText(std::uint64_t start);

// Why the header must not be handed to the archive library: a sector-size
// shift that leaves no 32-bit sector size (the library then divides by zero),
// or a table count whose table could not fit in the present bytes from the
// signature on (the library allocates the table whole before it reads).
// None when the library may have it; odd fields it copes with pass.
std::optional<std::string> UnreadableHeader(const ArchiveHeader& header, std::uint64_t present);

}  // namespace corvatel::mpq
