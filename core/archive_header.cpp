/*
 * Looks for an archive header whose size field differs from the recognised one, and reads the
 * basic fields of a header already located. FindLaterFormat limits the search to the file, then
 * scans its mapped pages or, when mapping fails, reads it block by block. Both scans test offsets
 * in steps of kArchiveAlign through LaterFormatAt and stop at the first hit.
 */
#include "core/archive_header.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvatel {
namespace {

constexpr char kLaterSignature[4] = {'M', 'P', 'Q', '\x1A'};
constexpr std::size_t kLaterBytes = kLaterFormatBytes;

// Goes from the highest byte down, so 20 00 00 00 gives 32. The cast keeps bytes from 0x80 up from
// being sign-extended into the higher bits.
std::uint32_t Le32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::uint16_t Le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

// A field is set only when all its bytes are present: 13 bytes give both sizes but no format.
ArchiveHeader ReadArchiveHeader(std::string_view bytes) {
    ArchiveHeader h;
    if (bytes.size() >= 8) h.headerSize = Le32(bytes.data() + 4);
    if (bytes.size() >= 12) h.declaredSize = Le32(bytes.data() + 8);
    if (bytes.size() >= 14) h.format = Le16(bytes.data() + 12);
    return h;
}

bool DeclaredSizeFits(const ArchiveHeader& header, std::uint64_t present) {
    return header.declaredSize && *header.declaredSize <= present;
}

// Needs at least 14 readable bytes at p, as the format is taken from bytes 12 and 13.
std::optional<LaterFormat> LaterFormatAt(const char* p, std::uint64_t offset) {
    if (std::memcmp(p, kLaterSignature, sizeof kLaterSignature) != 0) return std::nullopt;
    const std::uint32_t size = Le32(p + 4);
    if (size == kArchiveHeaderSize) return std::nullopt;
    return LaterFormat{offset, size, Le16(p + 12)};
}

namespace {

// The scan through 64 KiB reads, for a file that cannot be mapped.
Result<std::optional<LaterFormat>> FindByReading(const io::File& file, std::uint64_t end) {
    constexpr std::size_t kBlock = std::size_t{64} << 10;  // a multiple of 512
    const auto bufSize = static_cast<std::size_t>(std::min<std::uint64_t>(end, kBlock));
    // The extra room lets a header starting near the end of a short read be examined without
    // leaving the buffer.
    auto buf = std::make_unique_for_overwrite<char[]>(bufSize + kLaterBytes);
    for (std::uint64_t base = 0; base < end; base += kBlock) {
        auto got = file.readAt(base, std::span<char>(buf.get(), bufSize));
        if (!got) return got.error();
        if (*got == 0) break;
        // A header that runs past the end of the file reads zeros there.
        std::memset(buf.get() + *got, 0, kLaterBytes);
        // The last block may reach past end: with end at 70000, the block at 65536 is tested only
        // up to there.
        for (std::size_t a = 0; a < *got && base + a < end; a += kArchiveAlign) {
            if (auto later = LaterFormatAt(buf.get() + a, base + a)) return later;
        }
    }
    return std::optional<LaterFormat>();
}

// The scan over the file's mapped pages, holes skipped a chunk at a time:
// they read as zeros and cannot hold the signature.
Result<std::optional<LaterFormat>> FindMapped(const io::File& file, const io::Mapping& map,
                                              std::uint64_t end) {
    const std::string_view bytes = map.bytes();
    const auto stop = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
    constexpr std::size_t kChunk = std::size_t{1} << 20;  // a multiple of 512
    std::optional<LaterFormat> found;
    for (std::size_t base = 0; base < stop && !found;) {
        auto data = file.nextData(base);
        if (!data) return data.error();
        if (*data >= stop) break;
        // Data may begin between two aligned offsets, so base goes back to the one before it: data
        // at 70000 resumes the scan at 69632.
        base = std::max(base, static_cast<std::size_t>(*data - *data % kArchiveAlign));
        const std::size_t chunkEnd = std::min(stop, base + kChunk);
        for (std::size_t a = base; a < chunkEnd && !found; a += kArchiveAlign) {
            if (bytes.size() - a >= kLaterBytes) {
                found = LaterFormatAt(bytes.data() + a, a);
                continue;
            }
            // A header that runs past the end of the file reads zeros there.
            char tail[kLaterBytes] = {};
            std::memcpy(tail, bytes.data() + a, bytes.size() - a);
            found = LaterFormatAt(tail, a);
        }
        base = chunkEnd;
    }
    // Checked once the pages have been read and before the result is used, so a mapping error wins
    // over a hit or a miss.
    CORVATEL_TRY(map.check());
    return found;
}

}  // namespace

// end bounds where a header may start. An empty optional means nothing was found, which is
// distinct from an error.
Result<std::optional<LaterFormat>> FindLaterFormat(const io::File& file, std::uint64_t end) {
    auto length = file.size();
    if (!length) return length.error();
    end = std::min(end, *length);
    auto map = io::Mapping::map(file);
    if (map) return FindMapped(file, *map, end);
    return FindByReading(file, end);
}

std::string LaterFormatText(const LaterFormat& later) {
    return "It holds an archive of a later format (format version " + std::to_string(later.format) +
           ", header size " + std::to_string(later.headerSize) + ") at offset " +
           std::to_string(later.offset) + "; only archives whose header size is 32 are recognised.";
}

}  // namespace corvatel
