#include "core/archive_header.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvatel {
namespace {

constexpr char kLaterSignature[4] = {'M', 'P', 'Q', '\x1A'};
constexpr std::size_t kLaterBytes = 16;  // through the format version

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

Result<std::optional<LaterFormat>> FindLaterFormat(const io::File& file, std::uint64_t end) {
    auto length = file.size();
    if (!length) return length.error();
    end = std::min(end, *length);
    constexpr std::size_t kBlock = std::size_t{64} << 10;  // a multiple of 512
    const auto bufSize = static_cast<std::size_t>(std::min<std::uint64_t>(end, kBlock));
    auto buf = std::make_unique_for_overwrite<char[]>(bufSize + kLaterBytes);
    for (std::uint64_t base = 0; base < end; base += kBlock) {
        auto got = file.readAt(base, std::span<char>(buf.get(), bufSize));
        if (!got) return got.error();
        if (*got == 0) break;
        // A header that runs past the end of the file reads zeros there.
        std::memset(buf.get() + *got, 0, kLaterBytes);
        for (std::size_t a = 0; a < *got && base + a < end; a += kArchiveAlign) {
            const char* p = buf.get() + a;
            if (std::memcmp(p, kLaterSignature, sizeof kLaterSignature) != 0) continue;
            const std::uint32_t size = Le32(p + 4);
            if (size != kArchiveHeaderSize)
                return std::optional<LaterFormat>(LaterFormat{base + a, size, Le16(p + 12)});
        }
    }
    return std::optional<LaterFormat>();
}

std::string LaterFormatText(const LaterFormat& later) {
    return "It holds an archive of a later format (format version " + std::to_string(later.format) +
           ", header size " + std::to_string(later.headerSize) + ") at offset " +
           std::to_string(later.offset) + "; only archives whose header size is 32 are recognised.";
}

}  // namespace corvatel
