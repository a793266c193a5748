#include "core/format/archive_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/io/pieces.h"

namespace corvatel {

namespace {

constexpr std::size_t kStep = 512;
constexpr std::size_t kLooked = kLaterFormatBytes;  // the bytes looked at per candidate

static_assert(kUserDataBytes <= kLooked);

// One candidate of the scan, its kLooked bytes at p: the archive found, or
// the first later-format header and the last user-data header noted on the
// way.
bool Candidate(const char* p, std::uint64_t offset, ArchiveScan& scan) {
    if (std::memcmp(p, ArchiveSignature.data(), ArchiveSignature.size()) == 0) {
        scan.exeLength = offset;
        scan.hasArchive = true;
        scan.later.reset();
        return true;
    }
    if (auto userData = UserDataAt(p, offset)) scan.userData = userData;
    if (!scan.later) scan.later = LaterFormatAt(p, offset);
    if (!scan.gameLooksAt && offset < kGameSearchEnd && GameLooksAt(p)) scan.gameLooksAt = offset;
    return false;
}

// The archive of scan starts with the user-data header in front of it when
// that points to its signature.
ArchiveScan StartedByUserData(ArchiveScan scan, const std::optional<UserDataHeader>& inFront) {
    if (inFront && inFront->headerAt == scan.exeLength) scan.exeLength = inFront->offset;
    scan.userData = inFront;
    return scan;
}

// The one loop of the scan, whatever the bytes come from: every candidate
// before end of bytes, whose first byte lies at offset base of the file. The
// bytes run on past end as far as the file has them there (up to kLooked
// more); a candidate that runs past them reads the missing bytes as zero.
// True once the archive is found (scan then holds it).
bool ScanBlock(std::string_view bytes, std::size_t end, std::uint64_t base, ArchiveScan& scan) {
    for (std::size_t a = 0; a < end; a += kStep) {
        if (bytes.size() - a >= kLooked) {
            if (Candidate(bytes.data() + a, base + a, scan)) return true;
            continue;
        }
        char tail[kLooked] = {};
        std::memcpy(tail, bytes.data() + a, bytes.size() - a);
        if (Candidate(tail, base + a, scan)) return true;
    }
    return false;
}

// The scan through 64 KiB reads, for a file that cannot be mapped.
Result<ArchiveScan> ScanByReading(const io::File& file, std::uint64_t length) {
    // Blocks of a multiple of 512, so every candidate's bytes lie inside
    // one block, the last one's up to the file's end.
    // 64 KiB: few calls even for a long scan, while a fresh 1 MiB buffer
    // costs more in page faults than the reading of a typical executable.
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    // No larger than the file, and not cleared first: every byte looked at
    // is read below.
    const auto bufSize = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
    auto buf = std::make_unique_for_overwrite<char[]>(bufSize);
    ArchiveScan scan{length, false, std::nullopt, std::nullopt, std::nullopt};
    for (std::uint64_t base = 0; base < length; base += kBlock) {
        // A hole reads as zeros and cannot hold a signature: skip it.
        auto data = file.nextData(base);
        if (!data) return data.error();
        base = std::max(base, *data - *data % kStep);
        if (base >= length) break;
        // Every byte up to the length measured is there: fewer would be
        // taken for the file's end.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bufSize, length - base));
        CORVATEL_TRY(file.readExact(base, std::span<char>(buf.get(), want)));
        if (ScanBlock(std::string_view(buf.get(), want), want, base, scan))
            return StartedByUserData(scan, scan.userData);
    }
    return scan;
}

}  // namespace

Result<ArchiveScan> GetExeLen(const io::File& file, const io::Mapping& map) {
    const std::string_view bytes = map.bytes();
    const std::size_t n = bytes.size();
    constexpr std::size_t kPiece = std::size_t{4} << 20;  // a multiple of 512
    // Holes are passed over as the pieces are handed out: they read as zeros
    // and cannot hold a signature, and touching their pages would cost a
    // fault each.
    std::size_t from = 0;
    std::size_t index = 0;
    std::optional<Error> failed;
    const auto next = [&]() -> std::optional<Piece> {
        if (from >= n) return std::nullopt;
        auto data = file.nextData(from);
        if (!data) {
            failed = data.error();
            return std::nullopt;
        }
        if (*data >= n) return std::nullopt;
        const std::size_t begin = std::max(from, static_cast<std::size_t>(*data - *data % kStep));
        const std::size_t end = n - begin > kPiece ? begin + kPiece : n;
        from = end;
        return Piece{index++, begin, end};
    };
    // What each piece holds: its archive, or its first later-format header.
    // A thread writes only its own piece's.
    std::vector<ArchiveScan> held(n / kPiece + 1,
                                  ArchiveScan{n, false, std::nullopt, std::nullopt, std::nullopt});
    const auto look = [&](const Piece& piece) {
        // Scanned into a copy of its own: the pieces' results share cache lines.
        ArchiveScan own = held[piece.index];
        // The piece and the bytes after it, so that its last candidates read
        // on into the next piece as they do in the file.
        const std::size_t end = piece.end - piece.begin;
        const bool found =
            ScanBlock(bytes.substr(piece.begin, end + kLooked), end, piece.begin, own);
        held[piece.index] = own;
        return found;
    };
    const std::optional<std::size_t> archive = LookThrough(held.size(), next, look);
    // Every piece before the one that could not be handed out was looked at.
    if (failed && !archive) return *failed;
    // Zeros where the file was cut short would be taken for its bytes.
    CORVATEL_TRY(map.check());
    // Where the game's library looks closer first: in the lowest piece that
    // noted a place, up to the one that found the archive.
    const std::size_t looked = archive ? *archive + 1 : held.size();
    std::optional<std::uint64_t> gameLooksAt;
    for (std::size_t i = 0; i < looked && !gameLooksAt; ++i) gameLooksAt = held[i].gameLooksAt;
    if (archive) {
        // The user-data header in front: the last one of the archive's piece
        // before the signature, or else of the nearest piece before it.
        std::optional<UserDataHeader> inFront;
        for (std::size_t i = *archive + 1; i-- > 0 && !inFront;) inFront = held[i].userData;
        ArchiveScan scan = StartedByUserData(held[*archive], inFront);
        scan.gameLooksAt = gameLooksAt;
        return scan;
    }
    // No archive: the first later-format header on the way, if any.
    ArchiveScan scan{n, false, std::nullopt, std::nullopt, gameLooksAt};
    for (const ArchiveScan& piece : held) {
        if (piece.later) {
            scan.later = piece.later;
            break;
        }
    }
    return scan;
}

Result<ArchiveScan> GetExeLen(const io::File& file) {
    auto length = file.size();
    if (!length) return length.error();
    auto map = io::Mapping::map(file);
    if (!map) return ScanByReading(file, *length);
    // A mapping shorter than the file was a moment before: cut meanwhile.
    if (map->bytes().size() < *length) return io::Shortened(file.path());
    return GetExeLen(file, *map);
}

namespace {

// The header at offset when the library would open one there: "MPQ" 1A and
// a header size of at least 32.
Result<std::optional<GameArchive>> GameHeaderAt(const io::File& file, std::uint64_t offset) {
    std::array<char, kLaterFormatBytes> head{};
    CORVATEL_TRY(file.readZeroFilled(offset, head));
    if (std::memcmp(head.data(), ArchiveSignature.data(), 4) != 0)
        return std::optional<GameArchive>();
    const std::uint32_t headerSize = Le32(head.data() + 4);
    if (headerSize < kArchiveHeaderSize) return std::optional<GameArchive>();
    const auto format = static_cast<std::uint16_t>(static_cast<unsigned char>(head[12]) |
                                                   (static_cast<unsigned char>(head[13]) << 8));
    return std::optional<GameArchive>(GameArchive{offset, std::nullopt, headerSize, format});
}

}  // namespace

Result<std::optional<GameArchive>> FindGameArchive(const io::File& file, const ArchiveScan& scan) {
    auto length = file.size();
    if (!length) return length.error();
    // The scan saw no header of any kind before gameLooksAt; without one,
    // the scan's archive (or none) is the first place the library looks at.
    std::uint64_t from = scan.gameLooksAt ? *scan.gameLooksAt : scan.exeLength;
    const std::uint64_t end =
        std::min({kGameSearchEnd, *length, scan.hasArchive ? scan.exeLength + 1 : *length});
    for (std::uint64_t at = from; at < end; at += kStep) {
        std::array<char, kLaterFormatBytes> head{};
        CORVATEL_TRY(file.readZeroFilled(at, head));
        if (head[0] == 'M' && head[1] == 'P' && head[2] == 'Q' && head[3] == '\x1B') {
            // The user-data block: its size, where the header is from here,
            // and its own header's size.
            const std::uint32_t size = Le32(head.data() + 4);
            const std::uint32_t headerAt = Le32(head.data() + 8);
            const std::uint32_t ownSize = Le32(head.data() + 12);
            if (ownSize <= size && size <= headerAt &&
                at + headerAt + kArchiveHeaderSize < *length) {
                auto pointed = GameHeaderAt(file, at + headerAt);
                if (!pointed) return pointed.error();
                if (*pointed) {
                    (*pointed)->userData = at;
                    return pointed;
                }
            }
            continue;
        }
        auto here = GameHeaderAt(file, at);
        if (!here) return here.error();
        if (*here) return here;
    }
    return std::optional<GameArchive>();
}

Result<std::optional<GameArchive>> FindGameArchiveBefore(const io::File& file,
                                                         const ArchiveScan& scan) {
    // Nothing before the archive to look at closer: the game opens it (or
    // the one appended where the scan ended) if it opens any.
    if (!scan.gameLooksAt) return std::optional<GameArchive>();
    auto game = FindGameArchive(file, scan);
    if (!game) return game;
    // The scan's own archive, whose start may be the user-data header in
    // front of it.
    if (*game && scan.hasArchive &&
        ((*game)->offset == scan.exeLength || (*game)->userData == scan.exeLength))
        return std::optional<GameArchive>();
    return game;
}

Result<FoundArchive> FindArchive(const io::File& file) {
    auto scan = GetExeLen(file);
    if (!scan) return scan.error();
    auto game = FindGameArchiveBefore(file, *scan);
    if (!game) return game.error();
    return FoundArchive{scan->hasArchive, scan->exeLength, scan->later, *game};
}

Result<FoundArchive> FindArchive(const std::string& path) {
    auto file = io::File::open(path, io::Mode::Read);
    if (!file) return file.error();
    return FindArchive(*file);
}

Result<ArchiveHead> ReadArchiveHead(const io::File& file, std::uint64_t start) {
    ArchiveHead head;
    head.start = start;
    head.headerAt = start;
    auto size = file.size();
    if (!size) return size.error();
    head.length = *size > start ? *size - start : 0;
    std::array<char, kArchiveHeaderSize> bytes{};
    // Every byte up to the length measured is there: fewer would be taken
    // for the file's end.
    const auto readHead = [&](std::uint64_t at) -> Result<std::size_t> {
        bytes.fill('\0');
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(*size > at ? *size - at : 0, bytes.size()));
        CORVATEL_TRY(file.readExact(at, std::span<char>(bytes.data(), want)));
        return want;
    };
    auto got = readHead(start);
    if (!got) return got.error();
    // A user-data header that points to the signature further on: the
    // archive's header is there.
    if (auto userData = UserDataAt(bytes.data(), start);
        userData && userData->headerAt > start && userData->headerAt < *size) {
        auto there = readHead(userData->headerAt);
        if (!there) return there.error();
        if (std::memcmp(bytes.data(), ArchiveSignature.data(), ArchiveSignature.size()) == 0) {
            head.userData = userData;
            head.headerAt = userData->headerAt;
            got = there;
        } else {
            got = readHead(start);
            if (!got) return got.error();
        }
    }
    head.header = ReadArchiveHeader(std::string_view(bytes.data(), *got));
    const auto tablesEnd = TablesEnd(head.header);
    head.complete = DeclaredSizeFits(head.header, head.present()) && tablesEnd &&
                    *head.header.declaredSize >= *tablesEnd && *head.header.declaredSize > 0;
    return head;
}

}  // namespace corvatel
