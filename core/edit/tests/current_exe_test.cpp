/*
 * Tests how an executable that may carry an archive is measured and opened. One group writes byte
 * patterns to a temporary file, runs GetExeLen over them and hands the resulting ArchiveScan to
 * FindGameArchive and FindGameArchiveBefore, which name the archive the game would open. The other
 * group runs Startup and then OpenFile on a Session and checks the CurrentExe it holds. Both use
 * io::FaultInjector, whose call counts and armed faults outlast a single call, so it is reset
 * before calls are counted. Positions given to ExeBuilder::put count from 1 and scan offsets from
 * 0: put(1025, ...) lands at offset 1024.
 */
#include "core/edit/current_exe.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::BuiltinEditorExe;
using test::BuiltinGameExe;
using test::Entry;
using test::ExeBuilder;
using test::Le32;
using test::UserDataBytes;

// The scan helper leaves its bytes on disk as a.exe, where a test can open them again, and returns
// the mapped result after comparing it with the read one. If a step fails it returns a default
// ArchiveScan, so the caller's own checks still run, on default values.
class ArchiveScanTest : public test::TempDir {
protected:
    // The scan through the mapping and, with mapping made to fail, by
    // reading: both must agree, and only the second may read.
    ArchiveScan scan(const std::string& bytes) {
        auto file = io::File::open(write("a.exe", bytes), io::Mode::Read);
        // The fatal ASSERT macros of GoogleTest need a function returning void, so this helper
        // records the failure and then leaves by hand.
        EXPECT_TRUE(file.ok());
        if (!file) return {};
        // Clears the counts, so that the zero reads expected below cover this scan alone and not
        // the work of an earlier case.
        io::FaultInjector::reset();
        auto mapped = GetExeLen(*file);
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Read), 0u);
        // The scan must take a refused mapping as a reason to read, not as an error, which is why
        // the second result has to be ok too.
        io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
        auto read = GetExeLen(*file);
        EXPECT_TRUE(mapped.ok());
        EXPECT_TRUE(read.ok());
        if (!mapped || !read) return {};
        EXPECT_EQ(mapped->exeLength, read->exeLength);
        EXPECT_EQ(mapped->hasArchive, read->hasArchive);
        EXPECT_EQ(mapped->later.has_value(), read->later.has_value());
        if (mapped->later && read->later) {
            EXPECT_EQ(mapped->later->offset, read->later->offset);
        }
        EXPECT_EQ(mapped->gameLooksAt, read->gameLooksAt);
        return *mapped;
    }
};

// exeLength is the offset of the archive or, where none is found, the length of the whole file.
// At700IsNoArchive shows the second: the builder puts 8 bytes before the body of 100, so the file
// ends at 700 + 8 + 100 = 808.
TEST_F(ArchiveScanTest, FindsTheSignatureOnlyAtMultiplesOf512) {
    constexpr std::size_t kMiB = 1 << 20;
    struct Expected {
        std::uint64_t exeLength;
        bool hasArchive;
    };
    // Several cases sit on both sides of a block or piece limit, where a split scan could miss a
    // candidate. The eight-byte signature ends in hex 20 00 00 00. A file of 517 bytes with five
    // of them at 512 lacks just the zeros and matches; one of 516 bytes also lacks the 20 and does
    // not.
    struct Case {
        const char* name;
        std::string bytes;
        Expected expected;
    } cases[] = {
        {"AtOffset1024", ExeBuilder(0).archiveAt(1024, 100).bytes(), {1024, true}},
        {"PlainArchiveAtZero", ExeBuilder(0).archiveAt(0, 600).bytes(), {0, true}},
        {"At700IsNoArchive", ExeBuilder(0).archiveAt(700, 100).bytes(), {808, false}},
        {"FirstOfTwo",
         ExeBuilder(0).archiveAt(1536, 600).archiveAt(2560, 10).bytes(),
         {1536, true}},
        {"EmptyFile", "", {0, false}},
        {"LastCandidateOfABlock",
         ExeBuilder(0).archiveAt(kMiB - 512, 600).bytes(),
         {kMiB - 512, true}},
        {"FirstCandidateOfTheNextBlock", ExeBuilder(0).archiveAt(kMiB, 1).bytes(), {kMiB, true}},
        // Long files are scanned 4 MiB at a time on several threads: the
        // lowest piece that holds the signature holds the archive.
        {"LastCandidateOfAPiece",
         ExeBuilder(0).archiveAt(4 * kMiB - 512, 1).bytes(),
         {4 * kMiB - 512, true}},
        {"FirstOfTwoPiecesApart",
         ExeBuilder(0).archiveAt(5 * kMiB, 10).archiveAt(13 * kMiB + 512, 10).bytes(),
         {5 * kMiB, true}},
        {"OnlyInTheLastPiece",
         ExeBuilder(0).archiveAt(17 * kMiB + 1024, 10).bytes(),
         {17 * kMiB + 1024, true}},
        {"NoneInManyPieces", ExeBuilder(18 * kMiB + 7).bytes(), {18 * kMiB + 7, false}},
        // The last three bytes of the signature are zero, so a file ending
        // inside it still matches: bytes past the end read as zero.
        {"SignatureCutByTheEnd", ExeBuilder(0).put(513, "MPQ\x1A ").bytes(), {512, true}},
        {"SignatureCutTooEarly", ExeBuilder(0).put(513, "MPQ\x1A").bytes(), {516, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveScan s = scan(c.bytes);
        EXPECT_EQ(s.exeLength, c.expected.exeLength);
        EXPECT_EQ(s.hasArchive, c.expected.hasArchive);
    }
}

// A user-data block moves the start of the archive forward to itself if it lies on a multiple of
// 512 and its offset, counted from the block, lands on the archive. InFront: 1024 + 512 = 1536, so
// the exe ends at 1024. PointsElsewhere: 1024 + 1024 = 2048, so the block is ignored.
TEST_F(ArchiveScanTest, AUserDataHeaderInFrontThatPointsToTheArchiveStartsIt) {
    constexpr std::size_t kMiB = 1 << 20;
    // NotAtAMultipleOf512 has the right sum, 700 + 836 = 1536, but fails on its own position. In
    // NearestPointsElsewhere the block at 512 does point to 1536, yet the one at 1024, nearer to
    // the archive, points to 2048 and settles the matter. InAnEarlierPiece crosses the 4 MiB
    // limit: 4 MiB - 512 plus 1 MiB + 512 is 5 MiB.
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t exeLength;
    } cases[] = {
        {"InFront", ExeBuilder(0).put(1025, UserDataBytes(512, 200)).archiveAt(1536, 9).bytes(),
         1024},
        {"AtZero", ExeBuilder(0).put(1, UserDataBytes(1024, 200)).archiveAt(1024, 9).bytes(), 0},
        {"PointsElsewhere",
         ExeBuilder(0).put(1025, UserDataBytes(1024, 200)).archiveAt(1536, 9).bytes(), 1536},
        {"NotAtAMultipleOf512",
         ExeBuilder(0).put(701, UserDataBytes(836, 200)).archiveAt(1536, 9).bytes(), 1536},
        {"NearestPointsElsewhere",
         ExeBuilder(0)
             .put(513, UserDataBytes(1024, 200))
             .put(1025, UserDataBytes(1024, 200))
             .archiveAt(1536, 9)
             .bytes(),
         1536},
        // Long files are scanned in pieces of 4 MiB: the header may lie in
        // an earlier piece than the archive.
        {"InAnEarlierPiece",
         ExeBuilder(0)
             .put(4 * kMiB - 511, UserDataBytes(static_cast<std::uint32_t>(kMiB + 512), 200))
             .archiveAt(5 * kMiB, 9)
             .bytes(),
         4 * kMiB - 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveScan s = scan(c.bytes);
        EXPECT_TRUE(s.hasArchive);
        EXPECT_EQ(s.exeLength, c.exeLength);
    }
}

// The later header is reported where the scan finds no archive; an archive found, even pieces
// further on, leaves it empty. Of two headers the lower offset counts, 5 MiB before 9 MiB,
// although they lie in different pieces. The first eight bytes, signature and size, are enough, as
// CutShortAtTheEnd shows.
TEST_F(ArchiveScanTest, NotesTheFirstLaterFormatHeaderOnTheWay) {
    // Bytes 4 to 7 hold the size, hex D0, and bytes 12 and 13 the format, 3, both with the low
    // byte first. The size other than 32 keeps the header from matching the signature the scan
    // looks for.
    const std::string later = B("MPQ\x1A\xD0\0\0\0\0\x10\0\0\x03\0");  // header size 208
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> laterAt;
    } cases[] = {
        {"NoArchive", ExeBuilder(4096).put(1025, later).put(2049, later).bytes(), 1024},
        {"CutShortAtTheEnd", ExeBuilder(1024).bytes() + later.substr(0, 8), 1024},
        {"NotAtAMultipleOf512", ExeBuilder(4096).put(701, later).bytes(), std::nullopt},
        {"ArchiveFound", ExeBuilder(0).put(513, later).archiveAt(1536, 9).bytes(), std::nullopt},
        {"FirstOfTwoPieces",
         ExeBuilder(10 << 20).put((9 << 20) + 1, later).put((5 << 20) + 1, later).bytes(), 5 << 20},
        {"ArchiveInALaterPiece",
         ExeBuilder(0).put((1 << 20) + 1, later).archiveAt(9 << 20, 9).bytes(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveScan s = scan(c.bytes);
        // Fatal, because the lines below dereference s.later and need it to be present whenever
        // laterAt is.
        ASSERT_EQ(s.later.has_value(), c.laterAt.has_value());
        if (c.laterAt) {
            EXPECT_EQ(s.later->offset, *c.laterAt);
            EXPECT_EQ(s.later->headerSize, 208u);
        }
    }
}

// An archive header of headerSize bytes and format version format.
std::string Header(std::uint32_t headerSize, std::uint16_t format) {
    // headerSize is merely declared: Header(44, 1) yields 16 bytes, not 44. Just the low byte of
    // format is stored, followed by a zero, so the value has to stay below 256.
    return B("MPQ\x1A") + Le32(headerSize) + Le32(4096) +
           std::string(1, static_cast<char>(format)) + B("\0\x03\0");
}

// The game's search is wider than the scan's. It also accepts headers larger than 32 bytes and
// follows a user-data block to an offset that is no multiple of 512, as in 4096 + 100 = 4196. It
// can therefore settle on a header in front of the scan's archive, or on one where the scan has
// none.
TEST_F(ArchiveScanTest, FindsTheArchiveTheGameOpensFirst) {
    const std::string v2 = Header(44, 1);
    // A block that leads to a header is recorded in userData: 4096 + 512 = 4608 gives offset 4608
    // with userData 4096. A block that fails is passed over and the search goes on. In
    // UserDataPointingAtNoHeader nothing lies at 4608, so the header at 5632 is found with
    // userData empty. In UserDataToTheArchive the game reaches the scan's own archive through a
    // block, so another stays false.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<GameArchive> game;  // what the game opens
        bool another;                     // and it is not the scan's archive
    } cases[] = {
        {"ArchiveAlone", ExeBuilder(0).archiveAt(8192, 9).bytes(), GameArchive{8192, {}, 32, 0},
         false},
        {"NoHeaderAtAll", ExeBuilder(9000).bytes(), std::nullopt, false},
        {"LaterFormatBeforeTheArchive", ExeBuilder(0).put(4097, v2).archiveAt(8192, 9).bytes(),
         GameArchive{4096, {}, 44, 1}, true},
        {"LaterFormatWithoutArchive", ExeBuilder(6000).put(4097, v2).bytes(),
         GameArchive{4096, {}, 44, 1}, true},
        {"UserDataToALaterHeader",
         ExeBuilder(0).put(4097, UserDataBytes(512)).put(4609, v2).archiveAt(8192, 9).bytes(),
         GameArchive{4608, 4096, 44, 1}, true},
        {"UserDataToTheArchive",
         ExeBuilder(0).put(4097, UserDataBytes(4096)).archiveAt(8192, 100).bytes(),
         GameArchive{8192, 4096, 32, 0}, false},
        // The core finds no archive off the grid of 512; the game finds it
        // through the user-data block.
        {"UserDataToAHeaderOffTheGrid",
         ExeBuilder(6000).put(4097, UserDataBytes(100)).put(4197, Header(32, 0)).bytes(),
         GameArchive{4196, 4096, 32, 0}, true},
        {"UserDataWhoseSizesDoNotHold",
         ExeBuilder(0).put(4097, UserDataBytes(512, 600)).put(4609, v2).archiveAt(8192, 9).bytes(),
         GameArchive{4608, {}, 44, 1}, true},
        {"UserDataPointingPastTheEnd",
         ExeBuilder(0).put(4097, UserDataBytes(1 << 20)).archiveAt(8192, 9).bytes(),
         GameArchive{8192, {}, 32, 0}, false},
        {"UserDataPointingAtNoHeader",
         ExeBuilder(0).put(4097, UserDataBytes(512)).put(5633, v2).archiveAt(8192, 9).bytes(),
         GameArchive{5632, {}, 44, 1}, true},
        {"HeaderSmallerThan32IsPassedOver",
         ExeBuilder(0).put(4097, Header(16, 1)).archiveAt(8192, 9).bytes(),
         GameArchive{8192, {}, 32, 0}, false},
        {"InAnEarlierPieceThanTheArchive",
         ExeBuilder(0).put((1 << 20) + 1, v2).archiveAt(9 << 20, 9).bytes(),
         GameArchive{1 << 20, {}, 44, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveScan s = scan(c.bytes);
        // The helper wrote the case's bytes under this name, and its own handle was local to it.
        auto file = io::File::open(path("a.exe"), io::Mode::Read);
        ASSERT_TRUE(file);
        // The builder's archives have no format version of their own: the
        // bytes there are its body's.
        const auto same = [&](const std::optional<GameArchive>& found) {
            // Two empty results agree, and one empty result is a mismatch. The comparison below
            // dereferences both sides, so it must not be reached with either of them empty.
            if (!found || !c.game) return found.has_value() == c.game.has_value();
            return found->offset == c.game->offset && found->userData == c.game->userData &&
                   found->headerSize == c.game->headerSize &&
                   (found->headerSize == kArchiveHeaderSize || found->format == c.game->format);
        };
        auto game = FindGameArchive(*file, s);
        ASSERT_TRUE(game) << game.error().describe();
        EXPECT_TRUE(same(*game)) << (*game ? GameArchiveText(**game) : "none");
        // Gives the game's archive just where it differs from the scan's. An empty result
        // therefore stands both for no header at all and for the same archive.
        auto before = FindGameArchiveBefore(*file, s);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->has_value(), c.another);
        if (c.another) {
            EXPECT_TRUE(same(*before));
        }
    }
}

// The limit is exclusive and applies to the offset where a header starts: one at line - 512 is
// found, one at line is not, nor is the archive at line + 512. GetExeLen has no such limit and
// must find that archive in both cases.
TEST_F(ArchiveScanTest, TheGameLooksOnlyThroughTheFirst128MiB) {
    const std::uint64_t line = kGameSearchEnd;
    struct Case {
        const char* name;
        std::uint64_t laterAt, archiveAt;
        std::optional<std::uint64_t> game;
    } cases[] = {
        {"LaterHeaderJustInside", line - 512, line + 512, line - 512},
        {"LaterHeaderOnTheLine", line, line + 512, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes before the headers are a hole: the file takes little room.
        {
            // The inner scope closes the stream, so the two bytes are on disk before resize_file
            // sets the length at which the next stream appends.
            std::ofstream out(path("far.exe"), std::ios::binary | std::ios::trunc);
            out << "MZ";
        }
        std::filesystem::resize_file(path("far.exe"), c.laterAt);
        {
            std::ofstream out(path("far.exe"), std::ios::binary | std::ios::app);
            std::string tail = Header(44, 1);
            // Fills the gap after the 16-byte header, up to 1024 bytes in the first case and 512
            // in the second, so that the archive appended next starts exactly at archiveAt.
            tail.resize(c.archiveAt - c.laterAt, '\x90');
            out << tail << ExeBuilder(0).archiveAt(0, 9).bytes();
        }
        auto file = io::File::open(path("far.exe"), io::Mode::Read);
        ASSERT_TRUE(file);
        auto s = GetExeLen(*file);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->exeLength, c.archiveAt);
        auto game = FindGameArchive(*file, *s);
        ASSERT_TRUE(game);
        EXPECT_EQ(*game ? std::optional<std::uint64_t>((*game)->offset) : std::nullopt, c.game);
    }
}

TEST_F(ArchiveScanTest, ReadsInLargeBlocksWhereTheFileCannotBeMapped) {
    const std::string bytes = ExeBuilder(8 << 20).bytes();
    auto file = io::File::open(write("a.exe", bytes), io::Mode::Read);
    ASSERT_TRUE(file.ok());
    io::FaultInjector::reset();
    io::FaultInjector::failAt(io::Op::Map, 1, ENOMEM);
    auto s = GetExeLen(*file);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->exeLength, bytes.size());
    // Blocks of 64 KiB, not one read per candidate (16,384 of them).
    EXPECT_GE(io::FaultInjector::calls(io::Op::Read), 1u);
    // 8 MiB in blocks of 64 KiB makes 128 reads; one more is allowed, so the limit is 129.
    EXPECT_LE(io::FaultInjector::calls(io::Op::Read), (8u << 20) / (64u << 10) + 1);
}

TEST_F(ArchiveScanTest, AFileShortenedDuringTheScanFailsTheScan) {
    // The archive lies past the point where another program cuts the file;
    // in the long file the threads that scan the later pieces find their
    // pages gone.
    constexpr std::size_t kMiB = 1 << 20;
    // OnePiece stays below 4 MiB, while the 29 MiB of ManyPieces reach into an eighth piece. Its
    // cut leaves the first piece whole and ends in the second. The extra 100 bytes put the new end
    // inside a page.
    struct Case {
        const char* name;
        std::size_t archiveAt, cutTo;
    } cases[] = {{"OnePiece", 3 * kMiB, kMiB + 100}, {"ManyPieces", 29 * kMiB, 5 * kMiB + 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("a.exe", ExeBuilder(0).archiveAt(c.archiveAt, 600).bytes());
        auto file = io::File::open(path, io::Mode::Read);
        ASSERT_TRUE(file.ok());
        // Mapped before the cut and handed to GetExeLen ready-made, so that it still spans the old
        // length. On POSIX systems touching a mapped page wholly past the end of the file raises
        // SIGBUS; the scan has to come back with an error naming the file instead of a length.
        auto map = io::Mapping::map(*file);
        ASSERT_TRUE(map.ok());
        auto other = io::File::open(path, io::Mode::ReadWrite);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(other->resize(c.cutTo).ok());
        auto s = GetExeLen(*file, *map);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().path, path);
        EXPECT_NE(s.error().reason.find("shortened"), std::string::npos) << s.error().reason;
        // Opened anew, the shorter file scans as it now is.
        auto again = io::File::open(path, io::Mode::Read);
        ASSERT_TRUE(again.ok());
        auto fresh = GetExeLen(*again);
        ASSERT_TRUE(fresh.ok());
        EXPECT_EQ(fresh->exeLength, c.cutTo);
        EXPECT_FALSE(fresh->hasArchive);
    }
}

TEST_F(ArchiveScanTest, OffsetsBeyond4GiBAreExact) {
    // A sparse file: the signature sits past 4 GiB, the holes read as zeros.
    const std::uint64_t at = (std::uint64_t{4} << 30) + std::uint64_t{512} * 3;
    const std::string path =
        sparse("big.exe", at + 104, {{at, B("MPQ\x1A\x20\0\0\0")}, {at + 100, "tail"}});
    auto file = io::File::open(path, io::Mode::Read);
    ASSERT_TRUE(file.ok());
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "read");
        io::FaultInjector::reset();
        if (!mapped) io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
        auto s = GetExeLen(*file);
        ASSERT_TRUE(s.ok());
        EXPECT_TRUE(s->hasArchive);
        EXPECT_EQ(s->exeLength, at);
    }
}

// Fixture for opening files through a Session. Startup is given the app folder and takes
// ExeData.tbl from it, so a test that wants table entries calls writeTable before start.
class OpenTest : public test::TempDir {
protected:
    void SetUp() override {
        test::TempDir::SetUp();
        std::filesystem::create_directories(dir_ / "app");
    }
    // The empty default means there is no file to open. The table and open members of the report
    // tell of trouble: both are empty after a start that went well.
    StartupReport start(const std::string& argument = "") {
        return Startup(session, path("app"), argument);
    }
    // Joins the strings of the entries end to end. The order of the entries sets the index,
    // counted from 0, that comes back as VersionIndex and in the skipped list.
    void writeTable(const std::vector<std::vector<std::string>>& entries) {
        std::vector<std::string> strings;
        for (const auto& e : entries) strings.insert(strings.end(), e.begin(), e.end());
        write("app/ExeData.tbl", test::TableBytes(strings));
    }
    // A hidden box is given as "-" whatever text it holds, which tells it apart from a visible box
    // whose text is empty.
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : session.exe.view.boxes) texts.push_back(b.visible ? b.text : "-");
        return texts;
    }
    // GoogleTest makes a new fixture object for each test, so this starts fresh there, while the
    // opens within one test build on each other.
    Session session;
};

// A missing table is no error, so the report stays empty. VersionIndex is -1 as long as no table
// entry applies, and AppDir gains a closing slash.
TEST_F(OpenTest, BeforeTheFirstOpenNothingIsShown) {
    auto report = start();
    EXPECT_FALSE(report.table);
    EXPECT_FALSE(report.open);
    EXPECT_EQ(session.AppDir, path("app/"));
    EXPECT_EQ(session.table.count(), 0);
    const CurrentExe& exe = session.exe;
    EXPECT_EQ(exe.file, "");
    EXPECT_EQ(exe.VersionIndex, -1);
    EXPECT_EQ(exe.view.versionCaption, "");
    EXPECT_FALSE(exe.view.runEnabled);
    EXPECT_FALSE(exe.view.archiveVisible);
    EXPECT_FALSE(exe.view.editNamesVisible);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"-", "-", "-", "-", "-"}));
}

TEST_F(OpenTest, StartupOpensTheArgumentWhenItExists) {
    const std::string exe = write("StarCraft.exe", BuiltinGameExe(1));
    start(exe);
    EXPECT_EQ(session.exe.file, exe);
    EXPECT_EQ(session.exe.view.versionCaption, "Starcraft (BW) v1.05");

    // A separate session, so that the empty file name cannot be confused with what the open above
    // left. A path that does not exist is passed over without an error in the report.
    Session other;
    auto report = Startup(other, path("app"), path("no such.exe"));
    EXPECT_FALSE(report.open);
    EXPECT_EQ(other.exe.file, "");
}

TEST_F(OpenTest, UnreadableTableWarnsAndLeavesBuiltinsOnly) {
    write("app/ExeData.tbl", test::Bytes({5}));
    auto report = start();
    // The start goes on with an empty table, just as when the file is missing; this error, with
    // the path of the table, makes the difference.
    ASSERT_TRUE(report.table.has_value());
    EXPECT_EQ(report.table->path, path("app/ExeData.tbl"));
    EXPECT_TRUE(session.tableUnreadable);
    EXPECT_EQ(session.table, StringTable{});
}

// An entry that would damage the files it names is reported at the start and
// left unused; it stays in the table, so that a version added later keeps it.
TEST_F(OpenTest, AnEntryThatWouldDamageFilesIsReportedAndUnused) {
    const auto none = B("\0");
    const auto sound = test::Entry("Starcraft v1", {"10", "100", "120", none, "140", "160"});
    // The first slot places the word that identifies the file, nine characters at 10 to 18; the
    // second places a text field. A field at 12 begins inside the word, so writing it would
    // destroy the mark by which the file is recognised. In the other entry the field at 100 keeps
    // clear of it.
    const auto overWord = test::Entry("Starcraft v2", {"10", "12", "120", none, "140", "160"});
    writeTable({sound, overWord});
    // Both entries look for the word at 10, where this file has it, so the open also shows that
    // the sound entry is still used beside the rejected one.
    const std::string exe = write("g.exe", ExeBuilder(3000).put(10, "Starcraft").bytes());
    const auto report = start(exe);
    EXPECT_FALSE(report.table);
    EXPECT_FALSE(report.open);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].index, 1);
    EXPECT_EQ(report.skipped[0].label, "Starcraft v2");
    EXPECT_NE(report.skipped[0].reason.find("overlaps the word \"Starcraft\""), std::string::npos)
        << report.skipped[0].reason;
    EXPECT_EQ(EntryCount(session.table), 2);
    EXPECT_EQ(session.exe.VersionIndex, 0);
    EXPECT_EQ(session.exe.view.versionCaption, "Starcraft v1");

    writeTable({sound});
    Session other;
    EXPECT_TRUE(Startup(other, path("app"), "").skipped.empty());
}

TEST_F(OpenTest, ShowsTheFieldsOfEachKind) {
    ExeBuilder tableGame(3000);
    tableGame.put(10, "Starcraft")
        .field(100, 16, "m1")
        .field(200, 16, "m2")
        .field(300, 16, "ins")
        .field(400, 16, "ed")
        .field(500, 16, "never read");
    ExeBuilder tableEditor(3000);
    // The 24 characters fill the field to its last byte, so a read that stopped at 16 or gave up a
    // byte for a terminator would show a different text.
    tableEditor.put(20, "StarEdit").field(100, 16, "e1").field(300, 24, "scenario_name_24_bytes__");
    // After the word's position the slots feed the boxes, except the fourth slot. In the game
    // entry 100, 200, 300 and 400 fill boxes 0, 1, 3 and 4, while 500 is not shown and box 2 stays
    // hidden.
    writeTable({Entry("Starcraft v1.16", {"10", "100", "200", "500", "300", "400"}),
                Entry("StarEdit v2", {"20", "100", "0", B("\0"), "300", B("\0")})});
    start();
    // width4 is the width of the fourth box, 16 for a game and 24 for an editor. index is -1 for a
    // built-in version and the place of the entry for one from the table.
    struct Case {
        const char* name;
        std::string bytes;
        std::string caption;
        std::vector<std::string> texts;
        std::string label4;
        int width4;
        std::int16_t index;
    } cases[] = {
        {"GameBW",
         BuiltinGameExe(0),
         "Starcraft (BW) v1.04",
         {"\\patch_rt.mpq", "\\Broodat.mpq", "\\Stardat.mpq", "\\Install.exe", "StarEdit.exe"},
         "Install.exe",
         16,
         -1},
        {"EditorBW",
         BuiltinEditorExe(1),
         "StarEdit (BW) v1.05",
         {"\\patch_rt.mpq", "\\Broodat.mpq", "\\Stardat.mpq", "staredit\\scenario.chk", "-"},
         "CHK file",
         24,
         -1},
        {"TableGame",
         tableGame.bytes(),
         "Starcraft v1.16",
         {"m1", "m2", "-", "ins", "ed"},
         "Install.exe",
         16,
         0},
        // Slot "0": the field is shown, empty, with no position.
        {"TableEditorWithUnknownField",
         tableEditor.bytes(),
         "StarEdit v2",
         {"e1", "", "-", "scenario_name_24_bytes__", "-"},
         "CHK file",
         24,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one session, so a caption, label or width left from the case before
        // would show as a mismatch. Going from EditorBW to TableGame, for example, has to bring
        // the fifth box back and the width from 24 down to 16.
        ASSERT_TRUE(OpenFile(session, write("x.exe", c.bytes)).ok());
        const FieldView& v = session.exe.view;
        EXPECT_EQ(v.versionCaption, c.caption);
        EXPECT_EQ(shownTexts(), c.texts);
        EXPECT_EQ(v.boxes[3].label, c.label4);
        EXPECT_EQ(v.boxes[3].width, c.width4);
        EXPECT_EQ(session.exe.VersionIndex, c.index);
        EXPECT_TRUE(v.editNamesVisible);
        EXPECT_TRUE(v.runEnabled);
        EXPECT_TRUE(v.archiveVisible);
    }
    // Looks at what the last case left behind, so TableEditorWithUnknownField has to stay at the
    // end of the list.
    EXPECT_EQ(session.exe.view.boxes[1].pos, 0);
}

TEST_F(OpenTest, UnrecognisedFileStillOffersArchiveAndRun) {
    start();
    // A known file comes first so that the boxes have text to keep; the second open then hides
    // them without erasing it.
    ASSERT_TRUE(OpenFile(session, write("x.exe", BuiltinGameExe(0))).ok());
    ASSERT_TRUE(OpenFile(session, write("y.exe", ExeBuilder(0).archiveAt(1024, 10).bytes())).ok());
    const CurrentExe& exe = session.exe;
    EXPECT_EQ(exe.view.versionCaption, "unknown exe file");
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"-", "-", "-", "-", "-"}));
    EXPECT_EQ(exe.view.boxes[0].text, "\\patch_rt.mpq");  // a hidden box keeps its text
    EXPECT_FALSE(exe.view.editNamesVisible);
    EXPECT_FALSE(exe.kind.has_value());
    EXPECT_EQ(exe.ExeLength, 1024u);
    EXPECT_TRUE(exe.HasArchive);
    EXPECT_TRUE(exe.view.runEnabled);
}

TEST_F(OpenTest, OpenResetsFoundNamesStartupOpenFindsThemReset) {
    start();
    session.exe.FoundNames = {"a", "b"};
    session.exe.FoundOffsets = {5, 9};
    ASSERT_TRUE(OpenFile(session, write("x.exe", BuiltinGameExe(0))).ok());
    // The reset state is one empty name with one offset of 0, not two empty lists, so names and
    // offsets still pair up.
    EXPECT_EQ(session.exe.FoundNames, std::vector<std::string>{""});
    EXPECT_EQ(session.exe.FoundOffsets, std::vector<FilePos>{0});
}

// Each call of the file layer an open makes, failed in turn: the previous
// file stays current with all of its state.
TEST_F(OpenTest, AFailedOpenKeepsThePreviousFileWhole) {
    start();
    const std::string first = write("first.exe", ExeBuilder(2048).archiveAt(1536, 9).bytes());
    const std::string second = write("second.exe", BuiltinGameExe(1));
    ASSERT_TRUE(OpenFile(session, first).ok());
    // Values unlike the reset state, set before the copy is taken, so that a failed open that had
    // already cleared them would show in the comparison.
    session.exe.FoundNames = {"kept"};
    session.exe.FoundOffsets = {7};
    const CurrentExe before = session.exe;

    io::FaultInjector::reset();
    // A trial open on a copy counts the calls a successful open makes, while session keeps the
    // first file.
    Session probe = session;
    ASSERT_TRUE(OpenFile(probe, second).ok());
    ASSERT_GE(io::FaultInjector::calls(io::Op::Any), 3u);
    // Every call of the file layer in turn fails the open, except the
    // mapping: where it fails, the scan reads instead.
    const io::Op kinds[] = {io::Op::Open, io::Op::Read,   io::Op::Write,  io::Op::Resize,
                            io::Op::Sync, io::Op::Rename, io::Op::Remove, io::Op::Close};
    std::vector<std::pair<io::Op, std::uint64_t>> failing;
    // Must run before the next reset, which would wipe the trial's counts. If the trial had made
    // one open, two reads and one close, the list would hold four pairs, the reads as numbers 1
    // and 2.
    for (io::Op op : kinds)
        for (std::uint64_t n = 1; n <= io::FaultInjector::calls(op); ++n)
            failing.emplace_back(op, n);
    // With an empty list the loop below would pass without testing a single failure.
    ASSERT_GE(failing.size(), 3u);
    for (const auto& [op, n] : failing) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of kind " +
                     std::to_string(static_cast<int>(op)));
        // Without this, calls counted in the round before would shift which call is the nth.
        io::FaultInjector::reset();
        io::FaultInjector::failAt(op, n, EIO);
        ASSERT_FALSE(OpenFile(session, second).ok());
        EXPECT_EQ(session.exe, before);
    }
    // Also drops the fault of the last round. A refused mapping is the one failure an open gets
    // past, so here the second file does replace the first; it holds no archive, so ExeLength is
    // its full size.
    io::FaultInjector::reset();
    io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
    ASSERT_TRUE(OpenFile(session, second).ok());
    EXPECT_EQ(session.exe.file, second);
    EXPECT_EQ(session.exe.ExeLength, BuiltinGameExe(1).size());
}

}  // namespace
}  // namespace corvatel
