/*
 * Runs Import, Extract, ExtractTo, Remove and their plans and checks on real files in a temporary
 * directory, then compares the bytes left behind. A typical test writes an executable, opens it
 * into a CurrentExe, calls an operation and checks the result, the file and the CurrentExe against
 * each other. That CurrentExe is a snapshot taken at opening, so a test that rewrites the file
 * afterwards works with a stale one. Failures come from io::FaultInjector, whose counters and
 * armed faults are shared state: a test that opens an executable first arms the fault after that,
 * and counts must be read before the next reset.
 */
#include "core/edit/archive.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/edit/name_editor.h"
#include "core/io/copy.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::ExeBuilder;

// Archive bytes that differ from piece to piece, so a piece written at the
// wrong offset or twice is seen.
std::string ArchiveBytes(std::size_t length) {
    // The first eight bytes are the signature and the header size 32 as a little-endian 32-bit
    // number, whose three zero bytes are appended separately because a literal converted to
    // std::string ends at its first zero.
    std::string s = "MPQ\x1A\x20";
    s.append(3, '\0');
    // A length below 8 still gives 8 bytes, so the signature and header size are never cut.
    s.resize(length < 8 ? 8 : length, '\0');
    // The product alone repeats every 256 bytes, so the shifted terms set later blocks apart. At i
    // = 8 the product is 1048, low byte 0x18; at i = 2056 its low byte is 0x18 again, but i >> 11
    // is now 1 and the byte becomes 0x19. The shift by 20 does the same once i >> 11 has run
    // through its 256 low-byte values.
    for (std::size_t i = 8; i < s.size(); ++i)
        s[i] = static_cast<char>((i * 131) ^ (i >> 11) ^ (i >> 20));
    return s;
}

// Fixture for all tests here. The files live in the directory that test::TempDir provides, and
// write, read, path and listing work on names relative to it, so listing() can prove that an
// operation left no temporary file behind.
class Archive : public test::TempDir {
protected:
    // An unrecognised executable of length bytes; opened, so CurrentExe holds
    // its archive boundary.
    std::string exeBytes(std::size_t length) { return ExeBuilder(length).bytes(); }

    // Opens through OpenFile with a fresh Session and returns a copy of its exe, so two calls on
    // one path give independent snapshots. A failure is recorded with EXPECT, because ASSERT
    // cannot be used in a function that returns a value; the caller then goes on with whatever the
    // session holds. The error is read only when the status is not ok.
    CurrentExe open(const std::string& path) {
        Session session;
        Status st = OpenFile(session, path);
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().describe());
        return session.exe;
    }
};

// --- Import -------------------------------------------------------------------

TEST_F(Archive, ImportAppendsTheSourceArchiveBehindTheExecutable) {
    // In the second row the source is itself an executable of 1536 bytes with an archive behind
    // it: sourceStart must be 1536 and those 1536 bytes must not be copied. In the third row no
    // padding question is passed, so the archive lands directly at offset 1000.
    const std::string archive = ArchiveBytes(5000);
    struct Case {
        const char* name;
        std::string exe;
        std::string source;
        std::uint64_t sourceStart;
    } cases[] = {
        {"PlainArchiveIsAppendedWhole", exeBytes(2048), archive, 0},
        {"OnlyFromTheOtherExecutablesArchive", exeBytes(2048), exeBytes(1536) + archive, 1536},
        {"ExecutableLengthNotAMultipleOf512", exeBytes(1000), archive, 0},
        {"EmptyExecutable", "", archive, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exePath = write("game.exe", c.exe);
        const std::string source = write("source.mpq", c.source);
        CurrentExe exe = open(exePath);
        EXPECT_EQ(exe.HasArchive, false);

        auto report = Import(exe, source);
        // ASSERT rather than EXPECT, since the lines below dereference the report, which holds a
        // value only on success.
        ASSERT_TRUE(report.ok()) << report.error().describe();
        EXPECT_TRUE(report->imported);
        EXPECT_EQ(report->sourceStart, c.sourceStart);
        EXPECT_EQ(report->length, archive.size());
        EXPECT_SAME_BYTES(read("game.exe"), c.exe + archive);
        // The executable's length stays the length before the import: the archive counts as lying
        // behind it, and HasArchive alone tells that it is there.
        EXPECT_EQ(exe.ExeLength, c.exe.size());
        EXPECT_EQ(exe.HasArchive, true);
        EXPECT_SAME_BYTES(read("source.mpq"), c.source);
    }
}

// The padding asked for goes into the import's new file with the archive;
// the question comes only where it matters, and a failed import leaves the
// executable exactly as it was, never cut or lengthened in place.
TEST_F(Archive, ImportPadsInItsNewFileWhenAsked) {
    // The padding runs up to the next multiple of 512: 1000 bytes need 24 to reach 1024, while
    // 1024 needs none and so raises no question. A source without an archive raises none either,
    // as nothing would be appended. In the two failing rows the question is still put once,
    // because it comes before the copy and the commit.
    const std::string archive = ArchiveBytes(5000);
    struct Case {
        const char* name;
        std::size_t length;
        bool sourceHasArchive;
        bool answer;
        int asked;  // times the question was put
        std::size_t padding;
        io::Op fails;  // Any: nothing fails
    } cases[] = {
        {"Padded", 1000, true, true, 1, 24, io::Op::Any},
        {"NotPadded", 1000, true, false, 1, 0, io::Op::Any},
        {"AlignedAsksNothing", 1024, true, true, 0, 0, io::Op::Any},
        {"NoArchiveAsksNothing", 1000, false, true, 0, 0, io::Op::Any},
        {"CopyFails", 1000, true, true, 1, 24, io::Op::Write},
        {"CommitFails", 1000, true, true, 1, 24, io::Op::Rename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = exeBytes(c.length);
        const std::string exePath = write("game.exe", original);
        const std::string source =
            write("source.mpq", c.sourceHasArchive ? archive : exeBytes(3000));
        CurrentExe exe = open(exePath);
        // Kept so that a failed import can be shown to leave the whole CurrentExe unchanged, not
        // just the file on disk.
        const CurrentExe before = exe;
        int asked = 0;
        const auto pad = [&](std::uint64_t length, std::uint64_t padded) {
            ++asked;
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(padded, 1024u);
            return c.answer;
        };
        io::FaultInjector::reset();
        // The fault hits the first call of its kind. Op::Any stands for no fault in this table, so
        // it must not be passed on to failAt.
        if (c.fails != io::Op::Any) io::FaultInjector::failAt(c.fails, 1, EIO);
        auto report = Import(exe, source, pad);
        // Read before the reset below clears the counters. No Resize at all means the executable
        // was not lengthened in place to make the padding, in the failing rows as well as in the
        // others.
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Resize), 0u);
        io::FaultInjector::reset();
        EXPECT_EQ(asked, c.asked);
        if (c.fails != io::Op::Any) {
            EXPECT_FALSE(report.ok());
            EXPECT_SAME_BYTES(read("game.exe"), original);
            EXPECT_EQ(exe, before);
            continue;
        }
        ASSERT_TRUE(report.ok()) << report.error().describe();
        EXPECT_EQ(report->imported, c.sourceHasArchive);
        if (!c.sourceHasArchive) {
            EXPECT_SAME_BYTES(read("game.exe"), original);
            continue;
        }
        EXPECT_EQ(report->padding, c.padding);
        std::string expected = original;
        expected.append(c.padding, '\0').append(archive);
        EXPECT_SAME_BYTES(read("game.exe"), expected);
        // Padding becomes part of the executable: with 24 bytes added, ExeLength is 1024 and not
        // 1000. Without padding it stays 1000.
        EXPECT_EQ(exe.ExeLength, c.length + c.padding);
        // Opening again searches the file afresh, and it finds the archive only on a multiple of
        // 512. The padded and the aligned row both place it at 1024; the row that declined padding
        // places it at 1000, where it is lost to a later opening.
        EXPECT_EQ(open(exePath).HasArchive, c.length + c.padding == 1024);
    }
}

TEST_F(Archive, ImportFromAFileWithoutArchiveChangesNothing) {
    // The second source does hold a signature, but at offset 700, between 512 and 1024, so the
    // search passes it by. All three sources must behave alike.
    struct Case {
        const char* name;
        std::string source;
    } cases[] = {
        {"NoSignature", exeBytes(3000)},
        {"SignatureOffTheGrid", ExeBuilder(0).archiveAt(700, 2000).bytes()},
        {"EmptyFile", ""},
    };
    const std::string original = exeBytes(2048);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exePath = write("game.exe", original);
        CurrentExe exe = open(exePath);
        const CurrentExe before = exe;
        auto report = Import(exe, write("source.bin", c.source));
        // Finding no archive is a success with imported set to false, not an error.
        // CheckImportSource treats the same situation as an error, so callers of the two must test
        // for it differently.
        ASSERT_TRUE(report.ok());
        EXPECT_FALSE(report->imported);
        EXPECT_SAME_BYTES(read("game.exe"), original);
        EXPECT_EQ(exe, before);
    }
}

// An archive header whose size field declares declared bytes, then body bytes.
std::string DeclaringArchive(std::uint32_t declared, std::size_t body) {
    // Signature, header size 32 and the declared size fill 12 bytes; the resize pads the header to
    // 32. The result is therefore 32 + body bytes long whatever declared says, which lets a test
    // make the two disagree: declared 3008 with a body of 968 leaves 1000 real bytes.
    std::string s = test::B("MPQ\x1A") + test::Le32(32) + test::Le32(declared);
    s.resize(32, '\0');
    s.append(body, 'a');
    return s;
}

TEST_F(Archive, CheckImportSourceFindsTheArchiveAndWarnsOfMissingBytes) {
    // The warning is due only if the declared size exceeds what follows the signature. With a body
    // of 100 there are 132 bytes: declaring 132 or 100 is accepted silently, declaring 600 is not.
    // Behind a user-data block the reported start stays 1024, where that block begins, since it
    // belongs to what is imported, although the count starts at the real header.
    const std::string head = exeBytes(1024);
    const std::string userData = test::UserDataBytes(512, 200) + std::string(496, 'u');
    struct Case {
        const char* name;
        std::string source;
        std::uint64_t start;
        const char* warning;  // empty: none
    } cases[] = {
        {"Complete", head + DeclaringArchive(132, 100), 1024, ""},
        {"DeclaresNoMoreThanFollow", head + DeclaringArchive(100, 100), 1024, ""},
        {"CutShort", head + DeclaringArchive(3008, 968), 1024,
         "the archive's header declares 3008 bytes, but only 1000 follow its signature; the "
         "archive is imported as it is"},
        {"AtTheStart", DeclaringArchive(40, 0), 0,
         "the archive's header declares 40 bytes, but only 32 follow its signature; the "
         "archive is imported as it is"},
        // The bytes counted are those behind the header, not behind the
        // user-data header that starts the archive.
        {"BehindUserData", head + userData + DeclaringArchive(132, 100), 1024, ""},
        {"BehindUserDataCutShort", head + userData + DeclaringArchive(600, 100), 1024,
         "the archive's header declares 600 bytes, but only 132 follow its signature; the "
         "archive is imported as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = CheckImportSource(write("source.mpq", c.source));
        ASSERT_TRUE(found.ok()) << found.error().describe();
        EXPECT_EQ(found->start, c.start);
        // An absent warning is read as an empty string, so rows that expect none can be compared
        // in the same way as the others.
        EXPECT_EQ(found->shortWarning.value_or(""), c.warning);
    }
}

TEST_F(Archive, CheckImportSourceRefusesAFileWithoutArchive) {
    // A header of format version 1 (header size 44), which the scan passes over.
    const std::string later = std::string("MPQ\x1A\x2C\0\0\0\0\x10\0\0\x01\0", 14);
    // The put position counts from 1, so 513 places the header at offset 512, the number the
    // expected text names. There the reason gets a second line describing the header that was
    // passed over, so the user learns why a file with a signature counts as having no archive.
    struct Case {
        const char* name;
        std::string source;
        std::string reason;
    } cases[] = {
        {"NoSignature", exeBytes(3000), std::string(kNoArchiveText)},
        {"EmptyFile", "", std::string(kNoArchiveText)},
        {"LaterFormat", ExeBuilder(1024).put(513, later).bytes(),
         std::string(kNoArchiveText) + "\n" + LaterFormatText({512, 44, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = write("source.bin", c.source);
        auto found = CheckImportSource(source);
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error().path, source);
        EXPECT_EQ(found.error().reason, c.reason);
    }
    // A source that cannot be read must be told apart from one without an archive: the error still
    // names the source, but its reason may not be the no-archive text.
    io::FaultInjector::failAt(io::Op::Read, 1, EIO);
    auto unread = CheckImportSource(write("source.mpq", exeBytes(1024) + ArchiveBytes(100)));
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().path, path("source.mpq"));
    EXPECT_NE(unread.error().reason, kNoArchiveText);
}

TEST_F(Archive, ImportTextsNameTheLengths) {
    // Both texts follow from the file length alone: 1000 rounded up to a multiple of 512 is 1024,
    // a difference of 24. The second one warns that Remove will not take the padding away again,
    // which matches ExeLength growing by the padding in Import.
    EXPECT_EQ(UnalignedImportText(1000, 1024),
              "the file is 1000 bytes, not a multiple of 512: the archive will not be found once "
              "the file is opened again; padded with zero bytes, it would be 1024 bytes");
    EXPECT_EQ(PaddedImportText(24, 1024),
              "padded with 24 zero bytes to 1024 bytes so that the archive is found; remove cuts "
              "the file back to 1024 bytes, not 1000");
}

TEST_F(Archive, ImportThatFailsPartWayLeavesOnlyTheExecutable) {
    // Three pieces; GetExeLen reads the source's first block once, so the
    // copy's reads are the 2nd to 4th reads.
    const std::string original = exeBytes(1500);
    const std::string archive = ArchiveBytes(2 * CopyChunk + 10);
    // Each row pairs a system error with the kind it must be reported as: a full disk and an
    // exhausted quota both count as DiskFull, a busy or protected file as Access, and a plain EIO
    // as Other.
    const test::FaultCase cases[] = {
        {"DiskFullOnTheSecondPiece", io::Op::Write, 2, ENOSPC, ErrorKind::DiskFull},
        {"DiskFullOnTheLastPiece", io::Op::Write, 3, test::kQuotaExceeded, ErrorKind::DiskFull},
        {"ReadErrorOfTheSourcePartWay", io::Op::Read, 3, EIO, ErrorKind::Other},
        {"ExecutableInUse", io::Op::Open, 2, ETXTBSY, ErrorKind::Access},
        {"ExecutableReadOnly", io::Op::Write, 1, EACCES, ErrorKind::Access},
        {"FailedClose", io::Op::Close, 1, EIO, ErrorKind::Other},
    };
    const std::string source = write("source.mpq", archive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exePath = write("game.exe", original);
        CurrentExe exe = open(exePath);
        const CurrentExe before = exe;
        // Armed after open(), so the fault meets the calls of Import and not those that opening
        // the executable makes.
        c.arm();
        auto report = Import(exe, source);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error().kind, c.kind);
        // Whatever step failed, the executable, the CurrentExe and the source must all be as
        // before, so the user can simply try again.
        EXPECT_SAME_BYTES(read("game.exe"), original);
        EXPECT_EQ(exe, before);
        EXPECT_SAME_BYTES(read("source.mpq"), archive);
        io::FaultInjector::reset();
    }
}

TEST_F(Archive, ImportIntoAnExecutableWithAnArchiveIsRefused) {
    // The builder starts from length 0 and puts an archive at offset 1024, a multiple of 512, so
    // opening finds it and HasArchive is already true when Import is called. The refusal has to
    // come before anything is written, as a second archive behind the first would not be the one
    // found.
    const std::string original = ExeBuilder(0).archiveAt(1024, 100).bytes();
    CurrentExe exe = open(write("game.exe", original));
    const CurrentExe before = exe;
    auto report = Import(exe, write("source.mpq", ArchiveBytes(600)));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().reason, kHasArchiveText);
    EXPECT_SAME_BYTES(read("game.exe"), original);
    EXPECT_EQ(exe, before);
}

TEST_F(Archive, ImportIsRefusedWhereTheGameWouldLoadAnotherArchive) {
    // A header of format version 1 (header size 44), which the scan passes
    // over and the game's library opens.
    const std::string later = std::string("MPQ\x1A\x2C\0\0\0\0\x10\0\0\x01\0", 14);
    const std::string userData = test::UserDataBytes(100);
    // Positions given to put count from 1. In the second row the user-data block sits at offset
    // 1024 and points 100 bytes on, to a header at 1124. That header has the ordinary version 0
    // and size 32, but 1124 is not a multiple of 512, so the scan misses it while the game would
    // follow the pointer.
    struct Case {
        const char* name;
        std::string exe;
        const char* named;  // how the refusal names the archive the game takes
    } cases[] = {
        {"LaterFormatHeader", ExeBuilder(3000).put(1025, later).bytes(),
         "the game would load the archive at offset 1024 (format version 1, header size 44), "
         "which the file already holds, and not the imported one"},
        {"UserDataToAHeaderOffTheGrid",
         ExeBuilder(3000)
             .put(1025, userData)
             .put(1125, std::string("MPQ\x1A\x20\0\0\0\x40\0\0\0\0\0\x03\0", 16))
             .bytes(),
         "the game would load the archive at offset 1124 (format version 0, header size 32, "
         "pointed to by the user-data block at offset 1024)"},
    };
    const std::string source = write("source.mpq", ArchiveBytes(600));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentExe exe = open(write("game.exe", c.exe));
        // Confirms that the scan did not see the other archive. Otherwise Import would refuse for
        // the simpler reason that an archive is already present, and the check meant here would
        // not be reached.
        ASSERT_FALSE(exe.HasArchive);
        const CurrentExe before = exe;
        auto report = Import(exe, source);
        ASSERT_FALSE(report.ok());
        // Only a part of the message is compared, since the rows spell out just the portion that
        // names the other archive.
        EXPECT_NE(report.error().reason.find(c.named), std::string::npos) << report.error().reason;
        EXPECT_EQ(report.error().path, path("game.exe"));
        EXPECT_SAME_BYTES(read("game.exe"), c.exe);
        EXPECT_EQ(exe, before);

        // Told to go on, it imports all the same.
        report = Import(exe, source, {}, OtherGameArchive::Import);
        ASSERT_TRUE(report.ok()) << report.error().describe();
        EXPECT_SAME_BYTES(read("game.exe"), c.exe + ArchiveBytes(600));
        EXPECT_TRUE(exe.HasArchive);
    }
}

#ifndef _WIN32  // permission bits and owners
// The executable is replaced whole: it keeps its permission bits (and, for
// root, its owner), and bytes another program appended after it was opened
// are never written over or dropped.
TEST_F(Archive, ImportReplacesTheExecutableWholeAndOnlyTheOneOpened) {
    const std::string original = exeBytes(2048);
    const std::string archive = ArchiveBytes(3000);
    const std::string exePath = write("game.exe", original);
    const std::string source = write("source.mpq", archive);
    // A mode unlikely to arise by default, so a replacement that merely took the standard
    // permissions would be noticed. The owner is changed only for root, since other users may not
    // give files away.
    ASSERT_EQ(::chmod(exePath.c_str(), 0751), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(exePath.c_str(), test::kUnprivileged, test::kUnprivileged), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(exePath.c_str(), &before), 0);
    CurrentExe exe = open(exePath);
    ASSERT_TRUE(Import(exe, source).ok());
    struct stat after {};
    ASSERT_EQ(::stat(exePath.c_str(), &after), 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with
    // set-user, set-group and sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_SAME_BYTES(read("game.exe"), original + archive);
    // The import builds a new file and puts it in the old one's place; no trace of it may remain
    // under another name.
    EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "source.mpq"}));

    const std::string grown = original + ArchiveBytes(700);
    // The CurrentExe remembers 2048 bytes, but the file has meanwhile become longer (2748) or
    // shorter (1000). Either must be refused, because copying by the remembered length would drop
    // the appended bytes or run past the end.
    for (const std::string& now : {grown, original.substr(0, 1000)}) {
        write("game.exe", original);
        CurrentExe stale = open(exePath);
        write("game.exe", now);
        auto report = Import(stale, source);
        ASSERT_FALSE(report.ok());
        EXPECT_NE(report.error().reason.find("changed"), std::string::npos);
        EXPECT_SAME_BYTES(read("game.exe"), now);
        EXPECT_EQ(stale.HasArchive, false);
    }
}
#endif

// Every call of the file layer an Import makes, failed in turn: the
// executable stays exactly as it was (or, at the last step only, holds the
// archive and the message says the new file is in place); nothing is left.
TEST_F(Archive, EachFailedStepOfAnImportKeepsTheExecutable) {
    const std::string original = exeBytes(1500);
    const std::string archive = ArchiveBytes(CopyChunk + 10);
    const std::string source = write("source.mpq", archive);
    const std::string exePath = write("game.exe", original);
    // A trial run without faults, whose counters tell how many calls of each kind one import
    // makes. It changes game.exe, so the loop below writes the original back before every run.
    CurrentExe probe = open(exePath);
    io::FaultInjector::reset();
    ASSERT_TRUE(Import(probe, source).ok());
    // Every call in turn, of every kind but the mapping: where that fails,
    // the scan reads instead and the Import goes on.
    const io::Op kinds[] = {io::Op::Open, io::Op::Read,   io::Op::Write,  io::Op::Resize,
                            io::Op::Sync, io::Op::Rename, io::Op::Remove, io::Op::Close,
                            io::Op::Stat, io::Op::Lock,   io::Op::Link,   io::Op::Attributes};
    // Pairs of a kind and a call number counted from 1, hence the inclusive bound below. If a
    // trial run makes three reads, read 1, read 2 and read 3 each get a run of their own.
    std::vector<std::pair<io::Op, std::uint64_t>> failing;
    for (io::Op op : kinds)
        for (std::uint64_t n = 1; n <= io::FaultInjector::calls(op); ++n)
            failing.emplace_back(op, n);
    // The last call of all, the one after which the new file is in place.
    const auto steps = io::FaultInjector::calls(io::Op::Any);
    // Guards against an empty list, with which the loop would check nothing and the test would
    // pass.
    ASSERT_GE(failing.size(), 3u);
    for (const auto& [op, n] : failing) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of kind " +
                     std::to_string(static_cast<int>(op)));
        write("game.exe", original);
        CurrentExe exe = open(exePath);
        io::FaultInjector::reset();
        io::FaultInjector::failAt(op, n, EIO);
        auto report = Import(exe, source);
        // A run that makes as many calls as the undisturbed one got to the very end, so its fault
        // hit the last call. This must be read before the reset.
        const bool last = io::FaultInjector::calls(io::Op::Any) == steps;
        io::FaultInjector::reset();
        ASSERT_FALSE(report.ok());
        const bool inPlace =
            report.error().reason.find("the new file is in place") != std::string::npos;
        // The message and the position of the fault have to agree: a failure before the last step
        // may not claim that the new file is in place, and one at the last step must say so.
        EXPECT_EQ(inPlace, last);
        EXPECT_SAME_BYTES(read("game.exe"), inPlace ? original + archive : original);
        // HasArchive follows what is on disk and not whether Import returned an error. After a
        // fault in the last step it is true although the call failed.
        EXPECT_EQ(exe.HasArchive, inPlace);
        EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "source.mpq"}));
    }
}

#ifndef _WIN32  // fork and kill
// A process killed part way through an Import, an Extract or a Save-like
// replacement: the executable is whole and as it was, or has the whole
// archive; no other file is left.
TEST_F(Archive, AnInterruptedImportOrExtractLeavesNothingBehind) {
    const std::string original = exeBytes(4096);
    // Twenty-four chunks make the copy long enough that a kill after a few milliseconds can fall
    // in the middle of it. The delays vary the point reached, and since the timing is not fixed,
    // the checks accept both outcomes.
    const std::string archive = ArchiveBytes(24 * CopyChunk);
    const std::string source = write("source.mpq", archive);
    const std::string exePath = write("game.exe", original);
    const std::string withArchive = original + archive;
    for (int delayMs : {1, 5, 20}) {
        SCOPED_TRACE(delayMs);
        for (bool extract : {false, true}) {
            write("game.exe", extract ? withArchive : original);
            CurrentExe exe = open(exePath);
            // The child works on its own copy of exe, so the parent learns the outcome only from
            // the files. The child leaves through _exit, which skips destructors and exit
            // handlers; the temporary directory therefore stays for the parent to look at.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const bool ok =
                    extract ? Extract(exe, path("out.mpq")).ok() : Import(exe, source).ok();
                ::_exit(ok ? 0 : 1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid, SIGKILL);
            // The child is waited for before anything is read, so it can no longer change the
            // files. Its status is not examined, since it may have finished before the signal
            // came.
            int status = 0;
            ::waitpid(pid, &status, 0);
            const std::string now = read("game.exe");
            if (extract) {
                // Extract only reads the executable, so there is no second permitted state here as
                // there is for Import. For out.mpq there are two: absent, or complete; a partial
                // file fails the test.
                EXPECT_EQ(now, withArchive);
                const auto names = listing();
                EXPECT_TRUE(
                    names == (std::vector<std::string>{"game.exe", "source.mpq"}) ||
                    (names == std::vector<std::string>{"game.exe", "out.mpq", "source.mpq"} &&
                     read("out.mpq") == archive));
                // Cleared for the next delay, whose result would otherwise be hidden by a file
                // from this round. Nothing happens if it does not exist.
                std::filesystem::remove(path("out.mpq"));
            } else {
                EXPECT_TRUE(now == original || now == withArchive) << now.size();
                EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "source.mpq"}));
            }
        }
    }
}
#endif

#ifndef _WIN32  // flock; see the Windows tests for its form there
// Import, Remove and Extract onto a file that another program is writing
// (holding its lock) fail at once with an access error, changing nothing.
TEST_F(Archive, AFileLockedByAnotherWriterIsLeftAlone) {
    // The executable is 2048 bytes long, a multiple of 512, so the variant with an archive is
    // recognised on opening. That decides which operations a round can try: Import for the plain
    // file, Extract and Remove for the other.
    const std::string plain = exeBytes(2048);
    const std::string withArchive = plain + ArchiveBytes(1000);
    const std::string source = write("source.mpq", ArchiveBytes(600));
    const std::string out = write("out.mpq", "another program's file");
    for (const std::string& bytes : {plain, withArchive}) {
        const std::string exePath = write("game.exe", bytes);
        CurrentExe exe = open(exePath);
        const std::string locked = exe.HasArchive ? out : exePath;
        // An flock lock belongs to the open file description, so a second open in this same
        // process conflicts with the operation just as another program's would. LOCK_NB keeps the
        // test from hanging if the lock cannot be had.
        const int other = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        std::vector<Error> errors;
        if (exe.HasArchive) {
            if (auto w = Extract(exe, out); !w) errors.push_back(w.error());
            ::close(other);
            // The first lock was on the output file for Extract. Remove changes the executable, so
            // the lock has to be taken on that file before it is called.
            const int again = ::open(exePath.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
            if (auto st = Remove(exe); !st) errors.push_back(st.error());
            ::close(again);
        } else {
            if (auto r = Import(exe, source); !r) errors.push_back(r.error());
            ::close(other);
        }
        // An operation that succeeded adds no error, so this count proves that each call was
        // refused: two for Extract and Remove, one for Import.
        ASSERT_EQ(errors.size(), exe.HasArchive ? 2u : 1u);
        for (const Error& e : errors) {
            EXPECT_EQ(e.kind, ErrorKind::Access);
            EXPECT_EQ(e.reason, io::kLockedText);
        }
        EXPECT_SAME_BYTES(read("game.exe"), bytes);
        EXPECT_SAME_BYTES(read("out.mpq"), "another program's file");
        EXPECT_EQ(exe.HasArchive, bytes == withArchive);
    }
}
#endif

// --- Extract ------------------------------------------------------------------

TEST_F(Archive, ExtractWritesExactlyTheArchive) {
    const std::string archive = ArchiveBytes(3000);
    const std::string original = exeBytes(1024) + archive;
    CurrentExe exe = open(write("game.exe", original));
    ASSERT_EQ(exe.ExeLength, 1024u);

    // A new name is created; an existing file is replaced.
    for (const char* earlier : {"", "an older and much longer file than the archive"}) {
        SCOPED_TRACE(earlier);
        std::filesystem::remove(path("game.mpq"));
        if (*earlier) write("game.mpq", std::string(earlier) + std::string(10000, 'x'));
        auto written = Extract(exe, path("game.mpq"));
        ASSERT_TRUE(written.ok()) << written.error().describe();
        EXPECT_EQ(*written, archive.size());
        EXPECT_SAME_BYTES(read("game.mpq"), archive);
        EXPECT_SAME_BYTES(read("game.exe"), original);
        EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "game.mpq"}));
        EXPECT_EQ(exe.ExeLength, 1024u);
        EXPECT_EQ(exe.HasArchive, true);
    }
}

TEST_F(Archive, ExtractToHandsOverExactlyTheArchive) {
    const std::string archive = ArchiveBytes(CopyChunk + 3000);
    const std::string original = exeBytes(1024) + archive;
    CurrentExe exe = open(write("game.exe", original));
    std::string got;
    std::size_t pieces = 0;
    // The sink receives the archive in order, piece by piece, and an empty Status tells ExtractTo
    // to go on. CopyChunk + 3000 bytes arrive as one full chunk and a rest of 3000, hence two
    // calls.
    auto handed = ExtractTo(exe, [&](std::string_view piece) -> Status {
        got.append(piece);
        ++pieces;
        return {};
    });
    ASSERT_TRUE(handed.ok()) << handed.error().describe();
    EXPECT_EQ(*handed, archive.size());
    EXPECT_EQ(pieces, 2u);
    EXPECT_SAME_BYTES(got, archive);
    EXPECT_SAME_BYTES(read("game.exe"), original);
}

TEST_F(Archive, ExtractToRefusesWhatIsNoLongerThereAndStopsAtAFailedSink) {
    const std::string archive = ArchiveBytes(3000);
    const std::string exePath = write("game.exe", exeBytes(1024) + archive);
    const CurrentExe exe = open(exePath);
    // A sink that accepts everything, so that failures in the calls using it come from the
    // executable's side.
    const auto keep = [](std::string_view) -> Status { return {}; };

    CurrentExe plain = open(write("plain.exe", exeBytes(2048)));
    auto none = ExtractTo(plain, keep);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().reason, kNoArchiveText);

    // The sink's own error must come back with its reason unchanged, so a caller can tell why its
    // output failed. The read error further down names the executable instead.
    auto refused =
        ExtractTo(exe, [](std::string_view) -> Status { return Error::other("", "cannot write"); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().reason, "cannot write");

    io::FaultInjector::failAt(io::Op::Read, 1, EIO);
    auto unread = ExtractTo(exe, keep);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().path, exePath);
    io::FaultInjector::reset();

    // Cut back to the executable since it was opened: nothing to hand over.
    write("game.exe", exeBytes(1024));
    // exe still believes in an archive behind offset 1024, where the file now ends. The result
    // must be an error recognised by IsShortened, not a success with zero bytes.
    auto cut = ExtractTo(exe, keep);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(io::IsShortened(cut.error()));
}

TEST_F(Archive, ExtractThatFailsLeavesNoHalfFileAndTheEarlierFile) {
    // Two full chunks and one byte make three pieces, so faults in the second write and third read
    // fall in the middle of the work. The sync and rename rows fail after the writing; that the
    // earlier file survives both shows that it is not touched until the new one is complete and
    // renamed.
    const std::string archive = ArchiveBytes(2 * CopyChunk + 1);
    const std::string original = exeBytes(512) + archive;
    const std::string earlier = "the earlier file";
    const test::FaultCase cases[] = {
        {"DiskFullPartWay", io::Op::Write, 2, ENOSPC, ErrorKind::DiskFull},
        {"FolderNotWritable", io::Op::Open, 2, EACCES, ErrorKind::Access},
        {"ReadErrorPartWay", io::Op::Read, 3, EIO, ErrorKind::Other},
        {"SyncFails", io::Op::Sync, 1, ENOSPC, ErrorKind::DiskFull},
        {"RenameFails", io::Op::Rename, 1, EBUSY, ErrorKind::Access},
    };
    const std::string exePath = write("game.exe", original);
    CurrentExe exe = open(exePath);
    // Each fault runs once with no file under the target name and once over an existing one. In
    // the first case nothing may appear there; in the second the old content must remain.
    for (bool withEarlier : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withEarlier ? " over an earlier file" : ""));
            std::filesystem::remove(path("out.mpq"));
            if (withEarlier) write("out.mpq", earlier);
            c.arm();
            auto written = Extract(exe, path("out.mpq"));
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().kind, c.kind);
            io::FaultInjector::reset();
            if (withEarlier) {
                EXPECT_SAME_BYTES(read("out.mpq"), earlier);
                EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "out.mpq"}));
            } else {
                EXPECT_EQ(listing(), std::vector<std::string>{"game.exe"});
            }
            EXPECT_SAME_BYTES(read("game.exe"), original);
            EXPECT_EQ(exe.HasArchive, true);
        }
    }
}

#ifndef _WIN32  // symbolic links
TEST_F(Archive, ExtractOntoTheExecutableItselfIsRefused) {
    const std::string original = exeBytes(1024) + ArchiveBytes(700);
    const std::string exePath = write("game.exe", original);
    // The folder must exist for the path through sub/.. to resolve. Together with the hard and the
    // symbolic link this gives four spellings of one file, which a plain comparison of path
    // strings would not recognise as the same.
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_hard_link(exePath, path("hard.exe"));
    std::filesystem::create_symlink(exePath, path("soft.exe"));
    CurrentExe exe = open(exePath);
    for (const std::string& target :
         {exePath, path("sub/../game.exe"), path("hard.exe"), path("soft.exe")}) {
        SCOPED_TRACE(target);
        auto written = Extract(exe, target);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().reason, kExtractOntoItselfText);
        // Had any spelling slipped through, the executable would have been replaced by its own
        // archive.
        EXPECT_SAME_BYTES(read("game.exe"), original);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"game.exe", "hard.exe", "soft.exe", "sub"}));
}
#endif

// The names found where the archive was, or was not yet, are dropped by Remove
// and Import; those inside the executable stay in their order.
TEST_F(Archive, RemoveAndImportDropTheNamesOutsideTheExecutable) {
    const std::string head = exeBytes(1536);
    const std::string archive = ArchiveBytes(4000);
    const std::string source = write("maps.mpq", archive);
    // The last byte of the executable is at offset 1535: "edge" ends on it.
    const std::vector<std::string> names{"kept", "edge", "across", "inside"};
    // Offsets count from 1 and the executable ends at 1536. The name "edge" at 1533 fills 1533 to
    // 1536 and is kept; "across" at 1534 would reach 1539 and is dropped although it begins
    // inside; "inside" at 1601 lies wholly beyond.
    const std::vector<FilePos> offsets{11, 1533, 1534, 1601};
    struct Case {
        const char* name;
        bool remove;  // else Import into the executable without its archive
        std::vector<FilePos> kept;
    } cases[] = {
        {"Remove", true, {11, 1533}},
        {"Import", false, {11, 1533}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exePath = write("game.exe", c.remove ? head + archive : head);
        CurrentExe exe = open(exePath);
        for (std::size_t i = 0; i < names.size(); ++i) StoreFound(exe, names[i], offsets[i]);
        // A third list that runs parallel to the names and offsets. Its values are distinct so
        // that dropping the wrong entry, or forgetting this list, would show: 5 and 6 must remain
        // beside the first two names.
        exe.foundEdited = {5, 6, 7, 8};
        if (c.remove)
            ASSERT_TRUE(Remove(exe).ok());
        else
            ASSERT_TRUE(Import(exe, source).ok());
        EXPECT_EQ(exe.FoundOffsets, c.kept);
        EXPECT_EQ(exe.FoundNames, (std::vector<std::string>{"kept", "edge"}));
        EXPECT_EQ(exe.foundEdited, (std::vector<std::uint64_t>{5, 6}));
    }

    // None left: one free slot.
    CurrentExe exe = open(write("game.exe", head + archive));
    StoreFound(exe, "inside", 1601);
    ASSERT_TRUE(Remove(exe).ok());
    EXPECT_EQ(exe.FoundOffsets, std::vector<FilePos>{0});
    EXPECT_EQ(exe.FoundNames, std::vector<std::string>{""});
}

// --- Remove -------------------------------------------------------------------

#ifndef _WIN32  // permission bits and inode numbers
TEST_F(Archive, RemoveCutsTheFileInPlace) {
    const std::string head = exeBytes(1536);
    const std::string exePath = write("game.exe", head + ArchiveBytes(4000));
    CurrentExe exe = open(exePath);
    ASSERT_TRUE(exe.HasArchive);
    // In place: the same file, not a new one written under the old name.
    ASSERT_EQ(::chmod(exePath.c_str(), 0751), 0);
    struct stat before {};
    ASSERT_EQ(::stat(exePath.c_str(), &before), 0);

    // Counting starts here, so that only the calls of Remove are seen: one cut, one sync and no
    // write. The unchanged inode number below confirms that the file was shortened and not
    // replaced, unlike in Import.
    io::FaultInjector::reset();
    ASSERT_TRUE(Remove(exe).ok());
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Write), 0u);
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Resize), 1u);
    EXPECT_EQ(io::FaultInjector::calls(io::Op::Sync), 1u);  // on the disk before success
    EXPECT_SAME_BYTES(read("game.exe"), head);
    struct stat after {};
    ASSERT_EQ(::stat(exePath.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_EQ(exe.ExeLength, 1536u);
    EXPECT_EQ(exe.HasArchive, false);

    // Nothing left to remove.
    Status again = Remove(exe);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().reason, kNoArchiveText);
    EXPECT_SAME_BYTES(read("game.exe"), head);
}
#endif

TEST_F(Archive, RemoveThatFailsKeepsTheArchive) {
    const std::string original = exeBytes(1024) + ArchiveBytes(3000);
    // The faults cover opening, locking and cutting. In every row the CurrentExe must still say
    // that there is an archive, matching the untouched file, so that Remove can be tried again.
    const test::FaultCase cases[] = {
        {"ReadOnlyFile", io::Op::Open, 1, EACCES, ErrorKind::Access},
        {"RunningProgram", io::Op::Open, 1, ETXTBSY, ErrorKind::Access},
        {"CutFails", io::Op::Resize, 1, EIO, ErrorKind::Other},
        {"LockFails", io::Op::Lock, 1, EIO, ErrorKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exePath = write("game.exe", original);
        CurrentExe exe = open(exePath);
        const CurrentExe before = exe;
        c.arm();
        Status st = Remove(exe);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().kind, c.kind);
        EXPECT_SAME_BYTES(read("game.exe"), original);
        EXPECT_EQ(exe, before);
    }
}

TEST_F(Archive, RemoveOfAFileThatShrankSinceItWasOpenedDoesNotPadIt) {
    const std::string exePath = write("game.exe", exeBytes(2048) + ArchiveBytes(100));
    CurrentExe exe = open(exePath);
    // The snapshot says to cut at 2048, but the file now has 1000 bytes. Setting a file to a
    // greater length extends it with zero bytes, so Remove has to notice the difference and
    // refuse.
    write("game.exe", exeBytes(1000));
    ASSERT_FALSE(Remove(exe).ok());
    EXPECT_SAME_BYTES(read("game.exe"), exeBytes(1000));
}

// --- whole round trips and sizes ----------------------------------------------

TEST_F(Archive, ExtractRemoveImportGivesBackTheFile) {
    // The two lengths differ in what opening can find: 4096 is a multiple of 512, 1000 is not. For
    // the second the archive has to be put there by Import, as opening the finished file would not
    // report one.
    for (std::size_t exeLength : {std::size_t{4096}, std::size_t{1000}}) {
        SCOPED_TRACE(exeLength);
        const std::string original = exeBytes(exeLength) + ArchiveBytes(CopyChunk + 4321);
        const std::string exePath = write("game.exe", original);
        CurrentExe exe;
        if (exeLength % 512 == 0) {
            exe = open(exePath);
        } else {
            // Imported behind a length that is not a multiple of 512, the
            // archive is known until the file is opened again.
            exe = open(write("game.exe", exeBytes(exeLength)));
            ASSERT_TRUE(Import(exe, write("first.mpq", ArchiveBytes(CopyChunk + 4321))).ok());
        }
        ASSERT_SAME_BYTES(read("game.exe"), original);
        ASSERT_TRUE(exe.HasArchive);
        // The order matters: the archive is saved to game.mpq before Remove cuts it off, and the
        // last Import takes it from there. The same exe passes through all three steps, so each
        // must leave it fit for the next.
        ASSERT_TRUE(Extract(exe, path("game.mpq")).ok());
        ASSERT_TRUE(Remove(exe).ok());
        EXPECT_SAME_BYTES(read("game.exe"), exeBytes(exeLength));
        auto report = Import(exe, path("game.mpq"));
        ASSERT_TRUE(report.ok());
        ASSERT_TRUE(report->imported);
        EXPECT_SAME_BYTES(read("game.exe"), original);
        // The bytes are the same for both lengths, yet only behind 4096 is the archive found
        // again. No padding question was passed, so the one behind 1000 stays off the grid.
        EXPECT_EQ(open(exePath).HasArchive, exeLength % 512 == 0);
    }
}

TEST_F(Archive, CopiesInPiecesOfCopyChunkBytes) {
    struct Case {
        std::size_t length;
        std::uint64_t pieces;
    } cases[] = {{CopyChunk, 1}, {CopyChunk + 1, 2}, {16 * CopyChunk + 12345, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string archive = ArchiveBytes(c.length);
        const std::string head = exeBytes(2560);
        const std::string exePath = write("game.exe", head);
        const std::string source = write("source.mpq", archive);
        CurrentExe exe = open(exePath);

        io::FaultInjector::reset();
        auto report = Import(exe, source);
        ASSERT_TRUE(report.ok());
        // The executable's 2560 bytes into the new file, then the archive.
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Write), 1 + c.pieces);
        EXPECT_SAME_BYTES(read("game.exe"), head + archive);

        io::FaultInjector::reset();
        ASSERT_TRUE(Extract(exe, path("out.mpq")).ok());
        // Extract writes nothing but the archive, so the extra write that Import needs for the
        // executable does not appear here.
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Write), c.pieces);
        EXPECT_SAME_BYTES(read("out.mpq"), archive);
    }
}

TEST_F(Archive, OffsetsPastFourGibibytesAreExact) {
    // A sparse executable of just over 4 GiB: the positions need 64 bits,
    // the file takes almost no room.
    constexpr std::uint64_t n = (std::uint64_t{4} << 30) + 1024;
    const std::string exePath = sparse("big.exe", n, {{0, "MZ"}});
    const std::string archive = ArchiveBytes(CopyChunk + 77);
    CurrentExe exe = open(exePath);
    ASSERT_EQ(exe.ExeLength, n);

    ASSERT_TRUE(Import(exe, write("source.mpq", archive)).ok());
    // Only the size is checked, which spares reading more than 4 GiB into memory; the archive
    // itself is compared after it has been extracted through the 64-bit offset.
    EXPECT_EQ(std::filesystem::file_size(exePath), n + archive.size());
    CurrentExe reopened = open(exePath);
    EXPECT_EQ(reopened.ExeLength, n);
    EXPECT_TRUE(reopened.HasArchive);

    ASSERT_TRUE(Extract(reopened, path("out.mpq")).ok());
    EXPECT_SAME_BYTES(read("out.mpq"), archive);
    ASSERT_TRUE(Remove(reopened).ok());
    EXPECT_EQ(std::filesystem::file_size(exePath), n);
}

// The plans of Import and Remove write nothing and say what the commands
// then do.
TEST_F(Archive, ThePlansOfImportAndRemoveAreWhatTheyDo) {
    const std::string archive = ArchiveBytes(5000);
    const std::string exePath = write("game.exe", exeBytes(1000));
    const std::string source = write("source.mpq", exeBytes(1536) + archive);
    CurrentExe exe = open(exePath);
    // Sums the kinds of calls that would alter a file or its name. Zero after a plan proves that
    // it only looked.
    auto changing = [] {
        return io::FaultInjector::calls(io::Op::Write) + io::FaultInjector::calls(io::Op::Rename) +
               io::FaultInjector::calls(io::Op::Resize) + io::FaultInjector::calls(io::Op::Link);
    };
    io::FaultInjector::reset();
    int asked = 0;
    // Counts the calls and answers yes, since the count is at least 1 after the increment. The
    // plan therefore has to put the question itself and work the padding into its numbers.
    const PadQuestion pad = [&asked](std::uint64_t, std::uint64_t) { return ++asked > 0; };
    auto plan = PlanImport(exe, source, pad);
    ASSERT_TRUE(plan.ok()) << plan.error().describe();
    EXPECT_EQ(changing(), 0u);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(plan->imports);
    EXPECT_EQ(plan->target, exePath);
    EXPECT_EQ(plan->sourceStart, 1536u);
    // The archive goes to 1024 and not 1000 because of the padding, and with 5000 bytes of archive
    // the file will be 6024 bytes long. The 1536 bytes before the source's archive do not count.
    EXPECT_EQ(plan->at, 1024u);
    EXPECT_EQ(plan->newLength(), 1024u + archive.size());
    EXPECT_SAME_BYTES(read("game.exe"), exeBytes(1000));

    // The checks of the import: a file changed since it was opened.
    write("game.exe", exeBytes(1001));
    // One byte more than at opening is enough for a refusal. The plan runs this check too, so that
    // it does not promise what Import would then reject.
    auto changed = PlanImport(exe, source, pad);
    ASSERT_FALSE(changed.ok());
    EXPECT_NE(changed.error().reason.find("changed since it was opened"), std::string::npos);
    write("game.exe", exeBytes(1000));

    auto report = Import(exe, source, pad);
    ASSERT_TRUE(report.ok()) << report.error().describe();
    // The plan was made before exe changed; its number is held against the real file afterwards.
    EXPECT_EQ(read("game.exe").size(), plan->newLength());

    io::FaultInjector::reset();
    auto cut = PlanRemove(exe);
    ASSERT_TRUE(cut.ok()) << cut.error().describe();
    EXPECT_EQ(changing(), 0u);
    EXPECT_EQ(cut->length, plan->newLength());
    // Remove will cut from 6024 back to 1024, not to the 1000 bytes the file had at first, because
    // the padding has become part of the executable.
    EXPECT_EQ(cut->newLength, 1024u);
    ASSERT_TRUE(Remove(exe).ok());
    EXPECT_EQ(read("game.exe").size(), cut->newLength);
    auto none = PlanRemove(exe);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().reason, kNoArchiveText);
}

}  // namespace
}  // namespace corvatel
