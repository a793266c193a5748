/*
 * Checks the string table format from both sides: hand-written bytes are read into tables, tables
 * are encoded and compared byte for byte, and damaged files must fail without changing the
 * caller's table. Reads and writes go through files in the fixture's folder, while the encoder
 * tests stay in memory. The fault tests run an operation once to count its file-layer calls, then
 * repeat it with each call failing in turn, so the rounds follow the number of calls by
 * themselves.
 */
#include "core/string_table.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/file_io.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using testing::B;
using testing::Bytes;

// Bytes 0..L-1 of a file whose every byte is its own offset, behind a header.
std::string Numbered(std::string header, std::size_t length) {
    // A string cut from such a file shows by its values where it was cut. The values stay distinct
    // only up to a length of 256, as the cast keeps the low eight bits.
    for (std::size_t i = header.size(); i < length; ++i) header.push_back(static_cast<char>(i));
    return header;
}

std::string Range(std::size_t from, std::size_t to) {  // bytes from..to inclusive of Numbered
    std::string s;
    for (std::size_t i = from; i <= to; ++i) s.push_back(static_cast<char>(i));
    return s;
}

struct ReadCase {
    // Becomes the end of the test's name, so it has to be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string file;
    std::int32_t count;
    std::vector<std::string> strings;
};

// WithParamInterface rather than TestWithParam, because TempDir already brings in ::testing::Test
// as a base.
class StringTableRead : public testing::TempDir,
                        public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StringTableRead, ReadsStringsByTheCyclicEndRule) {
    const ReadCase& c = GetParam();
    StringTable table;
    ASSERT_TRUE(ReadStringTable(write("t.tbl", c.file), table).ok());
    EXPECT_EQ(table.count, c.count);
    EXPECT_EQ(table.strings, c.strings);
}

// FirstGreaterOffsetNotSmallest has the offsets 12, 20, 25, 20, 30 in 35 bytes: its fourth string
// starts at 20 and ends before 30, the next greater offset behind it, although 25 is smaller. With
// 16, 10, 13 the string at 10 runs up to the first offset, 16, and not to 13. An equal offset ends
// nothing, so both strings at 13 hold bytes 13 to 15. A file without strings still gives one empty
// string, with count 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StringTableRead,
    ::testing::Values(
        ReadCase{"EmptyFile", "", 0, {""}},
        ReadCase{"CountZeroByte", Bytes({0}), 0, {""}},
        ReadCase{"OneStringRunsToTheEnd", B("\x01\x00\x04\x00hello\0"), 1, {B("hello\0")}},
        ReadCase{"EqualOffsetsShareBytes",
                 Numbered(Bytes({4, 0, 10, 0, 13, 0, 13, 0, 16, 0}), 19), 4,
                 {Range(10, 12), Range(13, 15), Range(13, 15), Range(16, 18)}},
        ReadCase{"FirstGreaterOffsetNotSmallest",
                 Numbered(Bytes({5, 0, 12, 0, 20, 0, 25, 0, 20, 0, 30, 0}), 35), 5,
                 {Range(12, 19), Range(20, 24), Range(25, 29), Range(20, 29), Range(30, 34)}},
        ReadCase{"BelowFirstEndsAtFirst", Numbered(Bytes({3, 0, 16, 0, 10, 0, 13, 0}), 19), 3,
                 {Range(16, 18), Range(10, 15), Range(13, 15)}},
        ReadCase{"OffsetAtTheEndIsEmpty", Bytes({2, 0, 6, 0, 7, 0, 'a'}), 2, {"a", ""}}),
    [](const auto& row) { return row.param.name; });

TEST(StringTableEncode, WritesOffsetsThenStringsInOrder) {
    StringTable table;
    for (const char* s : {"ab", "", "cde"}) table.append(s);
    auto bytes = EncodeStringTable(table, "t.tbl");
    ASSERT_TRUE(bytes.ok());
    // Three strings take 2 + 3 * 2 = 8 bytes of count and offsets, so "ab" starts at 8, and the
    // empty string and "cde" both start at 10.
    EXPECT_EQ(*bytes, Bytes({3, 0, 8, 0, 10, 0, 10, 0, 'a', 'b', 'c', 'd', 'e'}));

    // Read back, the empty string takes the bytes of the string behind it.
    auto back = ParseStringTable(*bytes, "t.tbl");
    ASSERT_TRUE(back.ok());
    // No offset is greater than 10, so both strings there run to the end of the file at 13.
    EXPECT_EQ(back->strings, (std::vector<std::string>{"ab", "cde", "cde"}));
}

TEST(StringTableEncode, EmptyTableIsTwoZeroBytes) {
    auto bytes = EncodeStringTable(StringTable{}, "t.tbl");
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, Bytes({0, 0}));
}

// The empty string comes back as empty because it is the last: its offset is the file's length,
// and no bytes lie behind it to be taken for its own.
TEST(StringTableEncode, RoundTripsZeroBytesAndTrailingEmptyString) {
    StringTable table;
    for (std::string s : {B("\0"), B("Mydat.mpq\0\0"), std::string("\xFF\x80 high", 7),
                          std::string("ab"), std::string()})
        table.append(s);
    auto bytes = EncodeStringTable(table, "t.tbl");
    ASSERT_TRUE(bytes.ok());
    auto back = ParseStringTable(*bytes, "t.tbl");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, table);
}

TEST(StringTableEncode, RefusesAnOffsetOf65536) {
    // 1 + 65,531 bytes end exactly at offset 65,535 (fits); one byte more puts
    // the second string at 65,536.
    StringTable fits;
    // Two strings need 2 + 2 * 2 = 6 bytes of count and offsets, so the second starts at 6 +
    // 65,529 = 65,535, the highest value a 16-bit offset holds.
    fits.append(std::string(65'535 - 6, 'x'));
    fits.append("y");
    EXPECT_TRUE(EncodeStringTable(fits, "t.tbl").ok());

    StringTable tooLong;
    tooLong.append(std::string(65'536 - 6, 'x'));
    tooLong.append("y");
    auto bytes = EncodeStringTable(tooLong, "t.tbl");
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.error().reason.find("offset 65536"), std::string::npos);
}

struct BadCase {
    const char* name;
    std::string file;
    const char* reasonPart;
};

class StringTableBadFile : public testing::TempDir,
                           public ::testing::WithParamInterface<BadCase> {};

TEST_P(StringTableBadFile, FailsWithReasonAndLeavesTableAsItWas) {
    const BadCase& c = GetParam();
    StringTable table;
    // The table starts with content, so that a reader that clears or fills it before failing shows
    // up in the last comparison.
    table.append("kept");
    table.append(B("\0"));
    const StringTable before = table;
    const std::string file = write("bad.tbl", c.file);

    Status st = ReadStringTable(file, table);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().path, file);
    EXPECT_NE(st.error().reason.find(c.reasonPart), std::string::npos) << st.error().reason;
    EXPECT_EQ(table, before);
}

// 00 80 is 32,768 with the low byte first, one above the highest count. The lone byte 5 announces
// five strings whose offsets are absent. The third file is 8 bytes long and its second offset is
// 40.
INSTANTIATE_TEST_SUITE_P(
    Files, StringTableBadFile,
    ::testing::Values(BadCase{"CountFrom32768", Bytes({0x00, 0x80, 4, 0}), "32,767"},
                      BadCase{"OffsetListCutShort", Bytes({5}), "offsets"},
                      BadCase{"OffsetBeyondTheEnd", Bytes({2, 0, 6, 0, 40, 0, 'a', 'b'}),
                              "past the end"}),
    [](const auto& row) { return row.param.name; });

class StringTableFiles : public testing::TempDir {};

TEST_F(StringTableFiles, MissingFileNamesFileAndCause) {
    StringTable table;
    Status st = ReadStringTable(path("none.tbl"), table);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().path, path("none.tbl"));
    EXPECT_EQ(st.error().reason, testing::MissingFileReason());
    EXPECT_EQ(table, StringTable{});
}

// Only the count is wanted, so a missing high byte counts as zero and later bytes are ignored: the
// lone 5 that ReadStringTable refuses gives 5 here.
TEST_F(StringTableFiles, ReadStringCountOfShortFiles) {
    for (auto [bytes, count] : {std::pair{std::string(), 0}, std::pair{Bytes({5}), 5},
                                std::pair{Bytes({0x34, 0x12, 9}), 0x1234}}) {
        auto n = ReadStringCount(write("c.tbl", bytes));
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(*n, count);
    }
}

TEST_F(StringTableFiles, WriteReplacesTheFileAndLeavesNoTemporary) {
    // Longer than the 6 bytes that replace it, so any rest of the old content would show.
    write("t.tbl", std::string(100, 'o'));
    StringTable table;
    table.append("ab");
    ASSERT_TRUE(WriteStringTable(path("t.tbl"), table).ok());
    EXPECT_EQ(read("t.tbl"), Bytes({1, 0, 4, 0, 'a', 'b'}));
    EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
}

TEST_F(StringTableFiles, TooLongTableIsRefusedBeforeTheFileIsTouched) {
    write("t.tbl", "old");
    StringTable table;
    table.append(std::string(70'000, 'x'));
    table.append("y");
    // Calls are counted from here, so zero below means that the table, with its second offset at 6
    // + 70,000, was refused before any file was opened.
    io::FaultInjector::reset();
    EXPECT_FALSE(WriteStringTable(path("t.tbl"), table).ok());
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Any), 0u);
    EXPECT_EQ(read("t.tbl"), "old");
}

// Every call of the file layer a write makes, failed in turn: the old file
// stays whole and no temporary file is left behind.
TEST_F(StringTableFiles, EachFailedStepOfAWriteKeepsTheOldFile) {
    StringTable table;
    table.append("new");
    io::FaultInjector::reset();
    ASSERT_TRUE(WriteStringTable(path("probe.tbl"), table).ok());
    // A write that succeeds gives the number of rounds for the loop below.
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    ASSERT_GE(steps, 4u);  // open, write, sync, close, rename
    // Removed so that the listing in each round can be t.tbl alone.
    std::filesystem::remove(path("probe.tbl"));

    for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        write("t.tbl", "old bytes");
        // The reset follows the setup, so that n counts the calls of the write under test.
        io::FaultInjector::reset();
        io::FaultInjector::failAt(io::Op::Any, n, ENOSPC);
        Status st = WriteStringTable(path("t.tbl"), table);
        ASSERT_FALSE(st.ok());
        // Whichever call fails, ENOSPC has to arrive as DiskFull, with the path of the target and
        // not of a temporary file.
        EXPECT_EQ(st.error().kind, ErrorKind::DiskFull);
        EXPECT_EQ(st.error().path, path("t.tbl"));
        EXPECT_EQ(read("t.tbl"), "old bytes");
        EXPECT_EQ(listing(), std::vector<std::string>{"t.tbl"});
    }
}

TEST_F(StringTableFiles, EachFailedStepOfAReadKeepsTheTable) {
    const std::string file = write("t.tbl", Bytes({1, 0, 4, 0, 'a', 'b'}));
    StringTable table;
    table.append("kept");
    const StringTable before = table;
    io::FaultInjector::reset();
    ASSERT_TRUE(ReadStringTable(file, table).ok());
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // The counting run above filled the table with "ab", and a round that failed its check may
        // have changed it too.
        table = before;
        io::FaultInjector::reset();
        io::FaultInjector::failAt(io::Op::Any, n, EACCES);
        Status st = ReadStringTable(file, table);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().kind, ErrorKind::Access);
        EXPECT_EQ(table, before);
    }
}

}  // namespace
}  // namespace corvatel
