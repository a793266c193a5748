// The archive scan: where the archive appended to an executable starts, and
// which archive the game's own library would open in the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/format/archive_header.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

// The 8 bytes that start an appended archive: "MPQ", 1A, and the header size 32.
inline constexpr std::array<char, 8> ArchiveSignature{'M', 'P', 'Q', '\x1A', ' ', 0, 0, 0};

struct ArchiveScan {
    std::uint64_t exeLength = 0;
    bool hasArchive = false;
    // The first later-format header the scan passed before exeLength: with
    // no archive, the one the messages mention.
    std::optional<LaterFormat> later;
    // The last user-data header the scan passed before the signature. When
    // it points to the signature it belongs to the archive, and exeLength is
    // its offset.
    std::optional<UserDataHeader> userData;
    // The first offset before exeLength where the game's library looks
    // closer (GameLooksAt), whether or not an archive was found.
    std::optional<std::uint64_t> gameLooksAt;
};
// Looks for the signature at every offset that is a multiple of 512 (0
// included); the first one found starts the archive, or the user-data header
// directly in front of it (the last one before it, at a multiple of 512)
// when that points to it. Scans through a
// read-only mapping of the file, or by reading where it cannot be mapped.
Result<ArchiveScan> GetExeLen(const io::File& file);
// The same scan over a mapping of file already made. Fails when the file
// was shortened during the scan.
Result<ArchiveScan> GetExeLen(const io::File& file, const io::Mapping& map);

// The archive the game's library opens in file, searching as the game does
// from the scan's gameLooksAt on: at every multiple of 512 in the first 128
// MiB, the first header of size 32 or more, or the header a user-data block
// points to when its sizes hold together and the header lies inside the file.
// The scan's own archive counts too. None when the library finds nothing
// before the end of its search.
Result<std::optional<GameArchive>> FindGameArchive(const io::File& file, const ArchiveScan& scan);
// The same, kept only when it is not the scan's archive: the archive the game
// would open instead of the one at exeLength, or of one appended there.
Result<std::optional<GameArchive>> FindGameArchiveBefore(const io::File& file,
                                                         const ArchiveScan& scan);

// Where the core finds the archive of a file (GetExeLen), and the archive the
// game opens instead (FindGameArchiveBefore): what an open learns of a file's
// archive, and what the archive listing reports.
struct FoundArchive {
    bool hasArchive = false;
    std::uint64_t start = 0;  // the scan's exeLength
    // With no archive, the first header of a later archive format the file
    // holds, if any.
    std::optional<LaterFormat> later;
    // The archive the game opens instead of the one at start (or of one
    // appended where the file ends).
    std::optional<GameArchive> game;
};
Result<FoundArchive> FindArchive(const io::File& file);
// The same for the file at path, opened for reading.
Result<FoundArchive> FindArchive(const std::string& path);

// The head of the archive that starts at offset start of a file (the scan's
// exeLength): the bytes from there to the end, and the archive header, which
// lies behind the user-data header at start when that points to it.
struct ArchiveHead {
    std::uint64_t start = 0;   // where the archive starts in the file
    std::uint64_t length = 0;  // the bytes from there to the end of the file
    // A user-data header at start that points to the archive header: the
    // archive starts with it, and its header lies at headerAt.
    std::optional<UserDataHeader> userData;
    std::uint64_t headerAt = 0;  // where the archive header lies in the file
    ArchiveHeader header;
    // The whole archive is present: the header's declared size covers the
    // archive's tables and fits in length.
    bool complete = false;

    // The bytes from the header's signature to the end of the file.
    std::uint64_t present() const { return length - (headerAt - start); }
};
Result<ArchiveHead> ReadArchiveHead(const io::File& file, std::uint64_t start);

}  // namespace corvatel
