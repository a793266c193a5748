/*
 * Pins down how an executable's version is identified and how its name fields are read and
 * written. Identification looks for a word at a known position, first at the builtin positions and
 * then at those of a string table's entries. The tests build an executable's bytes with words put
 * at chosen positions, write them to a file and run the lookup on that file. Positions count from
 * 1 throughout, which leaves 0 free to mean that there is none. The table tests work on the
 * strings alone and need no file.
 */
#include "core/versions.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using testing::B;
using testing::Entry;
using testing::ExeBuilder;

// Runs the entries together into one flat list of strings with no mark between them. An entry's
// place in the argument is therefore the index the tests expect back.
StringTable TableOf(const std::vector<std::vector<std::string>>& entries) {
    StringTable t;
    for (const auto& e : entries)
        for (const auto& s : e) t.append(s);
    return t;
}

// Both helpers go through a real file, named x.exe each time, so the cases of one test follow each
// other on the same path. find runs the whole identification; probe runs the builtin step alone
// and needs no table.
class Versions : public testing::TempDir {
protected:
    Result<FoundVersion> find(const std::string& bytes, const StringTable& table = {}) {
        return FindVersion(write("x.exe", bytes), table, positions);
    }
    Result<std::optional<BuiltinVersion>> probe(const std::string& bytes) {
        auto file = io::File::open(write("x.exe", bytes), io::Mode::Read);
        EXPECT_TRUE(file.ok());
        return ProbeBuiltin(*file, positions);
    }
    // Made anew for each test, since the framework builds a fresh fixture object every time.
    BuiltinPositions positions = InitBuiltinPositions();
};

// The two cases with two words show that neither the place in the file nor the order of writing
// decides. In one the winner lies at the lower position, 339417 against 958393; in the other at
// the higher, 958393 against 337865.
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
        {"EditorV104BeatsGameV104", {{958393, "Starcraft"}, {339417, "StarEdit"}},
         "StarEdit (BW) v1.04"},
        {"GameV104BeatsEditorV105", {{337865, "StarEdit"}, {958393, "Starcraft"}},
         "Starcraft (BW) v1.04"},
        {"CaseMatters", {{958393, "StarCraft"}}, ""},
        {"WordOneByteOff", {{958394, "Starcraft"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Large enough for the highest position used: a nine-letter word at 959881 ends at 959889.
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
    // Position 339417 is offset 339416, so a file of 339422 bytes has six bytes from there, where
    // "StarEdit" needs eight. Too short a file is no error: the lookup succeeds and finds nothing.
    exe.put(339417, "StarEd");
    auto found = find(exe.bytes());
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(found->found);
}

TEST_F(Versions, BuiltinWinsOverTableEntry) {
    ExeBuilder exe(1'000'000);
    // The word stands at both places, so the table entry would match on its own if the builtin did
    // not come first.
    exe.put(958393, "Starcraft").put(100, "Starcraft");
    auto found = find(exe.bytes(), TableOf({Entry("Starcraft v1.00", {"100"})}));
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found->found);
    // The index is -1 for a builtin as well as for no match at all, so it takes found and builtin
    // to tell the two apart.
    EXPECT_EQ(found->index, -1);
    ASSERT_TRUE(found->builtin);
    EXPECT_EQ(found->builtin->caption(), "Starcraft (BW) v1.04");
}

// In LaterOfTwoMatches entry 0 matches at 100 and entry 2 at 500. Entry 1 has a label of no kind,
// and entry 3 looks at 7, where no word was put, so index 2 is the last match. WordMustMatchLabel
// fails because 100 holds the other word.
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
        {"PositionZeroNeverMatches", TableOf({Entry("Starcraft v1", {"0"})}), {false, -1, std::nullopt}},
        {"IncompleteGroupIgnored",
         [] {
             // One complete entry that does not match, then a label with a single position.
             // Position 100 does hold "Starcraft", so only the strings lacking from the second
             // group keep it from matching.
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

// "Starcraft (BW) v1.07" also begins with "Starcraft", so the longer beginning must take
// precedence or the BW kinds would never come out. Case counts, and "Star" alone is too short for
// a kind.
TEST(VersionEntries, KindsByLabelBeginning) {
    const StringTable t =
        TableOf({Entry("Starcraft (BW) v1.07", {}), Entry("StarEdit (BW) v2", {}),
                 Entry("Starcraft v1", {}), Entry("StarEdit v", {}), Entry("starcraft v1", {}),
                 Entry("Star", {})});
    const std::optional<VersionKind> expected[] = {
        VersionKind::StarcraftBW, VersionKind::StarEditBW, VersionKind::Starcraft,
        VersionKind::StarEdit,    std::nullopt,            std::nullopt};
    ASSERT_EQ(EntryCount(t), 6);
    for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(EntryKind(t, k), expected[k]) << k;
}

TEST(VersionEntries, PositionsFromDecimalText) {
    const StringTable t = TableOf({Entry(
        "Starcraft v", {"958393", "0", B("\0"), "12a", "2147483647", "2147483648"})});
    // 2147483647 is the largest position there is; one more gives 0 instead of wrapping to a
    // negative number. The zero byte and "12a" give 0 too, so EntryPos does not tell them from a
    // written "0".
    const FilePos expected[] = {958393, 0, 0, 0, 2147483647, 0};
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(EntryPos(t, 0, slot), expected[slot - 1]) << "slot " << slot;
}

TEST(VersionEntries, AnEntryAsItsStringsSayIt) {
    const StringTable t = TableOf({Entry("Starcraft v1", {"100", "0", B("\0"), "12a", "7", B("\0")}),
                                   Entry("Star", {"5"})});
    const VersionEntry first = EntryAt(t, 0);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.label, "Starcraft v1");
    EXPECT_EQ(first.kind, VersionKind::Starcraft);
    // "0" and text that is no number are positions 0; a zero byte is none.
    const std::array<std::optional<FilePos>, 6> expected{100, 0, std::nullopt, 0, 7, std::nullopt};
    EXPECT_EQ(first.positions, expected);
    EXPECT_EQ(first.pos(1), 100);
    EXPECT_EQ(first.pos(4), 0);
    // There are six slots, counted from 1; asking for a seventh gives 0.
    EXPECT_EQ(first.pos(7), 0);
    auto fields = first.fields();
    ASSERT_TRUE(fields);
    // Slot 1 is where the identifying word lies, so the boxes start at slot 2. The installer name
    // is box 3, counted from 0, and takes slot 5, which holds "7".
    EXPECT_EQ((*fields)[BoxOf(Field::InstallerName)].pos, 7);

    const VersionEntry second = EntryAt(t, 1);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.kind, std::nullopt);
    // Without a kind there is no telling which fields apply, so "Star" has none although it
    // carries a position.
    EXPECT_FALSE(second.fields());
}

// The kind decides which of the five boxes exist: the third only with "(BW)", the fifth only for
// the Starcraft kinds. It also decides what the fourth holds and how wide that is, 16 bytes or 24.
TEST(VersionEntries, FieldsPerKind) {
    struct Case {
        const char* label;
        std::array<bool, 5> present;
        int width4;
        Field field4;
        const char* caption4;
    } cases[] = {
        {"Starcraft (BW) v", {true, true, true, true, true}, 16, Field::InstallerName, "Install.exe"},
        {"Starcraft v", {true, true, false, true, true}, 16, Field::InstallerName, "Install.exe"},
        {"StarEdit (BW) v", {true, true, true, true, false}, 24, Field::ScenarioName, "CHK file"},
        {"StarEdit v", {true, true, false, true, false}, 24, Field::ScenarioName, "CHK file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Slot 1 gets 1 and slots 2 to 6 get 11 to 15, so a box that reads the wrong slot shows at
        // once: box 3 must have 14.
        auto fields = EntryFields(TableOf({Entry(c.label, {"1", "11", "12", "13", "14", "15"})}), 0);
        ASSERT_TRUE(fields.has_value());
        for (std::size_t box = 0; box < 5; ++box) {
            EXPECT_EQ((*fields)[box].present, c.present[box]) << box;
            // Nothing is expected of the position and field of a box that is not present.
            if (c.present[box]) {
                EXPECT_EQ((*fields)[box].pos, 11 + static_cast<FilePos>(box));
                EXPECT_EQ(BoxOf((*fields)[box].field), box);
            }
        }
        EXPECT_EQ((*fields)[3].width, c.width4);
        EXPECT_EQ((*fields)[3].field, c.field4);
        EXPECT_EQ(FieldCaption((*fields)[3].field), c.caption4);
    }
}

TEST(Positions, OffsetsCountFromZero) {
    EXPECT_EQ(ToOffset(1), 0u);
    EXPECT_EQ(ToOffset(339417), 339416u);
    EXPECT_EQ(ToOffset(std::numeric_limits<FilePos>::max()), 2147483646u);
    EXPECT_EQ(ToFilePos(0), 1);
    EXPECT_EQ(ToFilePos(2147483646), std::numeric_limits<FilePos>::max());
    EXPECT_EQ(ToFilePos(2147483647), std::nullopt);
    // Adding one to this value would wrap to 0, which must not come back as a position.
    EXPECT_EQ(ToFilePos(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

TEST_F(Versions, FieldTexts) {
    ExeBuilder exe(40);
    // The three pieces fill the 40 bytes without a gap: 1 to 16, 17 to 34 and 35 to 40. The middle
    // one has 18 letters, so a read of 16 must leave out Q and R.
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
    // Position 2 is offset 1, so the first x stays. The name's 8 bytes and 8 zeros fill the width
    // of 16, and 40 - 1 - 16 = 23 x's remain behind it.
    ASSERT_TRUE(WriteField(*file, 2, 16, "\\Foo.mpq").ok());
    // Neither a missing position nor 17 bytes for a width of 16 may change the file; the
    // comparison at the end would show a partial write.
    EXPECT_FALSE(WriteField(*file, 0, 16, "a").ok());
    EXPECT_FALSE(WriteField(*file, 20, 16, std::string(17, 'y')).ok());
    ASSERT_TRUE(file->close().ok());
    EXPECT_EQ(read("f.exe"), "x" + B("\\Foo.mpq\0\0\0\0\0\0\0\0") + std::string(23, 'x'));
}

}  // namespace
}  // namespace corvatel
