// What the tool knows about the executables it edits: the version kinds, the
// built-in versions, the entries of the version table, how a file is
// identified, and the name fields of each kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/string_table.h"
#include "core/io/error.h"
#include "core/io/file_io.h"

namespace corvatel {

// A position in a file counted from 1; 0 means none.
using FilePos = std::int32_t;

// The offset, counted from 0, of the byte at pos, which is at least 1.
constexpr std::uint64_t ToOffset(FilePos pos) { return static_cast<std::uint64_t>(pos) - 1; }
// The position of the byte at offset; none when it lies past the largest FilePos.
constexpr std::optional<FilePos> ToFilePos(std::uint64_t offset) {
    if (offset >= static_cast<std::uint64_t>(std::numeric_limits<FilePos>::max()))
        return std::nullopt;
    return static_cast<FilePos>(offset + 1);
}

enum class VersionKind { Starcraft, StarEdit, StarcraftBW, StarEditBW };

// The six name fields. Text4 shows the installer name for the game kinds and
// the scenario file name for the editor kinds.
enum class Field { FirstMpq, SecondMpq, ThirdMpq, InstallerName, ScenarioName, EditorName };
inline constexpr std::array<Field, 6> kFields{Field::FirstMpq,     Field::SecondMpq,
                                              Field::ThirdMpq,     Field::InstallerName,
                                              Field::ScenarioName, Field::EditorName};

// The five text boxes of the main window that show name fields, Text1 to Text5.
constexpr std::size_t kBoxCount = 5;
// The box (0 for Text1) that shows field.
constexpr std::size_t BoxOf(Field field) {
    switch (field) {
        case Field::FirstMpq: return 0;
        case Field::SecondMpq: return 1;
        case Field::ThirdMpq: return 2;
        case Field::InstallerName:
        case Field::ScenarioName: return 3;
        case Field::EditorName: return 4;
    }
    return 0;
}
// The bytes a field takes: 24 for the scenario file name, 16 for the others.
constexpr int FieldWidth(Field field) { return field == Field::ScenarioName ? 24 : 16; }
// The caption of the field's label: "First MPQ Searched", ..., "Install.exe",
// "CHK file", "StarEdit".
std::string_view FieldCaption(Field field);
// What the field is, for messages: "first MPQ", ..., "editor name".
std::string_view FieldName(Field field);
// The slot of a version-table entry that holds the field's position.
constexpr int EntrySlotOf(Field field) { return static_cast<int>(BoxOf(field)) + 2; }

// The built-in versions: column 0 is v1.04, column 1 v1.05.
struct BuiltinPositions {
    std::array<FilePos, 2> StarEditIdPos{};
    std::array<FilePos, 2> StarEditMpq1Pos{};
    std::array<FilePos, 2> StarEditMpq2Pos{};
    std::array<FilePos, 2> StarEditMpq3Pos{};
    std::array<FilePos, 2> StarEditChkPos{};
    std::array<FilePos, 2> StarcraftIdPos{};
    std::array<FilePos, 2> StarcraftMpq1Pos{};
    std::array<FilePos, 2> StarcraftMpq2Pos{};
    std::array<FilePos, 2> StarcraftMpq3Pos{};
    std::array<FilePos, 2> StarcraftInstallPos{};
    std::array<FilePos, 2> StarcraftEditorPos{};
};
BuiltinPositions InitBuiltinPositions();

constexpr std::string_view kStarcraftWord = "Starcraft";
constexpr std::string_view kStarEditWord = "StarEdit";

// A text version capture searches for: its bytes, then zeros zero bytes.
struct SearchText {
    std::string_view text;
    std::size_t zeros = 0;
};

// A row of BuiltinPositions: one position for each of its two columns.
using BuiltinRowOf = std::array<FilePos, 2> BuiltinPositions::*;

// Everything the program knows about a version kind. kKinds holds one for
// each kind, in the order the Add Exe Data list shows them.
struct KindInfo {
    VersionKind kind;
    // As the Add Exe Data list and the version labels show it; an entry's
    // label begins with it.
    std::string_view name;
    bool editor;     // the map editor's, not the game's
    bool expansion;  // the expansion's: it searches a third archive
    // The fields its executables have, by Field (kFields' order).
    std::array<bool, 6> fields;
    // Where EntryKind tries it on a label's beginning (0 first): a kind whose
    // name begins another's comes after that one.
    int entryOrder;
    // The word at an entry's slot 1 that identifies its executables.
    std::string_view word;
    // Its built-in versions: the rows of the identifying word and of each
    // field (by Field; none where it has no such field). No id row: the kind
    // has no built-in version.
    BuiltinRowOf idRow;
    std::array<BuiltinRowOf, 6> fieldRows;
    // Where the open and Save probe its identifying word among the kinds
    // with built-in versions, in each column (0 first).
    int probeOrder;
    // What version capture searches for slots 2 to 6, the fields' slots
    // (empty text: a none slot, a field the kind does not have); for slot 1
    // it searches the identifying word.
    std::array<SearchText, 5> searches;
};

inline constexpr std::array<KindInfo, 4> kKinds{{
    {VersionKind::Starcraft,
     "Starcraft",
     false,
     false,
     {true, true, false, true, false, true},
     2,
     kStarcraftWord,
     nullptr,
     {},
     -1,
     {{{"\\patch_rt.mpq", 3},
       {"\\Stardat.mpq", 4},
       {},
       {"\\Install.exe", 4},
       {"StarEdit.exe", 3}}}},
    {VersionKind::StarEdit,
     "StarEdit",
     true,
     false,
     {true, true, false, false, true, false},
     3,
     kStarEditWord,
     nullptr,
     {},
     -1,
     {{{"\\patch_rt.mpq", 3}, {"\\Stardat.mpq", 4}, {}, {"staredit\\scenario.chk", 3}, {}}}},
    {VersionKind::StarcraftBW,
     "Starcraft (BW)",
     false,
     true,
     {true, true, true, true, false, true},
     0,
     kStarcraftWord,
     &BuiltinPositions::StarcraftIdPos,
     {&BuiltinPositions::StarcraftMpq1Pos, &BuiltinPositions::StarcraftMpq2Pos,
      &BuiltinPositions::StarcraftMpq3Pos, &BuiltinPositions::StarcraftInstallPos, nullptr,
      &BuiltinPositions::StarcraftEditorPos},
     1,
     {{{"\\patch_rt.mpq", 3},
       {"\\Broodat.mpq", 4},
       {"\\Stardat.mpq", 4},
       {"\\Install.exe", 4},
       {"StarEdit.exe", 3}}}},
    {VersionKind::StarEditBW,
     "StarEdit (BW)",
     true,
     true,
     {true, true, true, false, true, false},
     1,
     kStarEditWord,
     &BuiltinPositions::StarEditIdPos,
     {&BuiltinPositions::StarEditMpq1Pos, &BuiltinPositions::StarEditMpq2Pos,
      &BuiltinPositions::StarEditMpq3Pos, nullptr, &BuiltinPositions::StarEditChkPos, nullptr},
     0,
     {{{"\\patch_rt.mpq", 3},
       {"\\Broodat.mpq", 4},
       {"\\Stardat.mpq", 4},
       {"staredit\\scenario.chk", 3},
       {}}}},
}};

// Every kind, in the order the Add Exe Data list shows them.
inline constexpr std::array<VersionKind, kKinds.size()> kVersionKinds = [] {
    std::array<VersionKind, kKinds.size()> kinds{};
    for (std::size_t i = 0; i < kKinds.size(); ++i) kinds[i] = kKinds[i].kind;
    return kinds;
}();

// kind's row of kKinds.
const KindInfo& KindOf(VersionKind kind);
// "Starcraft", "StarEdit", "Starcraft (BW)", "StarEdit (BW)".
std::string_view KindName(VersionKind kind);
// The kind written exactly as KindName gives it.
std::optional<VersionKind> KindFromName(std::string_view name);
bool IsEditorKind(VersionKind kind);
bool IsExpansionKind(VersionKind kind);
// True when executables of kind have field.
bool KindHasField(VersionKind kind, Field field);

// One name field as a kind lays it out in its box: which field, where it is
// and how wide. pos 0 means the field is unknown for this version: shown
// empty, never read or written.
struct FieldLayout {
    bool present = false;  // the kind has a field in this box
    Field field = Field::FirstMpq;
    FilePos pos = 0;
    int width = 16;
};
using FieldLayouts = std::array<FieldLayout, kBoxCount>;

// The fields a kind shows, each in its box with its width; positions are
// left at 0.
FieldLayouts FieldsOfKind(VersionKind kind);

// One of the built-in versions.
struct BuiltinVersion {
    VersionKind kind;             // a kind with built-in rows (KindInfo::idRow)
    int column;                   // 0: v1.04, 1: v1.05
    std::string caption() const;  // "Starcraft (BW) v1.04", ...
    FieldLayouts fields(const BuiltinPositions& positions) const;
};

// True when the bytes at pos are word; bytes past the end never match, nor
// does a word of more than 16 bytes (longer than any identifying word).
Result<bool> WordAt(const io::File& file, FilePos pos, std::string_view word);

// The built-in versions in the order they are probed: column 0 first, in
// each column the kinds by their probeOrder (StarEdit v1.04, Starcraft
// v1.04, StarEdit v1.05, Starcraft v1.05).
std::vector<BuiltinVersion> BuiltinProbeOrder();
// Whether the identifying word of version is in place in file.
Result<bool> HoldsBuiltin(const io::File& file, const BuiltinPositions& positions,
                          const BuiltinVersion& version);
// The first built-in version whose identifying word is in place, probed in
// BuiltinProbeOrder.
Result<std::optional<BuiltinVersion>> ProbeBuiltin(const io::File& file,
                                                   const BuiltinPositions& positions);

// Entries of the version table: seven strings each.
constexpr int kEntrySlots = 7;
std::int32_t EntryCount(const StringTable& table);
std::string_view EntryLabel(const StringTable& table, std::int32_t k);
// The kind of entry k by its label's beginning.
std::optional<VersionKind> EntryKind(const StringTable& table, std::int32_t k);
// A slot's decimal text as a position; 0 for "0", for text that is not a plain
// decimal number, and for a number beyond the range of a position.
FilePos EntryPos(const StringTable& table, std::int32_t k, int slot);
// The fields of entry k, or nothing when its label names no kind.
std::optional<FieldLayouts> EntryFields(const StringTable& table, std::int32_t k);

// True for the string a none slot holds: one zero byte.
bool IsNoneSlot(std::string_view text);

// Entry k of the version table as its seven strings say. The label is a view
// into the table and lives as long as it is unchanged.
struct VersionEntry {
    std::int32_t index = 0;
    std::string_view label;           // slot 0
    std::optional<VersionKind> kind;  // by the label's beginning; none when it names no kind
    // Slots 1 to 6: the position each holds (EntryPos), none for a none slot.
    std::array<std::optional<FilePos>, kEntrySlots - 1> positions{};

    // The position in slot 1 to 6; 0 for a none slot.
    FilePos pos(int slot) const;
    // The fields of its kind at the positions of their slots; none when the
    // label names no kind.
    std::optional<FieldLayouts> fields() const;
};
// k must be below EntryCount(table).
VersionEntry EntryAt(const StringTable& table, std::int32_t k);

// Why entry would damage the files it identifies, or none when it would not:
// a field its kind writes (at a position other than 0) overlaps the
// identifying word, so that a save would leave the file unidentified, or
// overlaps another of its fields, so that one save writes over the other.
// Such an entry is never used to identify a file.
std::optional<std::string> EntryConflict(const VersionEntry& entry);

// The bytes of a label a report keeps: a crafted table may hold thousands of
// entries whose labels run for megabytes.
constexpr std::size_t kShownLabel = 64;
// An entry of the version table that is not used, with the reason why.
struct SkippedEntry {
    std::int32_t index = 0;
    std::string label;   // its slot 0 as the table holds it, at most kShownLabel bytes
    std::string reason;  // EntryConflict's

    bool operator==(const SkippedEntry&) const = default;
};
// The entries of table that EntryConflict rules out, in table order.
std::vector<SkippedEntry> SkippedEntries(const StringTable& table);

struct FoundVersion {
    bool found = false;
    std::int16_t index = -1;  // the matching table entry; -1 for built-in or none
    // The built-in version that matched, when it is one.
    std::optional<BuiltinVersion> builtin;
};
// Identifies an executable: the built-in versions first, then every table
// entry but those EntryConflict rules out, the last matching entry winning.
Result<FoundVersion> FindVersion(const io::File& file, const StringTable& table,
                                 const BuiltinPositions& positions);
Result<FoundVersion> FindVersion(const std::string& path, const StringTable& table,
                                 const BuiltinPositions& positions);

// True when all width bytes of a field at pos lie inside a file of length
// bytes. A field that does not is treated as one whose position is unknown:
// shown empty and never written, so that no save grows the file.
bool FieldInFile(FilePos pos, int width, std::uint64_t length);
// The layouts with every field that lies past the end of the file set to
// position 0.
FieldLayouts FieldsInFile(FieldLayouts layouts, std::uint64_t length);

// Why text does not go into a field width bytes wide: "the text \"TEXT\" has N
// bytes, more than the field's WIDTH".
std::string FieldTooLongText(std::string_view text, int width);
// Why nothing is written into field (FieldName, "the ... field"), or into the
// field written when it is not named: its position is not known for this
// version.
std::string UnknownPositionText(std::optional<Field> field = std::nullopt);

// The text of a field: the bytes before the first zero, at most width; bytes
// past the end of the file read as zero.
Result<std::string> ReadField(const io::File& file, FilePos pos, int width);
// Writes text and zero bytes up to width. Refuses a position below 1 and a
// text longer than width, writing nothing (UnknownPositionText,
// FieldTooLongText).
Status WriteField(io::File& file, FilePos pos, int width, std::string_view text);

}  // namespace corvatel
