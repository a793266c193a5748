// The header at the start of an appended archive, read from its bytes, and
// the headers of the later archive formats, which the archive scan passes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvatel {

// The archive scan's step: an archive starts at a multiple of this.
inline constexpr std::uint64_t kArchiveAlign = 512;
// The size of the header of the recognised archive format.
inline constexpr std::uint32_t kArchiveHeaderSize = 32;

// The 32-bit number whose 4 bytes, the lowest first, are at p: the headers'
// byte order.
std::uint32_t Le32(const char* p);

// The fields of the header that follow the signature. Each is there only when
// the bytes present reach it.
struct ArchiveHeader {
    std::optional<std::uint32_t> headerSize;    // bytes 4 to 7
    std::optional<std::uint32_t> declaredSize;  // bytes 8 to 11: the archive's size
    std::optional<std::uint16_t> format;        // bytes 12 and 13: the format version
    std::optional<std::uint16_t> sectorShift;   // bytes 14 and 15: sector size = 512 << shift
    // Bytes 16 to 31: where the hash and block tables start, counted from the
    // signature, and their counts of 16-byte entries.
    std::optional<std::uint32_t> hashTablePos;
    std::optional<std::uint32_t> blockTablePos;
    std::optional<std::uint32_t> hashTableSize;
    std::optional<std::uint32_t> blockTableSize;
};

// The bytes of one entry of the hash table or of the block table.
inline constexpr std::uint64_t kTableEntrySize = 16;

// Reads the header from the bytes at the archive's start (the signature first).
ArchiveHeader ReadArchiveHeader(std::string_view bytes);

// Whether the header's declared size fits in the bytes present from the
// signature on.
bool DeclaredSizeFits(const ArchiveHeader& header, std::uint64_t present);

// Where the later of the two tables ends, counted from the signature; none
// when the header is too short to hold both.
std::optional<std::uint64_t> TablesEnd(const ArchiveHeader& header);

// A header of a later format: "MPQ" 1A followed by a header size other than 32.
struct LaterFormat {
    std::uint64_t offset = 0;
    std::uint32_t headerSize = 0;
    std::uint16_t format = 0;

    bool operator==(const LaterFormat&) const = default;
};

// A user-data header ("MPQ" 1B) at offset: user data of its own, and the
// offset of the archive header it belongs to. An archive whose header it
// points to starts with it.
struct UserDataHeader {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;      // the bytes of user data
    std::uint64_t headerAt = 0;  // where the archive header lies in the file

    bool operator==(const UserDataHeader&) const = default;
};
// The bytes a user-data header is read from.
inline constexpr std::size_t kUserDataBytes = 12;
// The user-data header whose first kUserDataBytes bytes are at bytes, if
// they hold one; offset is where they lie in the file.
std::optional<UserDataHeader> UserDataAt(const char* bytes, std::uint64_t offset);

// The bytes a later-format header is told by: through its format version.
inline constexpr std::size_t kLaterFormatBytes = 16;

// The later-format header whose first kLaterFormatBytes bytes are at bytes,
// if they hold one; offset is where they lie in the file.
std::optional<LaterFormat> LaterFormatAt(const char* bytes, std::uint64_t offset);

// The line that follows "This file does not contain an mpq archive." when the
// file holds a later-format header.
std::string LaterFormatText(const LaterFormat& later);

// The game's archive library looks for an archive at every multiple of 512
// in the first 128 MiB of a file only, and opens the first one it meets.
inline constexpr std::uint64_t kGameSearchEnd = std::uint64_t{128} << 20;

// Whether the library stops to look closer at the kLaterFormatBytes bytes at
// p, found at a multiple of 512: a header ("MPQ" 1A) whose header size is not
// 32 but at least 32, or a user-data block ("MPQ" 1B), which points to a
// header further on. The header of size 32, the archive itself, is not one.
bool GameLooksAt(const char* p);

// The archive the game's library opens in a file: a header ("MPQ" 1A, header
// size at least 32), found at a multiple of 512 or through a user-data block
// ("MPQ" 1B) there.
struct GameArchive {
    std::uint64_t offset = 0;               // where its header is
    std::optional<std::uint64_t> userData;  // the user-data block that points to it
    std::uint32_t headerSize = 0;
    std::uint16_t format = 0;

    bool operator==(const GameArchive&) const = default;
};

// "the archive at offset X (format version V, header size S[, pointed to by
// the user-data block at offset U])".
std::string GameArchiveText(const GameArchive& game);

}  // namespace corvatel
