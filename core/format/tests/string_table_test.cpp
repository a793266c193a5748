/*
 * Checks how a StringTable is parsed from bytes, encoded to bytes, edited, and read from or
 * written to a file. The layout is a 16-bit count, as many 16-bit offsets, then the string bytes,
 * with the low byte first. No lengths are stored, so the end of a string follows from the other
 * offsets, and much of the code compares StringEnds and the parser with that rule. The file tests
 * work in a temporary folder and use the process-wide FaultInjector: a first run counts the file
 * calls, then further runs fail them one by one. Its counter has to be reset after the test's own
 * set-up and before the call under test.
 */
#include "core/format/string_table.h"

#include <cerrno>
#include <random>

#include <gtest/gtest.h>

#include "core/io/file_io.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::Bytes;

// Bytes 0..L-1 of a file whose every byte is its own offset, behind a header.
std::string Numbered(std::string header, std::size_t length) {
    // Filling starts at header.size(), so the header keeps its bytes and an expected string can be
    // given as a Range of offsets. Values stay distinct up to 256 bytes; the longest file here has
    // 35.
    for (std::size_t i = header.size(); i < length; ++i) header.push_back(static_cast<char>(i));
    return header;
}

// Both ends count: Range(10, 12) gives three bytes, 0x0A to 0x0C.
std::string Range(std::size_t from, std::size_t to) {  // bytes from..to inclusive of Numbered
    std::string s;
    for (std::size_t i = from; i <= to; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// For a table with count 0, strings still holds one empty string, because that is what
// test::Strings shows for it. Count and strings are therefore checked separately.
struct ReadCase {
    const char* name;
    std::string file;
    std::int32_t count;
    std::vector<std::string> strings;
};

class StringTableRead : public test::TempDir, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StringTableRead, ReadsStringsByTheCyclicEndRule) {
    const ReadCase& c = GetParam();
    StringTable table;
    ASSERT_TRUE(ReadStringTable(write("t.tbl", c.file), table).ok());
    EXPECT_EQ(table.count(), c.count);
    EXPECT_EQ(test::Strings(table), c.strings);
}

// In FirstGreaterOffsetNotSmallest the offsets are 12, 20, 25, 20, 30. The fourth string starts at
// 20 and ends at 30, the first greater offset after it in the list, although 25 is nearer. In
// BelowFirstEndsAtFirst the offsets are 16, 10, 13: the string at 10 ends at 16 and not at 13,
// since an offset below the first one ends at the first. An offset equal to the file length is
// valid and gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StringTableRead,
    ::testing::Values(
        ReadCase{"EmptyFile", "", 0, {""}}, ReadCase{"CountZeroByte", Bytes({0}), 0, {""}},
        ReadCase{"OneStringRunsToTheEnd", B("\x01\x00\x04\x00hello\0"), 1, {B("hello\0")}},
        ReadCase{"EqualOffsetsShareBytes",
                 Numbered(Bytes({4, 0, 10, 0, 13, 0, 13, 0, 16, 0}), 19),
                 4,
                 {Range(10, 12), Range(13, 15), Range(13, 15), Range(16, 18)}},
        ReadCase{"FirstGreaterOffsetNotSmallest",
                 Numbered(Bytes({5, 0, 12, 0, 20, 0, 25, 0, 20, 0, 30, 0}), 35),
                 5,
                 {Range(12, 19), Range(20, 24), Range(25, 29), Range(20, 29), Range(30, 34)}},
        ReadCase{"BelowFirstEndsAtFirst",
                 Numbered(Bytes({3, 0, 16, 0, 10, 0, 13, 0}), 19),
                 3,
                 {Range(16, 18), Range(10, 15), Range(13, 15)}},
        ReadCase{"OffsetAtTheEndIsEmpty", Bytes({2, 0, 6, 0, 7, 0, 'a'}), 2, {"a", ""}}),
    [](const auto& row) { return row.param.name; });

// The reading rule exactly as stated, one cyclic scan per string.
std::vector<std::uint64_t> PlainEnds(const std::vector<std::uint32_t>& offsets,
                                     std::uint64_t length) {
    const std::size_t n = offsets.size();
    // A string for which the scan finds no greater offset keeps this value and runs to the end of
    // the file.
    std::vector<std::uint64_t> ends(n, length);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t off = offsets[i];
        // The scan starts behind string i, wraps at the end of the list and stops when it is back
        // at i. With a single string j equals i at once, so the loop body is not entered.
        std::size_t j = i + 1 == n ? 0 : i + 1;
        while (j != i) {
            // For an offset below the first one the candidate is offsets[0] whatever j is, so the
            // first pass already ends the scan.
            const std::uint32_t cand = off < offsets[0] ? offsets[0] : offsets[j];
            if (cand > off) {
                ends[i] = cand;
                break;
            }
            j = j + 1 == n ? 0 : j + 1;
        }
    }
    return ends;
}

TEST(StringTableEnds, AgreeWithTheCyclicScanOnRandomLists) {
    // The fixed seed gives the same engine sequence on every run, so a round named in a failure
    // can be repeated with the same standard library.
    std::mt19937 random(20261220);
    for (int round = 0; round < 3000; ++round) {
        // Few distinct values make equal offsets and ties common.
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 40)(random);
        const std::uint32_t top = std::uniform_int_distribution<std::uint32_t>(1, 60)(random);
        std::vector<std::uint32_t> offsets(n);
        for (auto& o : offsets) o = std::uniform_int_distribution<std::uint32_t>(0, top)(random);
        // The length is drawn independently of the offsets and may be smaller than some of them.
        // An end can then lie before its start; both functions must still agree, as neither is
        // asked to validate here.
        const std::uint64_t length = std::uniform_int_distribution<std::uint64_t>(0, 70)(random);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(StringEnds(offsets, length), PlainEnds(offsets, length));
    }
}

TEST(StringTableEnds, StatedExamples) {
    EXPECT_EQ(StringEnds({10, 13, 13, 16}, 19), (std::vector<std::uint64_t>{13, 16, 16, 19}));
    EXPECT_EQ(StringEnds({12, 20, 25, 20, 30}, 35),
              (std::vector<std::uint64_t>{20, 25, 30, 30, 35}));
    // 16 is the greatest offset, so its string ends at the length, 19. 10 and 13 lie below the
    // first offset and both end at 16.
    EXPECT_EQ(StringEnds({16, 10, 13}, 19), (std::vector<std::uint64_t>{19, 16, 16}));
    EXPECT_EQ(StringEnds({7}, 9), (std::vector<std::uint64_t>{9}));
}

// 32,767 equal offsets: every string runs to the end of the file. The
// strings share the file's bytes instead of each holding a copy of them.
TEST(StringTableParse, EqualOffsetsShareOneCopyOfTheFile) {
    // 32,767 is the highest count the parser accepts. Each string here has 1,048,576 - 65,535 =
    // 983,041 bytes, so separate copies would need about 32 GB.
    constexpr std::size_t kCount = 32'767;
    constexpr std::size_t kLength = std::size_t{1} << 20;
    std::string file(kLength, 'z');
    file[0] = static_cast<char>(kCount & 0xFF);
    file[1] = static_cast<char>(kCount >> 8);
    // The last offset the format can hold, just behind the offset list.
    const std::size_t start = 0xFFFF;
    for (std::size_t i = 0; i < kCount; ++i) {
        file[2 + 2 * i] = static_cast<char>(start & 0xFF);
        file[3 + 2 * i] = static_cast<char>(start >> 8);
    }
    auto table = ParseStringTable(file, "t.tbl");
    ASSERT_TRUE(table.ok()) << table.error().reason;
    ASSERT_EQ(table->count(), static_cast<std::int32_t>(kCount));
    const std::string_view tail = std::string_view(file).substr(start);
    // EXPECT_TRUE on the comparison keeps a failure from printing two strings of nearly a
    // megabyte.
    EXPECT_TRUE((*table)[0] == tail);
    // Equal addresses and sizes prove the sharing, which equal contents would not, and they spare
    // comparing gigabytes.
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ((*table)[i].data(), (*table)[0].data()) << "string " << i;
        ASSERT_EQ((*table)[i].size(), tail.size()) << "string " << i;
    }
}

// An empty table has count 0 but shows one empty string as a placeholder. The first append takes
// its place instead of following it, and truncate(0) brings it back, so the result equals a new
// table.
TEST(StringTableEdit, AppendTruncateAndClearKeepThePlaceholderRule) {
    StringTable table;
    EXPECT_EQ(test::Strings(table), std::vector<std::string>{""});
    table.append("ab");
    table.append(B("c\0"));
    // The argument points into storage that append may have to grow or move, so the text must
    // survive that.
    table.append(table[0]);  // a view into the table itself
    EXPECT_EQ(test::Strings(table), (std::vector<std::string>{"ab", B("c\0"), "ab"}));
    table.truncate(2);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(test::Strings(table), (std::vector<std::string>{"ab", B("c\0")}));
    table.truncate(0);
    EXPECT_EQ(table, StringTable{});
    EXPECT_EQ(test::Strings(table), std::vector<std::string>{""});
}

TEST(StringTableEncode, WritesOffsetsThenStringsInOrder) {
    StringTable table;
    for (const char* s : {"ab", "", "cde"}) table.append(s);
    auto bytes = EncodeStringTable(table, "t.tbl");
    ASSERT_TRUE(bytes.ok());
    // Three strings make a header of 2 + 3 * 2 = 8 bytes. "ab" starts at 8, the empty string at
    // 10, and "cde" also at 10 because nothing was written in between.
    EXPECT_EQ(*bytes, Bytes({3, 0, 8, 0, 10, 0, 10, 0, 'a', 'b', 'c', 'd', 'e'}));

    // Read back, the empty string takes the bytes of the string behind it.
    auto back = ParseStringTable(*bytes, "t.tbl");
    ASSERT_TRUE(back.ok());
    // The second offset, 10, finds no greater one among 10 and 8, so its string runs to the file's
    // end at 13 and becomes "cde". An empty string in front of a non-empty one does not survive a
    // round trip.
    EXPECT_EQ(test::Strings(*back), (std::vector<std::string>{"ab", "cde", "cde"}));
}

TEST(StringTableEncode, EmptyTableIsTwoZeroBytes) {
    auto bytes = EncodeStringTable(StringTable{}, "t.tbl");
    ASSERT_TRUE(bytes.ok());
    // The placeholder is not written: no offset follows the zero count.
    EXPECT_EQ(*bytes, Bytes({0, 0}));
}

TEST(StringTableEncode, RoundTripsZeroBytesAndTrailingEmptyString) {
    StringTable table;
    // The empty string comes last on purpose. Its offset equals the file length, 33, which ends
    // "ab" correctly and leaves the last string empty, so this table comes back unchanged. The
    // explicit length 7 counts the bytes of the third string.
    for (const std::string& s : {B("\0"), B("Mydat.mpq\0\0"), std::string("\xFF\x80 high", 7),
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
    // The 6 is the header: two count bytes and two offsets of two bytes. The limit applies to
    // where a string starts, not to where it ends, so "y" may occupy the last addressable byte.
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

class StringTableBadFile : public test::TempDir, public ::testing::WithParamInterface<BadCase> {};

// The table is filled before the read, so a parser that cleared it or stored part of the result
// before failing would be noticed. The error must carry the path as well as the reason.
TEST_P(StringTableBadFile, FailsWithReasonAndLeavesTableAsItWas) {
    const BadCase& c = GetParam();
    StringTable table;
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

// The bytes 00 80 are the count 32,768, one above the limit. A file holding just the byte 5 counts
// as five strings whose offsets are absent. In the last case the file has 8 bytes, and offset 40
// lies behind them.
INSTANTIATE_TEST_SUITE_P(
    Files, StringTableBadFile,
    ::testing::Values(BadCase{"CountFrom32768", Bytes({0x00, 0x80, 4, 0}), "32,767"},
                      BadCase{"OffsetListCutShort", Bytes({5}), "offsets"},
                      BadCase{"OffsetBeyondTheEnd", Bytes({2, 0, 6, 0, 40, 0, 'a', 'b'}),
                              "past the end"}),
    [](const auto& row) { return row.param.name; });

class StringTableFiles : public test::TempDir {};

TEST_F(StringTableFiles, MissingFileNamesFileAndCause) {
    StringTable table;
    Status st = ReadStringTable(path("none.tbl"), table);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().path, path("none.tbl"));
    EXPECT_EQ(st.error().reason, test::MissingFileReason());
    EXPECT_EQ(table, StringTable{});
}

TEST_F(StringTableFiles, ReadStringCountOfShortFiles) {
    // Missing bytes of the count read as zero, so an empty file gives 0 and the single byte 5
    // gives 5. The third file promises 0x1234 strings without having their offsets; reading the
    // count alone does not check that.
    for (auto [bytes, count] : {std::pair{std::string(), 0}, std::pair{Bytes({5}), 5},
                                std::pair{Bytes({0x34, 0x12, 9}), 0x1234}}) {
        auto n = ReadStringCount(write("c.tbl", bytes));
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(*n, count);
    }
}

TEST_F(StringTableFiles, WriteReplacesTheFileAndLeavesNoTemporary) {
    // The old file is longer than the 6 bytes written later, so any remainder of it would show.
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
    io::FaultInjector::reset();
    EXPECT_FALSE(WriteStringTable(path("t.tbl"), table).ok());
    // The second string would start at 70,006, which no offset can hold. Zero calls to the file
    // layer show that encoding comes before opening anything.
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Any), 0u);
    EXPECT_EQ(read("t.tbl"), "old");
}

// Every call of the file layer a write makes, failed in turn: the old file
// stays whole and no temporary file is left behind.
TEST_F(StringTableFiles, EachFailedStepOfAWriteKeepsTheOldFile) {
    StringTable table;
    table.append("new");
    write("t.tbl", "old bytes");
    io::FaultInjector::reset();
    ASSERT_TRUE(WriteStringTable(path("t.tbl"), table).ok());
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    ASSERT_GE(steps, 5u);  // open, write, sync, close, rename
    const std::string written = read("t.tbl");

    for (std::uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // The previous round may have put the new file in place, so the old content is restored
        // first. The reset comes after this write, so that n counts from the first call of
        // WriteStringTable.
        write("t.tbl", "old bytes");
        io::FaultInjector::reset();
        io::FaultInjector::failAt(io::Op::Any, n, ENOSPC);
        Status st = WriteStringTable(path("t.tbl"), table);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().kind, ErrorKind::DiskFull);
        // The error names the file the caller asked for, even when the call that failed worked on
        // the temporary file.
        EXPECT_EQ(st.error().path, path("t.tbl"));
        // Only forcing the folder to the disk comes after the rename.
        const bool inPlace =
            st.error().reason.find("the new file is in place") != std::string::npos;
        EXPECT_EQ(inPlace, n == steps);
        EXPECT_EQ(read("t.tbl"), inPlace ? written : "old bytes");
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
        // The counting run and earlier rounds may have changed the table, so every round starts
        // from the saved copy.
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
