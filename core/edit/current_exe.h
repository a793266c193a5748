// The executable being edited: its state between commands, the start of the
// program and the open sequence.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/format/archive_header.h"
#include "core/format/archive_scan.h"
#include "core/format/string_table.h"
#include "core/format/table_location.h"
#include "core/format/versions.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

// One of the text boxes Text1 to Text5 with its label.
struct FieldBox {
    bool visible = false;  // the label and the text box
    std::string label;     // the caption of the box's label
    std::string text;      // a hidden box keeps the text it had
    FilePos pos = 0;       // where the field is; 0: unknown, shown empty, never written
    int width = 16;        // the box's maximum length
    // When the user last typed in the box (CurrentExe::edits); 0: not since
    // its text was read from the file.
    std::uint64_t edited = 0;

    // Whether the field's position is known. A box whose position is not (0,
    // or a field that would lie past the end of the file) shows its field
    // empty, takes no typing, and is never written.
    bool positionKnown() const { return pos > 0; }

    bool operator==(const FieldBox&) const = default;
};

// What the open sequence last set on the main window.
struct FieldView {
    std::string versionCaption;  // SVersion
    std::array<FieldBox, kBoxCount> boxes{};
    bool editNamesVisible = false;  // Command1
    // Label8, Command2 to Command4; which of the buttons are enabled follows
    // CurrentExe::HasArchive.
    bool archiveVisible = false;
    bool runEnabled = false;  // the Run EXE menu; stays enabled once set

    bool operator==(const FieldView&) const = default;
};

struct CurrentExe {
    std::string file;                // empty until a file is opened
    std::int16_t VersionIndex = -1;  // the table entry that identified the file
    std::uint64_t ExeLength = 0;     // where the appended archive starts, or the length
    bool HasArchive = false;
    std::optional<LaterFormat> laterFormat;  // the scan's later-format header, if any
    // The archive the game would open instead of the one at ExeLength (or,
    // without an archive, instead of one imported there); none when the game
    // would open that one.
    std::optional<GameArchive> gameLoadsFirst;
    std::optional<VersionKind> kind;  // the identified kind, none when unrecognised
    bool builtin = false;             // identified by a built-in version
    std::vector<std::string> FoundNames{std::string()};
    std::vector<FilePos> FoundOffsets{0};
    // When each found name was last renamed (edits), slot by slot; 0, or no
    // entry: as found. Where a box's field and a found name overlap, a save
    // writes the one edited later after the other: the file holds the last edit.
    std::vector<std::uint64_t> foundEdited{0};
    // The user's edits of boxes and found names counted; each takes the next
    // number.
    std::uint64_t edits = 0;
    FieldView view;
    // The file as this program last left it: taken as it was opened and after
    // each of the program's own writes to it. ExeLength and HasArchive hold
    // only while the file still matches it.
    std::optional<io::FileStamp> stamp;

    // One free slot: an empty name at offset 0.
    void ResetFoundNames();
    // Drops the found names whose bytes do not all lie in the first length
    // bytes of the file (the archive cut off or not there when they were
    // found); the others keep their order, and one free slot is left when
    // none is kept.
    void dropFoundNamesPast(std::uint64_t length);
    // When found name slot was last renamed; 0 when it is as found.
    std::uint64_t foundEditedAt(std::size_t slot) const;

    // The whole state, so that "nothing changed" is one comparison.
    bool operator==(const CurrentExe&) const = default;
};

// True when the current file is still the one that was opened, as this
// program last left it: same device, inode, length and modification time.
// A file whose stamp cannot be taken counts as changed.
bool Unchanged(const CurrentExe& exe);

// How the current file stands against what this program last left.
enum class FileState {
    Unchanged,
    Changed,  // another program changed or replaced it, or it cannot be looked at
    Gone,     // nothing is at its path any more: deleted or moved away
};
// Unchanged as Unchanged() says; a file that is no longer there is Gone,
// every other difference Changed. A file never opened counts as changed.
FileState CheckStamp(const CurrentExe& exe);
// Takes the current file's stamp again after one of the program's own
// commands wrote to it, whether or not all of its writes succeeded.
void Restamp(CurrentExe& exe);

// The state of one run of the program.
struct Session {
    std::string AppDir;     // the program's folder, ending in a separator
    std::string tablePath;  // the version table: ExeData.tbl in AppDir unless chosen
    std::string tableSeed;  // read while tablePath does not exist; never written
    TableSource tableSource = TableSource::Program;
    BuiltinPositions builtin = InitBuiltinPositions();
    StringTable table;  // the version table most of the time
    // ExeData.tbl existed at start but could not be read; the table is empty.
    bool tableUnreadable = false;
    CurrentExe exe;

    // The file the version table is read from: tablePath when it exists,
    // else the seed when it exists; empty when there is none. An error when
    // either cannot be looked at.
    Result<std::string> tableFile() const;
};

// Loads the version table (session.tableFile()) into session.table: empty
// when there is no file, empty with tableUnreadable set (and the error
// returned) when it exists but cannot be read.
Status LoadVersionTable(Session& session);

struct StartupReport {
    std::optional<Error> table;  // ExeData.tbl could not be read; built-in versions only
    std::optional<Error> open;   // the file named on the command line could not be opened
    // Entries of the version table that are not used (SkippedEntries).
    std::vector<SkippedEntry> skipped;
};
// The start of the program: found names reset, built-in positions, the
// version table (at table, or ExeData.tbl in appDir when none is given), and
// the file named by argument when it exists. The entries of the table that
// would damage the files they name are reported; they stay in the table.
StartupReport Startup(Session& session, std::string appDir, const std::string& argument,
                      std::optional<TableLocation> table = std::nullopt);
// The last step of the start on its own: opens the file named by argument
// when it exists (GetEXEInfo); why it could not be opened goes into
// report.open. A window calls it once it is on the screen, after a Startup
// given no file.
void OpenStartupFile(Session& session, const std::string& argument, StartupReport& report);

// The open sequence: identifies path, finds its archive and reads its fields.
// The new state is taken over only when the whole open succeeded; on failure
// the previous file stays current with all of its state.
Status GetEXEInfo(Session& session, const std::string& path);

// The Open command: GetEXEInfo, then the found names reset.
Status OpenFile(Session& session, const std::string& path);

}  // namespace corvatel
