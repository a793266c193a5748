/*
 * Runs the archive commands on small synthetic executables and compares the exit status, both
 * output streams and the bytes left on disk. Most tests are tables of cases: a loop writes or
 * reuses the files, runs the tool in-process and checks what remains. The fixture's head and
 * archive are the shared building blocks, and an executable with an archive is simply the two
 * joined. Failures of the file system come from io::FaultInjector, which makes the nth call of one
 * kind fail, so those tests depend on the order of calls in the code they run.
 */
#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/edit/archive.h"
#include "core/io/copy.h"

namespace corvatel::cli {
namespace {

using corvatel::test::ExeBuilder;
using corvatel::test::MissingFileReason;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Supplies the two byte strings that the tests join, cut and compare. Both are const, so a test
// that needs a damaged or unaligned variant builds its own copy.
class ArchiveCommands : public test::CliTest {
protected:
    // 2048 is four times 512, so an archive joined directly to this head starts where it can be
    // found again.
    const std::string head = ExeBuilder(2048).bytes();
    // 3008 bytes in all: the 3000 asked for and 8 more. The messages and declared sizes expected
    // below use 3008.
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();

    // The synthetic archive has no tables, so Import warns that the archive
    // library cannot open it (in a build with the library); err without
    // that line.
    static std::string otherWarnings(const std::string& err) {
        // Goes through err line by line, each piece keeping its newline, and drops those that
        // mention the archive library. From "a\n", a library line and "b\n" it returns "a\nb\n".
        std::string kept;
        std::size_t from = 0;
        for (std::size_t end; (end = err.find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string line = err.substr(from, end + 1 - from);
            if (line.find("archive library") == std::string::npos) kept += line;
        }
        // Text after the last newline is kept unfiltered, so an unterminated message still shows
        // up in the comparison.
        return kept + err.substr(from);
    }
};

// One chain on the same file: each step starts from what the step before left, so the statuses are
// asserted and a failure ends the test instead of causing misleading ones further on.
TEST_F(ArchiveCommands, ImportExtractRemove) {
    const std::string exe = write("game.exe", head);
    const std::string source = write("maps.mpq", archive);

    auto o = run({"import", exe, source});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "\"" + source + "\" was imported into \"" + exe + "\" successfully.\n");
    EXPECT_EQ(otherWarnings(o.err), "");
    EXPECT_EQ(read("game.exe"), head + archive);

    o = run({"--json", "extract", exe, path("out.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["archiveStart"], 2048);
    EXPECT_EQ(o.json()["archiveLength"], archive.size());
    EXPECT_EQ(read("out.mpq"), archive);

    // The same extraction without --json, into a second file, so that the comparison of bytes
    // cannot pass on what the first run wrote.
    o = run({"extract", exe, path("out2.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Extracted the archive of " + exe + " (3008 bytes from offset 2048) to " +
                         path("out2.mpq") + "\n");
    EXPECT_EQ(read("out2.mpq"), archive);

    o = run({"remove", exe, "--yes"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Removed the archive of " + exe + ": 3008 bytes cut off at offset 2048\n");
    EXPECT_EQ(read("game.exe"), head);
    // --yes answers in advance, so the scripted terminal must not have been asked.
    EXPECT_THAT(terminal.questions, IsEmpty());

    // The source is now itself an executable with an archive. The part from offset 2048 is
    // imported and not the whole file; otherwise the result would be head, head and archive.
    o = run({"--json", "import", exe, write("other.exe", head + archive)});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["sourceStart"], 2048);
    EXPECT_EQ(o.json()["exeLength"], 2048);
    EXPECT_EQ(read("game.exe"), head + archive);
}

// The files are written once and shared by all cases, so their contents are compared after each
// one: a case that changed a file would be named by its own trace.
TEST_F(ArchiveCommands, RefusedWithExit1AndNothingChanged) {
    const std::string plain = write("plain.exe", head);
    const std::string withArchive = write("full.exe", head + archive);
    // Offset 700 is not a multiple of 512, so the archive in this file is not found although its
    // bytes are there.
    const std::string noArchive = write("none.bin", ExeBuilder(0).archiveAt(700, 100).bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"ImportIntoAFileWithAnArchive",
         {"import", withArchive, write("a.mpq", archive)},
         withArchive + ": " + std::string(kHasArchiveText)},
        {"ImportOfAFileWithoutArchive",
         {"import", plain, noArchive},
         noArchive + ": This file does not contain an mpq archive."},
        {"ExtractWithoutArchive",
         {"extract", plain, path("x.mpq")},
         plain + ": This file does not contain an mpq archive."},
        {"RemoveWithoutArchive",
         {"remove", "--yes", plain},
         plain + ": This file does not contain an mpq archive."},
        {"ExtractOntoItself",
         {"extract", withArchive, withArchive},
         withArchive + ": " + std::string(kExtractOntoItselfText)},
        {"MissingFile",
         {"extract", path("missing.exe"), path("x.mpq")},
         path("missing.exe") + ": " + MissingFileReason()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "corvatel: " + c.message + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read("plain.exe"), head);
        EXPECT_EQ(read("full.exe"), head + archive);
        // The cases that extract name x.mpq as their target; a refusal must not leave even an
        // empty file there.
        EXPECT_FALSE(std::filesystem::exists(path("x.mpq")));
    }
}

// "y" and " Yes " remove the archive, so case and surrounding spaces do not matter. An empty line
// and the end of input both count as no, since the removal is permanent.
TEST_F(ArchiveCommands, RemoveAsksOnTheTerminalOrRefuses) {
    struct Case {
        const char* name;
        bool interactive;
        std::vector<std::string> answers;
        bool removed;
    } cases[] = {
        {"NoTerminal", false, {}, false},       {"AnsweredY", true, {"y"}, true},
        {"AnsweredYes", true, {" Yes "}, true}, {"AnsweredNo", true, {"n"}, false},
        {"JustEnter", true, {""}, false},       {"EndOfInput", true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because a case that answers yes has cut the archive off.
        const std::string exe = write("game.exe", head + archive);
        // Also clears the questions recorded so far; without that the count of one below would
        // fail from the second question on.
        terminal = {};
        terminal.isInteractive = c.interactive;
        // With no answers in the script, ask returns nullopt, the end of input. That is not the
        // same as one empty answer, which stands for Enter alone.
        terminal.answers.assign(c.answers.begin(), c.answers.end());
        auto o = run({"remove", exe});
        EXPECT_EQ(o.status, c.removed ? 0 : 1) << o.err;
        EXPECT_EQ(read("game.exe"), c.removed ? head : head + archive);
        // Without a terminal no question may be put; the message has to point to --yes instead.
        if (!c.interactive) {
            EXPECT_THAT(terminal.questions, IsEmpty());
            EXPECT_THAT(o.err, HasSubstr("--yes"));
        } else {
            ASSERT_EQ(terminal.questions.size(), 1u);
            EXPECT_THAT(terminal.questions[0], HasSubstr("Are you sure you want to permanently\n"
                                                         "remove the MPQ archive from this file?"));
        }
        if (!c.removed) {
            EXPECT_THAT(o.err, HasSubstr("not removed"));
        }
    }
}

// Makes one call fail in the middle of a command and checks the wording and that the disk is as
// before. In each case nth counts calls of that kind, so a new open or write in a command can
// shift which step fails.
TEST_F(ArchiveCommands, WriteErrorsUseTheSharedTexts) {
    // Larger than two copy chunks, so that the copy needs more than one write and a failure of the
    // second one comes when part of the data is already written.
    const std::string bigArchive = ExeBuilder(0).archiveAt(0, 2 * CopyChunk).bytes();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        io::Op op;
        std::uint64_t nth;
        int err;
        std::string cause;
    } cases[] = {
        {"ImportDiskFull",
         {"import", path("plain.exe"), path("big.mpq")},
         io::Op::Write,
         2,
         ENOSPC,
         "Disk full."},
        {"ImportInUse",
         {"import", path("plain.exe"), path("big.mpq")},
         io::Op::Write,
         1,
         ETXTBSY,
         "Cannot write to file. The file is being used by another program."},
        {"ExtractDiskFull",
         {"extract", path("full.exe"), path("out.mpq")},
         io::Op::Write,
         2,
         ENOSPC,
         "Disk full."},
        {"ExtractFolderLocked",
         {"extract", path("full.exe"), path("out.mpq")},
         io::Op::Open,
         3,
         EACCES,
         "Cannot write to file. The file is being used by another program."},
        // Opens: for the command's lock, to read it, for Remove's lock, to cut it.
        {"RemoveReadOnly",
         {"remove", "--yes", path("full.exe")},
         io::Op::Open,
         4,
         EROFS,
         "Cannot write to file. The file is being used by another program."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("plain.exe", head);
        write("full.exe", head + bigArchive);
        write("big.mpq", bigArchive);
        // Clears earlier counts, so that nth is counted from the start of the command and not from
        // the preparation of the files.
        io::FaultInjector::reset();
        io::FaultInjector::failAt(c.op, c.nth, c.err);
        auto o = run(c.args);
        // The injector's state outlives the run, so it is cleared before the files are read back
        // for the checks.
        io::FaultInjector::reset();
        EXPECT_EQ(o.status, 1);
        // The shared text is followed by an opening parenthesis, so a message that gives the cause
        // with no detail after it does not pass.
        EXPECT_THAT(o.err, HasSubstr(": " + c.cause + " ("));
        EXPECT_EQ(read("plain.exe"), head);
        EXPECT_EQ(read("full.exe"), head + bigArchive);
        EXPECT_FALSE(std::filesystem::exists(path("out.mpq")));
        // The whole folder is compared, so a temporary file left behind by the failed write is
        // noticed too. The app entry is the folder that SetUp makes.
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "big.mpq", "full.exe", "plain.exe"}));
    }
}

// Each case gives the executable and source to import, the exact bytes expected and whether a
// later info finds the archive. An unaligned import succeeds with a warning, so status 0 is
// expected throughout.
TEST_F(ArchiveCommands, ImportWarnsOfACutArchiveAndOfAnUnalignedExecutable) {
    const std::string odd = ExeBuilder(1000).bytes();
    // 1000 + 24 = 1024, the next multiple of 512.
    const std::string zeros(24, '\0');
    struct Case {
        const char* name;
        std::string exe, source;
        bool align;
        std::string result;                 // the executable afterwards
        std::vector<std::string> warnings;  // in the one line on stderr; none: silent
        bool foundAgain;
    } cases[] = {
        {"Complete", head, archive, false, head + archive, {}, true},
        {"CutShort",
         head,
         archive.substr(0, 1000),
         false,
         head + archive.substr(0, 1000),
         {"maps.mpq: the archive's header declares 3008 bytes, but only 1000 follow"},
         true},
        {"Unaligned",
         odd,
         archive,
         false,
         odd + archive,
         {"game.exe: the file is 1000 bytes, not a multiple of 512: the archive will not be "
          "found once the file is opened again",
          "--align", "1024 bytes"},
         false},
        {"UnalignedPadded",
         odd,
         archive,
         true,
         odd + zeros + archive,
         {"game.exe: padded with 24 zero bytes to 1024 bytes",
          "remove cuts the file back to 1024 bytes"},
         true},
        {"AlignedAlready", head, archive, true, head + archive, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", c.exe);
        std::vector<std::string> args{"import", exe, write("maps.mpq", c.source)};
        if (c.align) args.push_back("--align");
        auto o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read("game.exe"), c.result);
        const std::string err = otherWarnings(o.err);
        if (c.warnings.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_THAT(err, ::testing::StartsWith("corvatel: warning: "));
            for (const auto& w : c.warnings) EXPECT_THAT(err, HasSubstr(w));
        }

        // A separate run, so the archive is searched for from the file alone: at offset 1000 it is
        // missed, at 1024 it is found.
        const auto doc = run({"--json", "info", exe}).json();
        EXPECT_EQ(doc["hasArchive"], c.foundAgain);
        // With no archive found there is nothing to remove, and the checks below would not apply.
        if (!c.foundAgain) continue;
        // What comes before the archive counts as the executable, padding included: for
        // UnalignedPadded that is 4032 - 3008 = 1024, not the original 1000.
        EXPECT_EQ(doc["exeLength"], c.result.size() - c.source.size());
        ASSERT_EQ(run({"remove", "--yes", exe}).status, 0);
        // Removal cuts where the archive starts, so the 24 zero bytes stay.
        EXPECT_EQ(read("game.exe"), c.result.substr(0, c.result.size() - c.source.size()));
    }
}

// The padding goes into the import's new file: the executable is never cut or
// lengthened in place, a failed import leaves it as it was, and the padding is
// told only once the import is done.
TEST_F(ArchiveCommands, AlignPadsInTheNewFileAndSaysSoOnlyAfterSuccess) {
    const std::string odd = ExeBuilder(1000).bytes();
    const std::string zeros(24, '\0');
    struct Case {
        const char* name;
        io::Op op;  // the call that fails; Any: none
        int err;
        std::string said;  // in stderr
    } cases[] = {
        {"Imported", io::Op::Any, 0, "padded with 24 zero bytes to 1024 bytes"},
        {"DiskFullInTheCopy", io::Op::Write, ENOSPC, "Disk full."},
        {"ReplacementNotMoved", io::Op::Rename, EACCES, "Cannot write to file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", odd);
        const std::string source = write("maps.mpq", archive);
        io::FaultInjector::reset();
        // The first call of the chosen kind fails. Any stands for no fault, so the successful case
        // goes through the same loop.
        if (c.op != io::Op::Any) io::FaultInjector::failAt(c.op, 1, c.err);
        auto o = run({"import", "--align", exe, source});
        // Read before the reset, which would clear the count.
        const std::uint64_t resized = io::FaultInjector::calls(io::Op::Resize);
        io::FaultInjector::reset();
        EXPECT_EQ(resized, 0u);
        EXPECT_THAT(o.err, HasSubstr(c.said));
        if (c.op == io::Op::Any) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(read("game.exe"), odd + zeros + archive);
            continue;
        }
        EXPECT_EQ(o.status, 1);
        // A message about padding here would describe a file that was not changed.
        EXPECT_THAT(o.err, Not(HasSubstr("padded")));
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read("game.exe"), odd);
    }
}

// Covers the extra line that explains why no archive was found, in the commands that fail for it
// and in info, which reports it as data.
TEST_F(ArchiveCommands, ALaterFormatIsNamedWhereNoArchiveIsFound) {
    // "MPQ" 1A with a header size of 208 and format version 3.
    const std::string laterHeader("MPQ\x1A\xD0\0\0\0\x10\0\0\0\x03\0", 14);
    // put counts from 1: position 1025 is the offset 1024 named in the message, and the "x" at
    // 3000 makes the file 3000 bytes long.
    const std::string later =
        write("later.exe", ExeBuilder(0).put(1025, laterHeader).put(3000, "x").bytes());
    const std::string plain = write("plain.exe", head);
    const std::string noArchive = "This file does not contain an mpq archive.";
    const std::string line =
        "It holds an archive of a later format (format version 3, header size 208) at offset "
        "1024; only archives whose header size is 32 are recognised.";
    // The last case is the control: without a later header the message ends after its first line.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"ImportFrom",
         {"import", plain, later},
         "corvatel: " + later + ": " + noArchive + "\n" + line + "\n"},
        {"Archive",
         {"archive", later},
         "corvatel: " + later + ": " + noArchive + "\n" + line + "\n"},
        {"ArchiveWithoutLaterHeader",
         {"archive", plain},
         "corvatel: " + plain + ": " + noArchive + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(read("plain.exe"), head);
    }

    // For info a missing archive is a finding and not a failure, so the status is 0 and the two
    // lines appear on stdout, indented under their label.
    auto o = run({"info", later});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_THAT(o.out, HasSubstr("\n          " + noArchive + "\n          " + line + "\n"));
    EXPECT_EQ(run({"--json", "info", later}).json()["laterFormatAt"], 1024);
    EXPECT_EQ(run({"--json", "info", plain}).json()["laterFormatAt"], nullptr);
    // An archive found: the later header before it is not the case named.
    const std::string both =
        write("both.exe", read("later.exe") + std::string(3072 - 3000, 'x') + archive);
    // The 72 bytes of filling bring the 3000-byte file to 3072, six times 512, so the archive that
    // follows is found and laterFormatAt is null.
    auto doc = run({"--json", "info", both}).json();
    EXPECT_EQ(doc["hasArchive"], true);
    EXPECT_EQ(doc["laterFormatAt"], nullptr);
}

TEST_F(ArchiveCommands, ArchiveTheLibraryCannotOpenShowsItsHeader) {
    // The synthetic archive is a signature and bytes without any tables.
    const std::string exe = write("game.exe", head + archive.substr(0, 500));
    // The format version is two bytes at offset 12, low byte first. The casts keep a byte of 0x80
    // or more from becoming negative before the two are joined.
    const auto format =
        static_cast<unsigned char>(archive[12]) | static_cast<unsigned char>(archive[13]) << 8;
    // Fails with status 1 yet still prints what the header alone tells; the 500 bytes present are
    // compared with the 3008 declared.
    auto o = run({"archive", exe});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out,
              "File:     " + exe + "\nArchive:  from offset 2048, 500 bytes\n" +
                  "Header:   format version " + std::to_string(format) +
                  ", header size 32, declared size 3008 (larger than the 500 bytes present)\n");
    // Its "tables" could not fit in the bytes present: the library is not asked.
    EXPECT_THAT(o.err,
                HasSubstr("corvatel: " + exe + ": the archive cannot be read: its hash table"));

    // The JSON form carries the failure inside the document: the header's values are filled in,
    // "files" is null and "error" gives the reason.
    o = run({"--json", "archive", exe});
    EXPECT_EQ(o.status, 1);
    const auto doc = o.json();
    EXPECT_EQ(doc["schema"], 1);
    EXPECT_EQ(doc["start"], 2048);
    EXPECT_EQ(doc["length"], 500);
    EXPECT_EQ(doc["headerSize"], 32);
    EXPECT_EQ(doc["declaredSize"], 3008);
    EXPECT_EQ(doc["complete"], false);
    EXPECT_EQ(doc["files"], nullptr);
    EXPECT_THAT(doc["error"].get<std::string>(), HasSubstr("cannot fit in the 500 bytes"));
}

// One file without an archive must not keep the others from being shown, but it does make the
// status 1.
TEST_F(ArchiveCommands, ArchiveOfSeveralFilesShowsEachThatHasOne) {
    const std::string plain = write("plain.exe", head);
    const std::string cut = write("game.exe", head + archive.substr(0, 500));
    auto o = run({"archive", plain, cut});
    EXPECT_EQ(o.status, 1);
    // Compared with a run on the second file alone, so the first file may add nothing to stdout,
    // not even a blank line.
    EXPECT_EQ(o.out, run({"archive", cut}).out);
    EXPECT_THAT(o.out, HasSubstr("File:     " + cut + "\nArchive:  from offset 2048, 500 bytes\n"));
    EXPECT_THAT(o.err,
                HasSubstr("corvatel: " + plain + ": This file does not contain an mpq archive.\n"));

    // The first file is named twice on purpose: the documents follow the arguments one for one, in
    // order and with duplicates.
    o = run({"--json", "archive", plain, cut, plain});
    EXPECT_EQ(o.status, 1);
    const auto doc = o.json();
    EXPECT_EQ(doc["schema"], 1);
    ASSERT_EQ(doc["documents"].size(), 3u) << o.out;
    const nlohmann::json none = {{"file", plain},
                                 {"error", "This file does not contain an mpq archive."}};
    // The whole object is compared, so an entry for a failed file holds these two keys and no
    // other.
    EXPECT_EQ(doc["documents"][0], none);
    EXPECT_EQ(doc["documents"][1]["file"], cut);
    EXPECT_EQ(doc["documents"][1]["start"], 2048);
    EXPECT_EQ(doc["documents"][1]["files"], nullptr);
    EXPECT_EQ(doc["documents"][2], none);
}

// The same EACCES that ExtractFolderLocked reports as a failed write must here name the source and
// keep the system's own reason, because the open that fails is for reading.
TEST_F(ArchiveCommands, AnUnreadableSourceIsNotCalledAFailedWrite) {
    write("plain.exe", head);
    const std::string source = write("a.mpq", archive);
    // The first two opens are the executable's (its lock, its reading); the
    // third the source's.
    io::FaultInjector::failAt(io::Op::Open, 3, EACCES);
    auto o = run({"import", path("plain.exe"), source});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "corvatel: " + source + ": Permission denied\n");
    EXPECT_EQ(read("plain.exe"), head);
}

}  // namespace
}  // namespace corvatel::cli
