// The archive appended to the current executable: Import appends the archive
// of another file, Extract copies it out to a file of its own, Remove cuts it
// off. Each keeps CurrentExe's ExeLength and HasArchive in step with the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/edit/current_exe.h"
#include "core/edit/texts.h"
#include "core/io/copy.h"
#include "core/io/error.h"

namespace corvatel {

struct ImportReport {
    bool imported = false;          // false: the source holds no archive, nothing changed
    std::uint64_t sourceStart = 0;  // where the archive starts in the source
    std::uint64_t length = 0;       // the bytes appended
    std::uint64_t padding = 0;      // the zero bytes put between the executable and the archive
};

// Asked when the executable's length is not a multiple of 512, once the
// source is known to hold an archive: true puts zero bytes behind the
// executable up to the next multiple (padded bytes in all), so that the
// archive is found when the file is opened again.
using PadQuestion = std::function<bool(std::uint64_t length, std::uint64_t padded)>;

// The length of an executable of length bytes padded to the next multiple
// of 512; length itself when it is one.
std::uint64_t AlignedLength(std::uint64_t length);

// The warning of an Import behind an executable of length bytes, not a
// multiple of 512, that is not padded: the archive would not be found once
// the file is opened again, and the length padded would give. padded is
// AlignedLength(length).
std::string UnalignedImportText(std::uint64_t length, std::uint64_t padded);
// What an Import that padded the executable says once it is done: padding
// zero bytes put behind it, so that the archive starts at archiveStart.
std::string PaddedImportText(std::uint64_t padding, std::uint64_t archiveStart);

// The archive of an Import's source, looked at before anything is copied.
struct ImportSource {
    std::uint64_t start = 0;  // where the archive starts in the source
    // When the archive's header declares more bytes than follow its
    // signature: the warning that says so (the archive is imported as it is).
    std::optional<std::string> shortWarning;
};
// Looks for the archive of source as Import does. A source without one is
// refused, its error's reason NoArchiveMessage (with the line on a
// later-format header the source holds).
Result<ImportSource> CheckImportSource(const std::string& source);

// The refusals that come before any file is touched: Import needs an
// executable without an archive (kHasArchiveText), Extract and Remove one
// with an archive (kNoArchiveText).
Status RequireNoArchive(const CurrentExe& exe);
Status RequireArchive(const CurrentExe& exe);

// "the game would load THE ARCHIVE (see GameArchiveText), which the file
// already holds, and not the imported one": why an Import into exe is refused
// when the game opens another archive first (exe.gameLoadsFirst).
std::string GameLoadsOtherText(const GameArchive& game);
// The refusal of an Import whose archive the game would not open: the file
// already holds an archive the game opens first. The message is
// GameLoadsOtherText.
Status RequireGameLoadsImport(const CurrentExe& exe);

// Whether Import goes on when the game would open another archive first.
enum class OtherGameArchive { Refuse, Import };

// What an Import would write: the archive found in source, appended at
// `at` (ExeLength, or the multiple of 512 after it when padded).
struct ImportPlan {
    bool imports = false;  // false: the source holds no archive
    std::string target;    // the executable, replaced whole
    std::uint64_t sourceStart = 0;
    std::uint64_t length = 0;  // the archive's bytes
    std::uint64_t at = 0;

    std::uint64_t newLength() const { return at + length; }
};
// Every check Import makes before it writes, and what it then writes;
// nothing is written. pad is asked as Import asks it.
Result<ImportPlan> PlanImport(const CurrentExe& exe, const std::string& source,
                              const PadQuestion& pad = {},
                              OtherGameArchive other = OtherGameArchive::Refuse);

// Appends the archive found in source (from its first signature at a multiple
// of 512 to its end) directly behind the executable's ExeLength bytes. The
// executable's bytes and the archive are written to a new file that replaces
// the executable whole (see io::Replacement: permission bits and owner kept),
// so an Import that fails or is interrupted leaves the executable exactly as
// it was. The padding pad asks for goes into that new file too; without pad
// nothing is padded. Refused when the executable has an archive, when the
// file is no longer ExeLength bytes long (another program changed it), and,
// unless other is Import, when the game would open another archive of the
// file first (RequireGameLoadsImport).
Result<ImportReport> Import(CurrentExe& exe, const std::string& source, const PadQuestion& pad = {},
                            OtherGameArchive other = OtherGameArchive::Refuse);

// Writes the archive (the bytes from ExeLength to the end) to target through
// a temporary file in target's folder and a rename: a failure leaves no
// half-written file and any earlier file at target as it was. Refused when
// there is no archive and when target is the executable itself. Returns the
// bytes written.
Result<std::uint64_t> Extract(const CurrentExe& exe, const std::string& target);

// Hands the archive (the bytes from ExeLength to the end, as long as the
// file is when the copy starts) to sink, in pieces, in order. Refused when
// there is no archive and when the file is no longer longer than ExeLength;
// a file cut during the copy fails it (io::Shortened) instead of ending the
// archive early. Returns the bytes handed over.
Result<std::uint64_t> ExtractTo(const CurrentExe& exe, const PieceSink& sink);

// Cuts the executable back to its first ExeLength bytes, in place, and forces
// the change to the disk. Refused when there is no archive. Import and Remove
// drop the found names that then lie in no executable's bytes.
Status Remove(CurrentExe& exe);

// What Remove would do: cut target from length bytes to newLength.
struct CutPlan {
    std::string target;
    std::uint64_t length = 0;
    std::uint64_t newLength = 0;
};
// Every check Remove makes before it cuts; nothing is written. The file is
// opened for writing as Remove opens it.
Result<CutPlan> PlanRemove(const CurrentExe& exe);

}  // namespace corvatel
