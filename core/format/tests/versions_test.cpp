/*
 * Checks how the version of an executable is identified and how its text fields are located, read
 * and written. A version is recognised by the word "Starcraft" or "StarEdit" at a known position:
 * built-in positions are tried first, then the entries of a StringTable. An entry is a group of
 * seven strings, a label that gives the kind and six decimal positions, the first for the word and
 * the other five for fields. Positions count from 1, and 0 means that there is none. The tests
 * build file images with ExeBuilder, store them in a temporary folder and pass them to the
 * functions under test.
 */
#include "core/format/versions.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::Entry;
using test::ExeBuilder;

// Puts the strings of all entries in one flat list, as the table has no marks between entries.
// Entry k is found by counting, so each group must be complete; Entry fills up the positions left
// out.
StringTable TableOf(const std::vector<std::vector<std::string>>& entries) {
    StringTable t;
    for (const auto& e : entries)
        for (const auto& s : e) t.append(s);
    return t;
}

// Both helpers write to the same x.exe, so a test can call them repeatedly and each call sees just
// the bytes it was given.
class Versions : public test::TempDir {
protected:
    // With the default empty table only a built-in version can be found.
    Result<FoundVersion> find(const std::string& bytes, const StringTable& table = {}) {
        return FindVersion(write("x.exe", bytes), table, positions);
    }
    Result<std::optional<BuiltinVersion>> probe(const std::string& bytes) {
        auto file = io::File::open(write("x.exe", bytes), io::Mode::Read);
        // EXPECT is needed here because ASSERT returns without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE(file.ok());
        return ProbeBuiltin(*file, positions);
    }
    BuiltinPositions positions = InitBuiltinPositions();
};

// The cases with two words fix the order: an image that holds both gets the version probed first,
// whatever the order in which the words were put in.
TEST_F(Versions, ProbesBuiltinsInFixedOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<FilePos, std::string>> words;
        std::string caption;  // empty: none
    } cases[] = {
        {"EditorV104", {{339417, "StarEdit"}}, "StarEdit (BW) v1.04"},
        {"GameV104", {{958393, "Starcraft"}}, "Starcraft (BW) v1.04"},
        {"EditorV105", {{337865, "StarEdit"}}, "StarEdit (BW) v1.05"},
        {"GameV105", {{959881, "Starcraft"}}, "Starcraft (BW) v1.05"},
        {"EditorV104BeatsGameV104",
         {{958393, "Starcraft"}, {339417, "StarEdit"}},
         "StarEdit (BW) v1.04"},
        {"GameV104BeatsEditorV105",
         {{337865, "StarEdit"}, {958393, "Starcraft"}},
         "Starcraft (BW) v1.04"},
        {"CaseMatters", {{958393, "StarCraft"}}, ""},
        {"WordOneByteOff", {{958394, "Starcraft"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The image reaches beyond the highest position used, 959,881, so a miss comes from the
        // content and not from the file's length.
        ExeBuilder exe(1'000'000);
        for (const auto& [pos, word] : c.words) exe.put(pos, word);
        auto found = probe(exe.bytes());
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->has_value() ? (*found)->caption() : "", c.caption);
    }
}

TEST_F(Versions, FileShorterThanTheWordIsNotIdentified) {
    // "StarEd" as the last bytes: the rest of the word would lie past the end.
    ExeBuilder exe(339417 + 5);
    exe.put(339417, "StarEd");
    auto found = find(exe.bytes());
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(found->found);
}

TEST_F(Versions, BuiltinWinsOverTableEntry) {
    ExeBuilder exe(1'000'000);
    exe.put(958393, "Starcraft").put(100, "Starcraft");
    // The entry would match as well, at position 100. For a built-in version index stays -1, so
    // callers must look at found and not at index to learn whether there was a match.
    auto found = find(exe.bytes(), TableOf({Entry("Starcraft v1.00", {"100"})}));
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found->found);
    EXPECT_EQ(found->index, -1);
    ASSERT_TRUE(found->builtin);
    EXPECT_EQ(found->builtin->caption(), "Starcraft (BW) v1.04");
}

// The search goes on after a match, so a later matching entry replaces an earlier one. In
// LaterOfTwoMatches entries 0 and 2 match. Entry 1 points at the right word but its label gives no
// kind, and entry 3 points where no word is; both still count in the index.
TEST_F(Versions, TableEntriesLastMatchWins) {
    ExeBuilder exe(2000);
    exe.put(100, "Starcraft").put(500, "StarEdit");
    struct Case {
        const char* name;
        StringTable table;
        FoundVersion expected;
    } cases[] = {
        {"NoEntries", {}, {false, -1, std::nullopt}},
        {"OneGame", TableOf({Entry("Starcraft v1.00", {"100"})}), {true, 0, std::nullopt}},
        {"LaterOfTwoMatches",
         TableOf({Entry("Starcraft v1", {"100"}), Entry("x", {"100"}),
                  Entry("StarEdit (BW) v2", {"500"}), Entry("Starcraft v3", {"7"})}),
         {true, 2, std::nullopt}},
        {"WordMustMatchLabel", TableOf({Entry("StarEdit v1", {"100"})}), {false, -1, std::nullopt}},
        {"PositionZeroNeverMatches",
         TableOf({Entry("Starcraft v1", {"0"})}),
         {false, -1, std::nullopt}},
        {"IncompleteGroupIgnored",
         [] {
             // The two loose strings name a position that holds the word. They would match if an
             // unfinished group were taken for an entry.
             StringTable t = TableOf({Entry("Starcraft v1", {"7"})});
             for (const char* s : {"Starcraft v2", "100"}) t.append(s);
             return t;
         }(),
         {false, -1, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = find(exe.bytes(), c.table);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->found, c.expected.found);
        EXPECT_EQ(found->index, c.expected.index);
        EXPECT_FALSE(found->builtin);
    }
}

// An entry whose fields would be written over its identifying word (the
// file would no longer be identified after a save) or over each other is
// never used; the entries around it still are. Fields its kind does not have
// and positions 0 are never written, so they overlap nothing.
TEST_F(Versions, EntriesWhoseFieldsWouldDamageTheFileAreSkipped) {
    ExeBuilder exe(2000);
    exe.put(100, "Starcraft").put(1000, "StarEdit");
    const auto none = B("\0");
    struct Case {
        const char* name;
        std::vector<std::string> entry;
        const char* conflict;  // part of the reason; empty: the entry is used
    } cases[] = {
        {"FirstMpqOverTheWord", Entry("Starcraft v1", {"100", "105", "300", none, "400", "500"}),
         "first MPQ field (16 bytes at position 105) overlaps the word \"Starcraft\" at position "
         "100"},
        {"FieldEndingInTheWord", Entry("Starcraft v1", {"100", "300", "320", none, "400", "85"}),
         "editor name field (16 bytes at position 85) overlaps the word"},
        {"FieldEndingJustBeforeTheWord",
         Entry("Starcraft v1", {"100", "300", "320", none, "400", "84"}), ""},
        {"FieldJustAfterTheWord", Entry("Starcraft v1", {"100", "109", "125", none, "400", "500"}),
         ""},
        {"TwoFieldsAtOnePosition",
         Entry("Starcraft (BW) v1", {"100", "300", "300", "340", "400", "500"}),
         "first MPQ field (16 bytes at position 300) overlaps its second MPQ field (16 bytes at "
         "position 300)"},
        {"FieldsOverlappingByOneByte",
         Entry("Starcraft (BW) v1", {"100", "300", "320", "335", "400", "500"}),
         "overlaps its third MPQ field"},
        {"ScenarioFieldIs24Wide", Entry("StarEdit v1", {"1000", "323", "340", none, "300", none}),
         "first MPQ field (16 bytes at position 323) overlaps its scenario file name field (24 "
         "bytes at position 300)"},
        {"ScenarioFieldJustBefore", Entry("StarEdit v1", {"1000", "324", "340", none, "300", none}),
         ""},
        {"HiddenFieldsAreNeverWritten",
         Entry("Starcraft v1", {"100", "300", "320", "100", "400", "500"}), ""},
        {"PositionsZero", Entry("Starcraft v1", {"100", "0", "0", none, "0", "0"}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StringTable alone = TableOf({c.entry});
        // EntryConflict gives the reason as text, or nothing for a usable entry. FindVersion must
        // come to the same decision, so both are asked about the same entry.
        const std::optional<std::string> conflict = EntryConflict(EntryAt(alone, 0));
        auto found = find(exe.bytes(), alone);
        ASSERT_TRUE(found.ok());
        if (std::string_view(c.conflict).empty()) {
            EXPECT_FALSE(conflict) << *conflict;
            EXPECT_EQ(found->index, 0);
            continue;
        }
        ASSERT_TRUE(conflict);
        EXPECT_NE(conflict->find(c.conflict), std::string::npos) << *conflict;
        EXPECT_FALSE(found->found);
        EXPECT_EQ(found->index, -1);

        // Between two sound entries that match: the earlier is chosen over it,
        // the later still wins, and the skipped entry keeps its place.
        const auto sound = Entry("Starcraft v0", {"100", "300", "320", none, "400", "500"});
        // The word of the conflicting entry is in the file too, so by the rule that the last match
        // wins index 1 would be returned if it were not skipped.
        found = find(exe.bytes(), TableOf({sound, c.entry}));
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->index, 0);
        // The result is 2 and not 1: skipping an entry does not renumber those behind it, so the
        // index still points into the table.
        found = find(exe.bytes(), TableOf({sound, c.entry, sound}));
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->index, 2);
        const StringTable three = TableOf({sound, c.entry, sound});
        // The list of skipped entries is derived from the table alone, without a file, and must
        // give the same reason as EntryConflict.
        EXPECT_EQ(SkippedEntries(three).size(), 1u);
        EXPECT_EQ(SkippedEntries(three)[0].index, 1);
        EXPECT_EQ(SkippedEntries(three)[0].label, c.entry[0]);
        EXPECT_EQ(SkippedEntries(three)[0].reason, *conflict);
    }
}

TEST(VersionEntries, ASkippedEntryKeepsTheBeginningOfALongLabel) {
    const std::string label = "Starcraft v" + std::string(10'000, 'x');
    // The second entry has its word at 10 to 18 and its first field at 12, so it is skipped; the
    // first has that field at 20 and is not. The label is cut to kShownLabel bytes, which keeps
    // the report short.
    const std::vector<SkippedEntry> skipped =
        SkippedEntries(TableOf({Entry("Starcraft v1", {"10", "20"}), Entry(label, {"10", "12"})}));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].index, 1);
    EXPECT_EQ(skipped[0].label, label.substr(0, kShownLabel));
}

// Looking up a row by kind must return a row for that very kind, which fails when the rows are out
// of order or one is duplicated. The size check shows that the table has no row beyond these four.
TEST(KindTable, EachKindHasItsOwnRowAndName) {
    const VersionKind all[] = {VersionKind::Starcraft, VersionKind::StarEdit,
                               VersionKind::StarcraftBW, VersionKind::StarEditBW};
    ASSERT_EQ(kKinds.size(), std::size(all));
    for (VersionKind kind : all) {
        SCOPED_TRACE(KindName(kind));
        EXPECT_EQ(KindOf(kind).kind, kind);
        EXPECT_EQ(KindFromName(KindName(kind)), kind);
        // An editor has a scenario file name, a game an installer and an
        // editor name; only the expansion searches a third archive.
        EXPECT_EQ(KindHasField(kind, Field::ScenarioName), IsEditorKind(kind));
        EXPECT_EQ(KindHasField(kind, Field::InstallerName), !IsEditorKind(kind));
        EXPECT_EQ(KindHasField(kind, Field::ThirdMpq), IsExpansionKind(kind));
        EXPECT_EQ(KindOf(kind).word, IsEditorKind(kind) ? kStarEditWord : kStarcraftWord);
    }
    // Names are compared exactly, including case.
    EXPECT_EQ(KindFromName("Starcraft (bw)"), std::nullopt);
}

TEST_F(Versions, BuiltinsAreProbedInTheirOrderAndEachHoldsItsWord) {
    std::vector<std::string> captions;
    for (const BuiltinVersion& v : BuiltinProbeOrder()) captions.push_back(v.caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"StarEdit (BW) v1.04", "Starcraft (BW) v1.04",
                                                  "StarEdit (BW) v1.05", "Starcraft (BW) v1.05"}));
    const BuiltinPositions p = InitBuiltinPositions();
    // Every built-in image is checked against every built-in version, 16 pairs in all. Exactly the
    // matching pair may hold, so no image can be taken for another version. Captions serve as
    // identity because they differ between all four.
    for (const BuiltinVersion& v : BuiltinProbeOrder()) {
        SCOPED_TRACE(v.caption());
        const std::string bytes = IsEditorKind(v.kind) ? test::BuiltinEditorExe(v.column)
                                                       : test::BuiltinGameExe(v.column);
        auto file = io::File::open(write("b.exe", bytes), io::Mode::Read);
        ASSERT_TRUE(file.ok());
        for (const BuiltinVersion& other : BuiltinProbeOrder()) {
            auto holds = HoldsBuiltin(*file, p, other);
            ASSERT_TRUE(holds.ok());
            EXPECT_EQ(*holds, other.caption() == v.caption()) << other.caption();
        }
    }
    // A kind without built-in versions holds none.
    auto file = io::File::open(write("b.exe", test::BuiltinGameExe(0)), io::Mode::Read);
    ASSERT_TRUE(file.ok());
    // The image holds the word of an expansion game, yet the plain kind must answer false, and
    // without an error.
    auto plain = HoldsBuiltin(*file, p, BuiltinVersion{VersionKind::Starcraft, 0});
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(*plain);
}

TEST(VersionEntries, KindsByLabelBeginning) {
    // The kind depends on how the label begins, including the " v": "StarEdit v" is enough without
    // a number. "Starcraft (BW) v1.07" is not taken for the plain game, lower case is not
    // accepted, and "Star" is too short.
    const StringTable t = TableOf({Entry("Starcraft (BW) v1.07", {}), Entry("StarEdit (BW) v2", {}),
                                   Entry("Starcraft v1", {}), Entry("StarEdit v", {}),
                                   Entry("starcraft v1", {}), Entry("Star", {})});
    const std::optional<VersionKind> expected[] = {VersionKind::StarcraftBW,
                                                   VersionKind::StarEditBW,
                                                   VersionKind::Starcraft,
                                                   VersionKind::StarEdit,
                                                   std::nullopt,
                                                   std::nullopt};
    ASSERT_EQ(EntryCount(t), 6);
    for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(EntryKind(t, k), expected[k]) << k;
}

TEST(VersionEntries, PositionsFromDecimalText) {
    const StringTable t = TableOf(
        {Entry("Starcraft v", {"958393", "0", B("\0"), "12a", "2147483647", "2147483648"})});
    // 2147483647 is the highest FilePos. One more does not fit and gives 0 instead of wrapping to
    // a negative number. Text with a letter in it, such as "12a", also gives 0, not 12.
    const FilePos expected[] = {958393, 0, 0, 0, 2147483647, 0};
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(EntryPos(t, 0, slot), expected[slot - 1]) << "slot " << slot;
}

TEST(VersionEntries, AnEntryAsItsStringsSayIt) {
    const StringTable t = TableOf(
        {Entry("Starcraft v1", {"100", "0", B("\0"), "12a", "7", B("\0")}), Entry("Star", {"5"})});
    const VersionEntry first = EntryAt(t, 0);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.label, "Starcraft v1");
    EXPECT_EQ(first.kind, VersionKind::Starcraft);
    // "0" and text that is no number are positions 0; a zero byte is none.
    const std::array<std::optional<FilePos>, 6> expected{100, 0, std::nullopt, 0, 7, std::nullopt};
    EXPECT_EQ(first.positions, expected);
    EXPECT_EQ(first.pos(1), 100);
    EXPECT_EQ(first.pos(4), 0);
    // There are six slots, counted from 1, so slot 7 does not exist and reads as 0.
    EXPECT_EQ(first.pos(7), 0);
    auto fields = first.fields();
    ASSERT_TRUE(fields);
    // The installer field comes from slot 5, which holds "7". Slot 1 belongs to the word, so the
    // fields start at slot 2.
    EXPECT_EQ((*fields)[BoxOf(Field::InstallerName)].pos, 7);

    const VersionEntry second = EntryAt(t, 1);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.kind, std::nullopt);
    // Without a kind it is unknown which fields the entry has, so there are none to return.
    EXPECT_FALSE(second.fields());
}

// The fourth box has two uses: a 24-byte scenario name for editors, a 16-byte installer name for
// games. The third is missing without the expansion, and the fifth is missing for editors.
TEST(VersionEntries, FieldsPerKind) {
    struct Case {
        const char* label;
        std::array<bool, 5> present;
        int width4;
        Field field4;
        const char* caption4;
    } cases[] = {
        {"Starcraft (BW) v",
         {true, true, true, true, true},
         16,
         Field::InstallerName,
         "Install.exe"},
        {"Starcraft v", {true, true, false, true, true}, 16, Field::InstallerName, "Install.exe"},
        {"StarEdit (BW) v", {true, true, true, true, false}, 24, Field::ScenarioName, "CHK file"},
        {"StarEdit v", {true, true, false, true, false}, 24, Field::ScenarioName, "CHK file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto fields =
            EntryFields(TableOf({Entry(c.label, {"1", "11", "12", "13", "14", "15"})}), 0);
        ASSERT_TRUE(fields.has_value());
        for (std::size_t box = 0; box < 5; ++box) {
            EXPECT_EQ((*fields)[box].present, c.present[box]) << box;
            if (c.present[box]) {
                EXPECT_EQ((*fields)[box].pos, 11 + static_cast<FilePos>(box));
                // BoxOf must lead from the field back to the box it was found in, as callers use
                // it as an index.
                EXPECT_EQ(BoxOf((*fields)[box].field), box);
            }
        }
        EXPECT_EQ((*fields)[3].width, c.width4);
        EXPECT_EQ((*fields)[3].field, c.field4);
        EXPECT_EQ(FieldCaption((*fields)[3].field), c.caption4);
    }
}

// ToFilePos reverses ToOffset by adding 1. Offset 2147483646 gives the highest position, and the
// next one has none. The highest 64-bit offset would wrap to 0 if 1 were added before the range
// check.
TEST(Positions, OffsetsCountFromZero) {
    EXPECT_EQ(ToOffset(1), 0u);
    EXPECT_EQ(ToOffset(339417), 339416u);
    EXPECT_EQ(ToOffset(std::numeric_limits<FilePos>::max()), 2147483646u);
    EXPECT_EQ(ToFilePos(0), 1);
    EXPECT_EQ(ToFilePos(2147483646), std::numeric_limits<FilePos>::max());
    EXPECT_EQ(ToFilePos(2147483647), std::nullopt);
    EXPECT_EQ(ToFilePos(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

// WordAt compares up to 16 bytes, as the identifying words have; a longer
// word is never read, so it never matches, even where the file holds it.
TEST_F(Versions, WordAtComparesWordsOfUpToSixteenBytes) {
    const std::string longWord(40, 'S');
    ExeBuilder exe(80);
    // The first word fills positions 1 to 16, and the forty letters fill 21 to 60 of the 80 bytes.
    exe.put(1, "StarcraftIsHere!").put(21, longWord);
    auto file = io::File::open(write("f.exe", exe.bytes()), io::Mode::Read);
    ASSERT_TRUE(file.ok());
    struct Case {
        const char* name;
        FilePos pos;
        std::string word;
        bool match;
    } cases[] = {
        {"Starcraft", 1, std::string(kStarcraftWord), true},
        {"SixteenBytes", 1, "StarcraftIsHere!", true},
        {"SixteenBytesElsewhere", 2, "StarcraftIsHere!", false},
        {"SixteenOfTheLongWord", 21, std::string(16, 'S'), true},
        {"SeventeenBytes", 21, std::string(17, 'S'), false},
        {"FortyBytes", 21, longWord, false},
        {"PastTheEnd", 79, "SSS", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A word that is too long or reaches past the end is an ordinary "no match". In PastTheEnd
        // the word would need positions 79 to 81, and the file ends at 80.
        auto match = WordAt(*file, c.pos, c.word);
        ASSERT_TRUE(match.ok());
        EXPECT_EQ(*match, c.match);
    }
}

TEST_F(Versions, FieldTexts) {
    ExeBuilder exe(40);
    // The three texts fill the 40 bytes without a gap: 1 to 16, 17 to 34 and 35 to 40. Nothing but
    // the width can therefore stop the second text, and nothing but the file's end the third.
    exe.put(1, B("\\Stardat.mpq\0\0\0\0")).put(17, "ABCDEFGHIJKLMNOPQR").put(35, "STAAAA");
    auto file = io::File::open(write("f.exe", exe.bytes()), io::Mode::Read);
    ASSERT_TRUE(file.ok());
    struct Case {
        FilePos pos;
        int width;
        std::string text;
    } cases[] = {
        {1, 16, "\\Stardat.mpq"},
        {17, 16, "ABCDEFGHIJKLMNOP"},  // no zero byte: all 16 bytes
        {35, 16, "STAAAA"},            // runs past the end: the rest reads as zeros
        {41, 16, ""},                  // wholly past the end
        {0, 16, ""},                   // no position
    };
    for (const auto& c : cases) {
        auto text = ReadField(*file, c.pos, c.width);
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.text) << "at " << c.pos;
    }
}

TEST_F(Versions, WriteFieldPadsWithZerosAndRefusesWhatItCannotWrite) {
    const std::string path = write("f.exe", std::string(40, 'x'));
    auto file = io::File::open(path, io::Mode::ReadWrite);
    ASSERT_TRUE(file.ok());
    // Writing at position 2 leaves the first byte alone, which would reveal a position used as an
    // offset or the reverse.
    ASSERT_TRUE(WriteField(*file, 2, 16, "\\Foo.mpq").ok());
    Status unknown = WriteField(*file, 0, 16, "a");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().reason, "the position of the field is not known for this version");
    Status tooLong = WriteField(*file, 20, 16, std::string(17, 'y'));
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error().reason,
              "the text \"" + std::string(17, 'y') + "\" has 17 bytes, more than the field's 16");
    ASSERT_TRUE(file->close().ok());
    // The 8 bytes of the name are followed by 8 zeros, so nothing of the old content is left in
    // the field. With one byte before it and 23 after it the file still has 40 bytes, and the two
    // refused writes changed none of them.
    EXPECT_EQ(read("f.exe"), "x" + B("\\Foo.mpq\0\0\0\0\0\0\0\0") + std::string(23, 'x'));
}

TEST(FieldTexts, NameTheFieldAndTheLengths) {
    // This text names the field, whereas WriteField, which gets just a position and a width, can
    // speak only of "the field".
    EXPECT_EQ(UnknownPositionText(Field::ThirdMpq),
              "the position of the third MPQ field is not known for this version");
    EXPECT_EQ(FieldTooLongText("abc", 2), "the text \"abc\" has 3 bytes, more than the field's 2");
}

}  // namespace
}  // namespace corvatel
