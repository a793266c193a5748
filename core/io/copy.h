// Copies between files in pieces of CopyChunk bytes, inside the kernel where
// it can (see io::File::copyFrom).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

inline constexpr std::uint64_t CopyChunk = 1'048'576;

// Copies length bytes from offset `from` of source to offset `to` of target,
// in pieces of CopyChunk bytes; only the last piece can be shorter. A source
// that ends early is an error (io::Shortened), not a shorter copy.
Status CopyRange(const io::File& source, std::uint64_t from, io::File& target, std::uint64_t to,
                 std::uint64_t length);

// Where CopyRangeTo hands each piece it read; a failure ends the copy.
using PieceSink = std::function<Status(std::string_view piece)>;

// Reads length bytes from offset `from` of source and hands them to sink in
// order, in pieces of CopyChunk bytes; only the last piece can be shorter. A
// source that ends early is an error (io::Shortened), never a shorter copy.
Status CopyRangeTo(const io::File& source, std::uint64_t from, std::uint64_t length,
                   const PieceSink& sink);

}  // namespace corvatel
