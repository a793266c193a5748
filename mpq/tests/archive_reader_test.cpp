/*
 * Tests the archive reader on real archives, with smpq's listing and direct StormLib calls as the
 * measure. The fixture makes one small archive; most tests put its bytes, whole or altered, behind
 * a built executable, read it at its start and compare names and sizes with what smpq lists.
 * Others place the archive where the library's own search fails, or make file operations fail
 * through the fault injector. The injector's state is shared by the whole process, so it is reset
 * around each use.
 */
#include "mpq/archive_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <StormLib.h>
#include <gtest/gtest.h>

#include "core/edit/current_exe.h"
#include "core/tests/fixtures.h"
#include "mpq/tests/smpq.h"

namespace corvatel::mpq {
namespace {

using corvatel::test::ExeBuilder;
using corvatel::test::Le32;
using corvatel::test::Listed;
using corvatel::test::RandomBytes;
using corvatel::test::UserDataBytes;

// The files as smpq -l shows them: sizes and names, with the folder
// separator that archives store ('\\') shown as '/'.
std::vector<Listed> Names(const ArchiveReport& report) {
    std::vector<Listed> names;
    // Callers assert that files is set before they come here; a report without a list has nothing
    // to go through.
    for (const auto& f : *report.files) {
        std::string name = f.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        names.push_back({f.size, name});
    }
    return names;
}

// Fills up to the next multiple of 512, where the library looks for headers, so that whatever is
// appended next starts on that grid. 700 bytes become 1024; 512 stay 512.
std::string PadTo512(std::string bytes) {
    bytes.resize((bytes.size() + 511) / 512 * 512, '\x90');
    return bytes;
}

// bytes with the little-endian number value, of width bytes, put at offset.
std::string Patched(std::string bytes, std::size_t offset, std::uint64_t value, int width) {
    // Byte i takes bits 8i to 8i + 7, so 23 in two bytes is written as 17 00 in hexadecimal. The
    // string does not grow: offset + width must lie within it.
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The header fields of the recognised format, by their offsets.
constexpr std::size_t kSectorShiftAt = 14;
constexpr std::size_t kBlockPosAt = 20;
// Both counts are in entries, not bytes. An entry of either table takes 16 bytes, so a count of 8
// stands for a table of 128.
constexpr std::size_t kHashCountAt = 24;
constexpr std::size_t kBlockCountAt = 28;

// Gives each test its own temporary folder with three source files and maps.mpq made from them;
// archive is the path of that file. The random file contents come from fixed seeds, so they do not
// change from run to run.
class ArchiveReader : public corvatel::test::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so a missing smpq shows up
        // once with this message and not as a string of wrong listings.
        ASSERT_TRUE(corvatel::test::HaveSmpq())
            << "smpq is not installed (scripts/setup.sh installs it)";
        smpq = std::make_unique<corvatel::test::Smpq>(dir_);
        write("readme.txt", "the files of a map\n");
        write("units.dat", RandomBytes(70'000, 1));
        std::filesystem::create_directory(path("sound"));
        write("sound/a b.wav", RandomBytes(9'000, 2));
        archive = smpq->make("maps.mpq", {"readme.txt", "units.dat", "sound/a b.wav"});
        ASSERT_FALSE(archive.empty());
    }

    // Where the core finds the archive of file.
    std::uint64_t coreStart(const std::string& file) {
        auto f = io::File::open(file, io::Mode::Read);
        EXPECT_TRUE(f);
        auto scan = GetExeLen(*f);
        EXPECT_TRUE(scan && scan->hasArchive);
        // The archive is appended directly behind the executable, so the executable's length is
        // the offset at which the archive starts.
        return scan ? scan->exeLength : 0;
    }

    // gtest's ASSERT macros need a function that returns void, so a failed read is recorded with
    // EXPECT and an empty report returned. Its files is none, which stops the callers that assert
    // on files.
    ArchiveReport readAt(const std::string& file, std::uint64_t start) {
        auto report = ReadArchive(file, start);
        EXPECT_TRUE(report) << report.error().describe();
        return report ? *report : ArchiveReport{};
    }

    // far.exe: the archive at kFarStart, beyond the library's search, with
    // 64 MiB after it; the executable's bytes and the tail are holes.
    static constexpr std::uint64_t kFarStart = (std::uint64_t{128} << 20) + 4096;
    void writeFarExe() {
        {
            // The inner block closes the stream, and with that writes out its buffer, before the
            // file is resized.
            std::ofstream out(path("far.exe"), std::ios::binary);
            out << "MZ";
        }
        std::filesystem::resize_file(path("far.exe"), kFarStart);
        {
            // Append mode writes at the end of the file, which the resize has just put at
            // 134,217,728 + 4,096 = 134,221,824.
            std::ofstream out(path("far.exe"), std::ios::binary | std::ios::app);
            out << read("maps.mpq");
        }
        // The tail makes the distance from the archive's start to the end of the file far larger
        // than the size its header declares, so a copy of everything up to the end would be
        // noticed.
        std::filesystem::resize_file(path("far.exe"),
                                     kFarStart + read("maps.mpq").size() + (64u << 20));
    }

    std::unique_ptr<corvatel::test::Smpq> smpq;
    std::string archive;
};

// Covers each way of storing files twice, as a bare archive and behind an executable, and compares
// the list with smpq's for both the archive and the whole file.
TEST_F(ArchiveReader, ListsWhatSmpqListsWithTheHeaderFields) {
    write("big.bin", RandomBytes(200'000, 3));
    struct Case {
        const char* name;
        std::string options;
        bool compressed, encrypted;
    } cases[] = {
        {"Compressed", "", true, false},
        {"Stored", "-C none", false, false},
        {"Encrypted", "-E", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mpq = smpq->make(std::string(c.name) + ".mpq",
                                           {"readme.txt", "big.bin", "sound/a b.wav"}, c.options);
        ASSERT_FALSE(mpq.empty());
        const std::string bytes = read(std::string(c.name) + ".mpq");
        // At 0 the reader opens the archive with the library's header search turned off. 65536 is
        // a multiple of 512 well below 128 MiB, so there the library can find the archive by
        // searching.
        for (std::size_t head : {std::size_t{0}, std::size_t{65536}}) {
            SCOPED_TRACE(head);
            const std::string exe = write("game.exe", ExeBuilder(head).bytes() + bytes);
            ArchiveReport r = readAt(exe, coreStart(exe));
            EXPECT_EQ(r.start, head);
            EXPECT_EQ(r.length, bytes.size());
            EXPECT_EQ(r.header.headerSize, 32u);
            EXPECT_EQ(r.header.format, 0);
            EXPECT_EQ(r.header.declaredSize, bytes.size());
            EXPECT_TRUE(r.complete);
            ASSERT_TRUE(r.files) << r.failure;
            EXPECT_EQ(Names(r), smpq->list(mpq));
            EXPECT_EQ(Names(r), smpq->list(exe));
            for (const auto& f : *r.files) {
                SCOPED_TRACE(f.name);
                EXPECT_EQ(f.compressed, c.compressed);
                EXPECT_EQ(f.encrypted, c.encrypted);
                // A file stored without compression takes exactly its own size in the archive.
                if (!c.compressed) {
                    EXPECT_EQ(f.compressedSize, f.size);
                } else if (f.name == "readme.txt") {
                    // Only the text file is held to this: the other two are random bytes, which a
                    // compressor cannot be relied on to change in size.
                    EXPECT_NE(f.compressedSize, f.size);
                }
            }
        }
    }
}

// The reader must notice that the library opened a different archive, and then give it a copy of
// the right one.
TEST_F(ArchiveReader, ReadsTheCoresArchiveWhereTheLibraryWouldTakeAnother) {
    // An archive of a later format, which the core passes over and the
    // library opens when left to search by itself.
    write("other.txt", "another archive's file\n");
    ASSERT_FALSE(smpq->make("later.mpq", {"other.txt"}, "-M 4").empty());
    const std::string later = read("later.mpq");
    ASSERT_EQ(later.substr(0, 4), "MPQ\x1A");
    // 0x20 here would mean the 32-byte header of the format the core recognises. The core would
    // then take this archive itself and the cases below would prove nothing.
    ASSERT_NE(later[4], '\x20');
    const std::string head = ExeBuilder(4096).bytes();
    struct Case {
        const char* name;
        std::string before;  // placed at 4096, ahead of the core's archive
    } cases[] = {
        {"LaterFormatHeader", PadTo512(later)},
        {"UserDataHeader", PadTo512(UserDataBytes(512)) + PadTo512(later)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", head + c.before + read("maps.mpq"));
        const std::uint64_t start = coreStart(exe);
        // The head is 4096 bytes and the block before the archive is padded to a multiple of 512,
        // so the core's archive starts on the grid too.
        ASSERT_EQ(start, head.size() + c.before.size());
        // Checks the premise: if the library alone already listed the core's archive, the
        // comparison below would pass without the reader doing anything about it.
        EXPECT_NE(smpq->list(exe), smpq->list(archive))
            << "the library alone finds the same archive";
        // The library's search stops at an earlier header, whose offset is not the report's
        // headerAt. The reader closes that archive and opens a temporary copy that begins at
        // start.
        ArchiveReport r = readAt(exe, start);
        ASSERT_TRUE(r.files) << r.failure;
        EXPECT_EQ(Names(r), smpq->list(archive));
    }
}

// Where the library, left to search the file by itself, finds the archive
// header it opens; none when it opens nothing.
std::optional<std::uint64_t> LibraryOpensAt(const std::string& file) {
    HANDLE mpq = nullptr;
    // Without the flag that turns the header search off, the library picks the archive by its own
    // rules, which is what the test below compares with.
    if (!SFileOpenArchive(file.c_str(), 0, MPQ_OPEN_READ_ONLY, &mpq)) return std::nullopt;
    ULONGLONG at = 0;
    const bool told = SFileGetFileInfo(mpq, SFileMpqHeaderOffset, &at, sizeof at, nullptr);
    // Closes the archive before looking at told, so that the handle is released on both ways out.
    SFileCloseArchive(mpq);
    if (!told) return std::nullopt;
    return at;
}

// Holds the core's prediction of which header the game opens against the library itself, for mixes
// of formats, user-data blocks and headers that do not hold.
TEST_F(ArchiveReader, TheGameArchiveIsTheOneTheLibraryOpens) {
    write("other.txt", "another archive's file\n");
    ASSERT_FALSE(smpq->make("v2.mpq", {"other.txt"}, "-M 2").empty());
    // Padded so that an archive appended behind this one starts on a multiple of 512.
    const std::string v2 = PadTo512(read("v2.mpq"));
    const std::string v1 = read("maps.mpq");
    const std::string head = ExeBuilder(4096).put(1, "MZ").bytes();
    // A user-data block whose sizes do not hold together: the library passes over it.
    const std::string badUserData = UserDataBytes(512, 600);
    struct Case {
        const char* name;
        std::string bytes;
        // The head is 4096 bytes. A user-data block there that points 512 further leads to 4608,
        // and one that points 100 further to 4196, off the 512 grid. A block or header that is
        // passed over leaves the search to find the next one, at 4608.
        std::optional<std::uint64_t> game;  // the header the game opens
        // True also when format 2 stands alone and the core has no archive of its own in the file.
        bool another;                       // not the core's archive
    } cases[] = {
        {"Format1Alone", head + v1, 4096, false},
        {"Format2BeforeFormat1", head + v2 + v1, 4096, true},
        {"Format2Alone", head + v2, 4096, true},
        {"UserDataToFormat2", head + PadTo512(UserDataBytes(512)) + v2 + v1, 4608, true},
        {"UserDataPastFormat2ToFormat1",
         head + PadTo512(UserDataBytes(static_cast<std::uint32_t>(512 + v2.size()))) + v2 + v1,
         4096 + 512 + v2.size(), false},
        {"UserDataToFormat1OffTheGrid", head + UserDataBytes(100) + std::string(84, '\x90') + v1,
         4196, true},
        {"UserDataThatDoesNotHold", head + PadTo512(badUserData) + v2 + v1, 4608, true},
        {"HeaderSmallerThan32", head + PadTo512("MPQ\x1A" + Le32(16) + Le32(100)) + v1, 4608,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", c.bytes);
        auto file = io::File::open(exe, io::Mode::Read);
        ASSERT_TRUE(file);
        auto scan = GetExeLen(*file);
        ASSERT_TRUE(scan);
        auto game = FindGameArchive(*file, *scan);
        ASSERT_TRUE(game);
        // The expected offset is checked against the real library first, so a wrong entry in the
        // table is not mistaken for a fault of FindGameArchive.
        ASSERT_EQ(LibraryOpensAt(exe), c.game);
        // In each case the library opens something, so none would be a wrong answer here, and
        // c.game can be dereferenced below.
        ASSERT_TRUE(game->has_value());
        EXPECT_EQ((*game)->offset, *c.game);
        // Gives a value only where the header the game opens is not the core's archive.
        auto before = FindGameArchiveBefore(*file, *scan);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->has_value(), c.another);
    }
}

// Here the archive runs to the end of the file; far.exe, used by the tests below, has a tail
// behind it.
TEST_F(ArchiveReader, ReadsAnArchiveBeyondTheLibrarysSearch) {
    // The executable's own bytes are a hole, so the file takes little room.
    const std::uint64_t start = (std::uint64_t{128} << 20) + 4096;
    {
        std::ofstream out(path("game.exe"), std::ios::binary);
        out << "MZ";
    }
    std::filesystem::resize_file(path("game.exe"), start);
    {
        std::ofstream out(path("game.exe"), std::ios::binary | std::ios::app);
        out << read("maps.mpq");
    }
    ASSERT_EQ(coreStart(path("game.exe")), start);
    // Confirms that a search from the start of the file does not get as far as this archive.
    EXPECT_TRUE(smpq->list(path("game.exe")).empty());
    ArchiveReport r = readAt(path("game.exe"), start);
    // With start past kLibrarySearchEnd the reader does not try the search at all, so this list
    // can only come from the temporary copy.
    ASSERT_TRUE(r.files) << r.failure;
    EXPECT_EQ(Names(r), smpq->list(archive));
}

// TMPDIR, the temporary folder, set to folder while one lives.
class TempFolderAt {
public:
    explicit TempFolderAt(const std::string& folder) {
        // The old value is copied into a string because setenv may overwrite the memory that
        // getenv's pointer refers to.
        if (const char* was = std::getenv("TMPDIR")) before_ = was;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TempFolderAt() {
        // A variable that was not set is removed again and not left empty, so that later tests
        // find the environment as it was.
        if (before_)
            ::setenv("TMPDIR", before_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // A copy would put the old value back a second time, possibly while another object still
    // relies on its own folder.
    TempFolderAt(const TempFolderAt&) = delete;
    TempFolderAt& operator=(const TempFolderAt&) = delete;

private:
    std::optional<std::string> before_;
};

// Follows the temporary copy through success and through a full disk: what is written, what is
// left behind and which path the error names.
TEST_F(ArchiveReader, TheLibrarysCopyHoldsTheArchiveAloneInTheTemporaryFolder) {
    const std::uint64_t start = kFarStart;
    const std::string bytes = read("maps.mpq");
    writeFarExe();
    // The folder has to exist before TMPDIR points to it: temp_directory_path fails for a path
    // that is no directory, and the reader would then fall back to /tmp.
    std::filesystem::create_directory(path("tmp"));
    const TempFolderAt temp(path("tmp"));

    // Sets the counters to zero so that the count of writes below belongs to this one read. The
    // streams that built far.exe do not go through the file layer.
    io::FaultInjector::reset();
    ArchiveReport r = readAt(path("far.exe"), start);
    ASSERT_TRUE(r.files) << r.failure;
    EXPECT_EQ(Names(r), smpq->list(archive));
    // One piece: the archive's bytes, not the 64 MiB behind them.
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Write), 1u);
    // The reader removes the copy's name as soon as the library has opened it, so nothing is left
    // even after a successful read.
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));

    // A temporary folder too small for the copy is named, not the file read.
    io::FaultInjector::reset();
    // The first write through the file layer is the one that fills the copy; reading the head
    // writes nothing.
    io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
    auto failed = ReadArchive(path("far.exe"), start);
    io::FaultInjector::reset();
    ASSERT_FALSE(failed);
    // The failure is on the writing side, so the reader replaces the copy's random name with the
    // folder, which is what a user can do something about.
    EXPECT_EQ(failed.error().path, path("tmp"));
    EXPECT_EQ(failed.error().kind, ErrorKind::DiskFull);
    EXPECT_EQ(failed.error().reason,
              "the temporary folder cannot take the copy of the archive (" +
                  std::to_string(bytes.size()) +
                  " bytes) that the archive library reads: " + std::strerror(ENOSPC));
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
}

// The reading of the archive's head and of the bytes copied for the library
// goes through the file layer: a failure there is the file's, told as it is,
// and leaves no copy behind.
TEST_F(ArchiveReader, AFileThatCannotBeReadIsTheFilesError) {
    writeFarExe();
    std::filesystem::create_directory(path("tmp"));
    const TempFolderAt temp(path("tmp"));
    const std::string far = path("far.exe");
    // The numbers follow the reader's order of work. The first open and the first read fetch the
    // head; the second open and the second read take the archive's bytes for the copy. far.exe
    // starts its archive beyond the library's search, so each run gets as far as the copy.
    const test::FaultCase cases[] = {
        {"NotOpened", io::Op::Open, 1, EACCES, ErrorKind::Access},
        {"HeadUnread", io::Op::Read, 1, EIO, ErrorKind::Other},
        {"CopyNotOpened", io::Op::Open, 2, EACCES, ErrorKind::Access},
        {"CopyUnread", io::Op::Read, 2, EIO, ErrorKind::Other},
    };
    using Reader = std::function<Result<std::uint64_t>()>;
    // The two functions return different types. Wrapping both to give just the length lets one
    // loop run the same failures through each.
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        {"ReadArchive",
         [&]() -> Result<std::uint64_t> {
             auto r = ReadArchive(far, kFarStart);
             if (!r) return r.error();
             return r->length;
         }},
        {"TryOpenArchive",
         [&]() -> Result<std::uint64_t> {
             auto r = TryOpenArchive(far, kFarStart);
             if (!r) return r.error();
             return r->length;
         }},
    };
    for (const auto& reader : readers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(reader.name) + " " + c.name);
            c.arm();
            auto got = reader.read();
            // Reset before the assertions: a fatal one leaves the test at once, and a fault still
            // armed would then hit the tests that follow.
            io::FaultInjector::reset();
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().path, far);
            EXPECT_EQ(got.error().kind, c.kind);
            // Tells a failure of the file being read apart from one of the temporary folder, which
            // carries Side::Write.
            EXPECT_EQ(got.error().side, Side::Read);
            EXPECT_NE(got.error().reason.find(std::strerror(c.err)), std::string::npos)
                << got.error().reason;
            // In the CopyUnread case the temporary file already exists when the read fails, so
            // this checks that it is removed; in the others it was not yet made.
            EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
        }
    }
}

// An archive that cannot be opened is not an error: the report comes back without files, with a
// failure text and whatever header fields the bytes held.
TEST_F(ArchiveReader, AnArchiveTheLibraryCannotOpenKeepsItsHeaderFields) {
    const std::string whole = read("maps.mpq");
    const std::string head = ExeBuilder(1024).bytes();
    // The length is given because the literal contains zero bytes, at which the string would
    // otherwise end.
    const std::string signature("MPQ\x1A\x20\0\0\0", 8);
    struct Case {
        const char* name;
        std::string archive;
        // None when the archive ends before this field, as the eight bytes of the signature case
        // do.
        std::optional<std::uint32_t> declared;
        bool complete;
        // Only the beginning of the text is compared. Filled with 0x07, the shift is 0x0707, whose
        // low five bits give 7 and pass, so the hash count 0x07070707 = 117901063 is the first
        // field refused. With the signature alone there are no counts to judge, and the refusal
        // comes from the library.
        const char* failure;
    } cases[] = {
        // Tables that cannot fit in the bytes present never reach the library.
        {"CutShort", whole.substr(0, 100), static_cast<std::uint32_t>(whole.size()), false,
         "the archive cannot be read: its hash table of 8 entries (128 bytes) cannot fit in the "
         "100 bytes"},
        {"SignatureThenJunk", signature + std::string(300, '\x07'), 0x07070707u, false,
         "the archive cannot be read: its hash table of 117901063 entries"},
        {"SignatureOnly", signature, std::nullopt, false,
         "the archive library cannot open the archive: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Once at the start of the file and once behind 1024 bytes of executable, since the reader
        // opens the two in different ways.
        for (const std::string& before : {std::string(), head}) {
            const std::string exe = write("game.exe", before + c.archive);
            ArchiveReport r = readAt(exe, before.size());
            EXPECT_FALSE(r.files);
            EXPECT_EQ(r.failure.substr(0, std::strlen(c.failure)), c.failure);
            EXPECT_EQ(r.length, c.archive.size());
            EXPECT_EQ(r.header.headerSize, 32u);
            EXPECT_EQ(r.header.declaredSize, c.declared);
            EXPECT_EQ(r.complete, c.complete);
        }
    }
    // With no file to open there is no head to report, so this is an error and not a report with a
    // failure text.
    EXPECT_FALSE(ReadArchive(path("missing.exe"), 0));
}

// Crafted header fields: those that would crash the library or exhaust
// memory are refused before it sees them, at the start of a file and behind
// an executable; odd ones the library copes with are listed as smpq lists them.
TEST_F(ArchiveReader, CraftedHeadersAreRefusedOrListedAsTheLibraryCopes) {
    const std::string whole = read("maps.mpq");
    // The patches below overwrite fields by offset, so the header must be whole, up to its last
    // field, the block count.
    ASSERT_TRUE(corvatel::ReadArchiveHeader(whole).blockTableSize);
    struct Patch {
        std::size_t at;
        std::uint64_t value;
        int width;
    };
    struct Case {
        const char* name;
        // Applied in order. The counts around the limit come from the archive's size: size / 16
        // entries still fit, one more does not. In 1000 bytes that is 62 entries (992 bytes)
        // against 63 (1008).
        std::vector<Patch> patches;
        const char* refusal;  // nullptr: the library opens it
    } cases[] = {
        {"SectorShift23", {{kSectorShiftAt, 23, 2}}, "sector-size shift is 23"},
        {"SectorShift31", {{kSectorShiftAt, 31, 2}}, "sector-size shift is 31"},
        {"SectorShift55", {{kSectorShiftAt, 55, 2}}, "sector-size shift is 55"},
        {"BlockTableEverywhere",
         {{kBlockPosAt, 0xFFFFFFFF, 4}, {kBlockCountAt, 0xFFFFFFFF, 4}},
         "block table of 4294967295 entries"},
        {"BlockCountHuge", {{kBlockCountAt, 0xFFFFFFFF, 4}}, "block table of 4294967295 entries"},
        {"HashCountHuge", {{kHashCountAt, 0xFFFFFFFF, 4}}, "hash table of 4294967295 entries"},
        {"HashCountPastTheArchive",
         {{kHashCountAt, whole.size() / 16 + 1, 4}},
         "bytes) cannot fit in the"},
        // Only the shift's low five bits count: 32 is 0, 35 is 3.
        {"SectorShift32", {{kSectorShiftAt, 32, 2}}, nullptr},
        {"SectorShift35", {{kSectorShiftAt, 35, 2}}, nullptr},
        {"DeclaredSizeZero", {{8, 0, 4}}, nullptr},
        {"DeclaredSizeSmall", {{8, 64, 4}}, nullptr},
        // A block table said to run past the end, as much as the archive holds.
        {"BlockCountPastTheEnd", {{kBlockCountAt, whole.size() / 16, 4}}, nullptr},
        {"HashCountAsLargeAsTheArchive", {{kHashCountAt, whole.size() / 16, 4}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string crafted = whole;
        for (const Patch& f : c.patches) crafted = Patched(crafted, f.at, f.value, f.width);
        if (!c.refusal) {
            write("crafted.mpq", crafted);
            // The expected list comes from the altered archive itself and not from maps.mpq,
            // because a changed field may change what the library lists.
            const auto expected = smpq->list(path("crafted.mpq"));
            // An empty list would mean that smpq could not open the file, and the case would
            // belong with the refused ones.
            ASSERT_FALSE(expected.empty()) << "the library does not open it";
            const std::string exe = write("game.exe", ExeBuilder(4096).bytes() + crafted);
            ArchiveReport r = readAt(exe, 4096);
            ASSERT_TRUE(r.files) << r.failure;
            EXPECT_EQ(Names(r), expected);
            continue;
        }
        // The refusal must not depend on where the archive starts: the check looks at the header
        // and the bytes from the signature on, before either way of opening is tried.
        for (std::size_t head : {std::size_t{0}, std::size_t{4096}}) {
            SCOPED_TRACE(head);
            const std::string exe = write("game.exe", ExeBuilder(head).bytes() + crafted);
            ArchiveReport r = readAt(exe, head);
            EXPECT_FALSE(r.files);
            EXPECT_NE(r.failure.find("the archive cannot be read: "), std::string::npos)
                << r.failure;
            EXPECT_NE(r.failure.find(c.refusal), std::string::npos) << r.failure;
            // None of the refused cases changes the size field at offset 8, so it must still be
            // reported as it was.
            EXPECT_EQ(r.header.declaredSize, whole.size());
        }
    }
}

// Whether an archive is complete is the core's judgement of the declared size, and is separate
// from whether the library can list it.
TEST_F(ArchiveReader, CompleteWhenTheDeclaredSizeCoversTheTablesAndIsPresent) {
    const std::string whole = read("maps.mpq");
    const auto size = static_cast<std::uint32_t>(whole.size());
    struct Case {
        const char* name;
        // Too small a size leaves the tables outside it; the tables lie at the end of this
        // archive, so one byte less is already too little. One byte more than the file holds is
        // incomplete as well.
        std::uint32_t declared;
        std::string after;  // bytes behind the archive
        bool complete;
    } cases[] = {
        {"Exact", size, "", true},
        {"MoreBytesBehind", size, std::string(700, '\0'), true},
        {"Zero", 0, "", false},
        {"EndsBeforeTheTables", 64, "", false},
        {"OneShortOfTheTables", size - 1, "", false},
        {"PastTheBytesPresent", size + 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Offset 8 with four bytes is the header's declared size. Bytes behind the archive may
        // make the file longer without making the archive incomplete.
        const std::string exe = write("game.exe", ExeBuilder(1024).bytes() +
                                                      Patched(whole, 8, c.declared, 4) + c.after);
        ArchiveReport r = readAt(exe, 1024);
        EXPECT_EQ(r.header.declaredSize, c.declared);
        EXPECT_EQ(r.complete, c.complete);
        // Harmless to the library: it lists the archive all the same.
        ASSERT_TRUE(r.files) << r.failure;
        EXPECT_EQ(Names(r), smpq->list(archive));
    }
}

TEST_F(ArchiveReader, EachLocaleOfANameIsListedWithIt) {
    // Adds the same name under two more locales to maps.mpq itself, the higher number first, so
    // that the order expected below cannot be just the order of adding.
    for (const char* locale : {"1033", "1031"})
        ASSERT_EQ(smpq->run("-a -q -O " + std::string(locale) + " maps.mpq readme.txt").status, 0);
    ArchiveReport r = readAt(archive, 0);
    ASSERT_TRUE(r.files) << r.failure;
    std::vector<std::pair<std::string, std::uint16_t>> readmes;
    for (const auto& f : *r.files)
        if (f.name == "readme.txt") readmes.emplace_back(f.name, f.locale);
    // The reader sorts by name and then by locale, which puts the neutral entry, 0, in front of
    // 1031 and 1033.
    EXPECT_EQ(readmes, (std::vector<std::pair<std::string, std::uint16_t>>{{"readme.txt", 0},
                                                                           {"readme.txt", 1031},
                                                                           {"readme.txt", 1033}}));
    EXPECT_TRUE(r.listfile);
}

TEST_F(ArchiveReader, WithoutAListfileTheNamesAreTheLibrarysPlaceholders) {
    const std::string bare = smpq->makeWithoutListfile("bare.mpq", {"readme.txt", "units.dat"});
    ASSERT_FALSE(bare.empty());
    ArchiveReport r = readAt(bare, 0);
    ASSERT_TRUE(r.files) << r.failure;
    EXPECT_FALSE(r.listfile);
    // The count is known even without names, because the library finds the files through the
    // archive's tables.
    ASSERT_EQ(r.files->size(), 2u);
    for (const auto& f : *r.files) EXPECT_EQ(f.name.substr(0, 4), "File") << f.name;
    // The fixture's archive has a listfile, which shows that the flag is not simply false for each
    // archive.
    EXPECT_TRUE(readAt(archive, 0).listfile);
}

}  // namespace
}  // namespace corvatel::mpq
