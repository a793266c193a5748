/*
 * Decodes archive headers from raw bytes, tests them for plausibility and words two messages about
 * the archives found. ReadArchiveHeader takes a length and leaves out what the bytes don't reach;
 * DeclaredSizeFits and TablesEnd then work on its result. The functions that take a bare pointer
 * check no length, so the caller must have the bytes there, up to 14 for LaterFormatAt. Nothing is
 * shared between calls.
 */
#include "core/format/archive_header.h"

#include <algorithm>
#include <cstring>

namespace corvatel {
namespace {

constexpr char kLaterSignature[4] = {'M', 'P', 'Q', '\x1A'};
constexpr char kUserDataSignature[4] = {'M', 'P', 'Q', '\x1B'};

std::uint16_t Le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

std::uint32_t Le32(const char* p) {
    std::uint32_t v = 0;
    // Goes from the highest byte down, so 20 00 00 00 in hex gives 32. Without the unsigned cast,
    // a byte of 0x80 or more could sign-extend over the bytes already gathered.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

ArchiveHeader ReadArchiveHeader(std::string_view bytes) {
    ArchiveHeader h;
    if (bytes.size() >= 8) h.headerSize = Le32(bytes.data() + 4);
    if (bytes.size() >= 12) h.declaredSize = Le32(bytes.data() + 8);
    if (bytes.size() >= 14) h.format = Le16(bytes.data() + 12);
    if (bytes.size() >= 16) h.sectorShift = Le16(bytes.data() + 14);
    if (bytes.size() >= 20) h.hashTablePos = Le32(bytes.data() + 16);
    if (bytes.size() >= 24) h.blockTablePos = Le32(bytes.data() + 20);
    if (bytes.size() >= 28) h.hashTableSize = Le32(bytes.data() + 24);
    if (bytes.size() >= 32) h.blockTableSize = Le32(bytes.data() + 28);
    return h;
}

bool DeclaredSizeFits(const ArchiveHeader& header, std::uint64_t present) {
    return header.declaredSize && *header.declaredSize <= present;
}

std::optional<std::uint64_t> TablesEnd(const ArchiveHeader& header) {
    // This field is the last that ReadArchiveHeader fills, at 32 bytes, so its presence means the
    // three others read below are there too.
    if (!header.blockTableSize) return std::nullopt;
    // The 64-bit entry size widens the product, so even the largest count cannot wrap. Position 32
    // with 4 entries ends at 96.
    const std::uint64_t hashEnd =
        std::uint64_t{*header.hashTablePos} + *header.hashTableSize * kTableEntrySize;
    const std::uint64_t blockEnd =
        std::uint64_t{*header.blockTablePos} + *header.blockTableSize * kTableEntrySize;
    return std::max(hashEnd, blockEnd);
}

std::optional<UserDataHeader> UserDataAt(const char* p, std::uint64_t offset) {
    if (std::memcmp(p, kUserDataSignature, sizeof kUserDataSignature) != 0) return std::nullopt;
    // The stored distance counts from the block itself: 1024 in a block at 512 gives 1536.
    return UserDataHeader{offset, Le32(p + 4), offset + Le32(p + 8)};
}

std::optional<LaterFormat> LaterFormatAt(const char* p, std::uint64_t offset) {
    if (std::memcmp(p, kLaterSignature, sizeof kLaterSignature) != 0) return std::nullopt;
    const std::uint32_t size = Le32(p + 4);
    // Sizes below 32 still count as a later format here, whereas GameLooksAt turns them down.
    if (size == kArchiveHeaderSize) return std::nullopt;
    return LaterFormat{offset, size, Le16(p + 12)};
}

std::string LaterFormatText(const LaterFormat& later) {
    return "It holds an archive of a later format (format version " + std::to_string(later.format) +
           ", header size " + std::to_string(later.headerSize) + ") at offset " +
           std::to_string(later.offset) + "; only archives whose header size is 32 are recognised.";
}

bool GameLooksAt(const char* p) {
    if (std::memcmp(p, kUserDataSignature, sizeof kUserDataSignature) == 0) return true;
    if (std::memcmp(p, kLaterSignature, sizeof kLaterSignature) != 0) return false;
    return Le32(p + 4) > kArchiveHeaderSize;
}

std::string GameArchiveText(const GameArchive& game) {
    std::string text = "the archive at offset " + std::to_string(game.offset) +
                       " (format version " + std::to_string(game.format) + ", header size " +
                       std::to_string(game.headerSize);
    if (game.userData)
        text += ", pointed to by the user-data block at offset " + std::to_string(*game.userData);
    return text + ")";
}

}  // namespace corvatel
