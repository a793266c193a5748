/*
 * Tests reading an archive header from bytes, scanning a file for the start of its archive, and
 * finding the archive the game opens. The header tests work on strings in memory; the others write
 * each case's bytes into a temporary folder and open the file from there. Most inputs come from
 * Header and ExeBuilder. The position given to put is one more than the offset expected from the
 * scan, while archiveAt takes the offset itself. FaultInjector makes chosen file operations fail,
 * to reach the scan's reading path and the error returns.
 */
#include "core/format/archive_header.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/format/archive_scan.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::ExeBuilder;

// A header of headerSize bytes: signature, header size, declared size,
// format version.
std::string Header(std::uint32_t headerSize, std::uint32_t declared, std::uint16_t format) {
    std::string h = "MPQ\x1A";
    for (std::uint32_t v : {headerSize, declared}) h += test::Le32(v);
    h.push_back(static_cast<char>(format & 0xFF));
    h.push_back(static_cast<char>(format >> 8));
    // At least 16 bytes are kept, so that a header size of 12 still leaves the format, at bytes 12
    // and 13, in place.
    h.resize(headerSize < 16 ? 16 : headerSize, '\x11');
    return h;
}

// The signature fills bytes 0 to 3, the header size 4 to 7, the declared size 8 to 11 and the
// format 12 and 13. The cuts fall around these ends: 14 bytes hold every field, 13 lose the
// format, 11 the declared size too, and 7 also the header size.
TEST(ArchiveHeader, FieldsAreReadAsFarAsTheBytesReach) {
    // The bytes within each of the last two values differ, so a swapped byte order would show.
    const std::string full = Header(32, 0x01020304, 0x0102);
    struct Case {
        std::size_t present;
        std::optional<std::uint32_t> headerSize, declared;
        std::optional<std::uint16_t> format;
    } cases[] = {
        {32, 32, 0x01020304, 0x0102},
        {14, 32, 0x01020304, 0x0102},
        {13, 32, 0x01020304, std::nullopt},
        {11, 32, std::nullopt, std::nullopt},
        {7, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        const ArchiveHeader h = ReadArchiveHeader(std::string_view(full).substr(0, c.present));
        EXPECT_EQ(h.headerSize, c.headerSize);
        EXPECT_EQ(h.declaredSize, c.declared);
        EXPECT_EQ(h.format, c.format);
    }
}

TEST(ArchiveHeader, DeclaredSizeFitsOnlyWhenTheBytesArePresent) {
    const ArchiveHeader h = ReadArchiveHeader(Header(32, 389, 0));
    // Exactly as many bytes as declared is the limit that still fits; 388 is one too few.
    EXPECT_TRUE(DeclaredSizeFits(h, 389));
    EXPECT_TRUE(DeclaredSizeFits(h, 1000));
    EXPECT_FALSE(DeclaredSizeFits(h, 388));
    EXPECT_FALSE(DeclaredSizeFits(h, 100));
    // Too few bytes to hold the size: certainly not the whole archive.
    EXPECT_FALSE(DeclaredSizeFits(ReadArchiveHeader("MPQ\x1A\x20\0\0\0"), 8));
}

class LaterFormatScan : public test::TempDir {};

TEST_F(LaterFormatScan, FindsTheFirstLaterHeaderAtAMultipleOf512) {
    // Position 1025 means offset 1024, which is 2 * 512, and 65536 + 1536 is 131 * 512, beyond the
    // first 64 KiB. Position 701 means offset 700, which is no multiple, so that header must be
    // passed over.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> offset;
        std::uint32_t headerSize = 0;
        std::uint16_t format = 0;
    } cases[] = {
        {"AtTheStart", Header(208, 5000, 3) + std::string(4000, 'x'), 0, 208, 3},
        {"InALaterBlock",
         ExeBuilder(0).put(65536 + 1536 + 1, Header(44, 9, 1)).put(65536 * 2 + 1, "tail").bytes(),
         65536 + 1536, 44, 1},
        {"FirstOfTwo",
         ExeBuilder(0).put(1025, Header(68, 9, 2)).put(2049, Header(208, 9, 3)).bytes(), 1024, 68,
         2},
        {"SizeSmallerThan32", ExeBuilder(0).put(513, Header(12, 9, 0)).bytes(), 512, 12, 0},
        // Cut after the header size: the rest reads as zeros.
        {"CutShortAtTheEnd", ExeBuilder(1024).bytes() + Header(208, 0, 3).substr(0, 8), 1024, 208,
         0},
        {"NotAtAMultipleOf512", ExeBuilder(0).put(701, Header(208, 9, 3)).bytes(), std::nullopt},
        {"HeaderOf32IsNotLater", ExeBuilder(0).put(1025, Header(32, 9, 0)).bytes(), std::nullopt},
        {"Empty", "", std::nullopt},
    };
    // Over the mapped file, and by reading where it cannot be mapped.
    for (const bool mapped : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (mapped ? ", mapped" : ", read"));
            write("f.bin", c.bytes);
            auto file = io::File::open(path("f.bin"), io::Mode::Read);
            ASSERT_TRUE(file);
            // The reset comes after the file is written and opened, so the read count checked
            // below covers the scan alone.
            io::FaultInjector::reset();
            if (!mapped) io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
            auto scan = GetExeLen(*file);
            ASSERT_TRUE(scan) << scan.error().describe();
            // Shows which way the scan went: over a mapping it makes no read call, and without one
            // it must make some, except for the empty file, where none is expected either way.
            EXPECT_EQ(io::FaultInjector::calls(io::Op::Read) == 0, mapped || c.bytes.empty());
            const std::optional<LaterFormat>& found = scan->later;
            // An ASSERT, because the lines below dereference found.
            ASSERT_EQ(found.has_value(), c.offset.has_value());
            if (!c.offset) continue;
            EXPECT_EQ(found->offset, *c.offset);
            EXPECT_EQ(found->headerSize, c.headerSize);
            EXPECT_EQ(found->format, c.format);
        }
    }
}

class ArchiveHeadTest : public test::TempDir {};

TEST_F(ArchiveHeadTest, TheHeaderLiesBehindAUserDataHeaderThatPointsToIt) {
    const std::string head = ExeBuilder(1024).bytes();
    const std::string archive = Header(32, 132, 0) + std::string(100, 'a');
    // The 16 bytes of the user-data header and 496 of filler make 512, the distance the header
    // gives, so the archive header lands at 1024 + 512 = 1536.
    const std::string userData = test::UserDataBytes(512, 200) + std::string(496, 'u');
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t headerAt;
        bool userData;
        std::uint64_t present;
        // The user-data header holds its distance where an archive header holds the declared size.
        // That is why the two cases that read it as an archive header expect 512 and 4096 here.
        std::optional<std::uint32_t> declared;
    } cases[] = {
        {"Plain", head + archive, 1024, false, 132, 132},
        {"BehindUserData", head + userData + archive, 1536, true, 132, 132},
        // Pointing to no signature, or past the end: the header is read where
        // the archive starts, the user-data header's own fields.
        {"UserDataPointingElsewhere", head + test::UserDataBytes(512) + std::string(600, 'z'), 1024,
         false, 616, 512},
        {"PointingPastTheEnd", head + test::UserDataBytes(4096), 1024, false, 16, 4096},
        {"CutInsideTheHeader", head + archive.substr(0, 10), 1024, false, 10, std::nullopt},
        {"AtTheEnd", head, 1024, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = io::File::open(write("a.exe", c.bytes), io::Mode::Read);
        ASSERT_TRUE(file.ok());
        auto got = ReadArchiveHead(*file, 1024);
        ASSERT_TRUE(got.ok()) << got.error().describe();
        EXPECT_EQ(got->start, 1024u);
        EXPECT_EQ(got->length, c.bytes.size() - 1024);
        EXPECT_EQ(got->headerAt, c.headerAt);
        EXPECT_EQ(got->userData.has_value(), c.userData);
        // Unlike length, present() leaves out the user data in front of the header: in
        // BehindUserData length is 644, and 644 - 512 gives 132.
        EXPECT_EQ(got->present(), c.present);
        EXPECT_EQ(got->header.declaredSize, c.declared);
    }
    auto file = io::File::open(write("a.exe", head + archive), io::Mode::Read);
    ASSERT_TRUE(file.ok());
    // The same bytes were read without error as the Plain case, so the failure comes from the
    // injected error, which must be reported and not taken for a file that ends early.
    io::FaultInjector::failAt(io::Op::Read, 1, EIO);
    EXPECT_FALSE(ReadArchiveHead(*file, 1024).ok());
}

class FindArchiveTest : public test::TempDir {};

TEST_F(FindArchiveTest, SaysWhereTheArchiveStartsAndWhatTheGameOpensInstead) {
    const std::string later = Header(44, 9, 1);
    // What the game should open when the header above is put at position 4097: offset 4096, no
    // user data, header size 44 and format 1.
    const GameArchive laterArchive{4096, {}, 44, 1};
    struct Case {
        const char* name;
        std::string bytes;
        bool hasArchive;
        std::uint64_t start;
        std::optional<std::uint64_t> laterAt;
        std::optional<GameArchive> game;
    } cases[] = {
        {"ArchiveAlone", ExeBuilder(0).archiveAt(8192, 9).bytes(), true, 8192, std::nullopt,
         std::nullopt},
        // The later header is for the messages of a file without an archive;
        // the game opens it all the same.
        {"LaterFormatBeforeTheArchive", ExeBuilder(0).put(4097, later).archiveAt(8192, 9).bytes(),
         true, 8192, std::nullopt, laterArchive},
        {"LaterFormatWithoutArchive", ExeBuilder(6000).put(4097, later).bytes(), false, 6000, 4096,
         laterArchive},
        {"NoHeaderAtAll", ExeBuilder(9000).bytes(), false, 9000, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = FindArchive(write("a.exe", c.bytes));
        ASSERT_TRUE(found.ok()) << found.error().describe();
        EXPECT_EQ(found->hasArchive, c.hasArchive);
        // Without an archive, start is the file's length, 6000 or 9000 here, which need not be a
        // multiple of 512.
        EXPECT_EQ(found->start, c.start);
        ASSERT_EQ(found->later.has_value(), c.laterAt.has_value());
        if (c.laterAt) {
            EXPECT_EQ(found->later->offset, *c.laterAt);
        }
        // No value means that the game opens no other archive than the one at start, or finds none
        // at all.
        EXPECT_EQ(found->game, c.game);
    }
    // No case writes none.exe. The reason the open failed must reach the caller, rather than a
    // result that says the file has no archive.
    auto missing = FindArchive(path("none.exe"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().reason, test::MissingFileReason());
}

}  // namespace
}  // namespace corvatel
