// The part of an archive report that needs no archive library: where the
// archive starts, how many bytes follow, and its header.
#pragma once

#include <string>

#include "mpq/archive_reader.h"

namespace corvatel::mpq {

Result<ArchiveReport> ReadArchiveHead(const std::string& path, std::uint64_t start);

}  // namespace corvatel::mpq
