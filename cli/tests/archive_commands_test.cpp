#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "core/archive.h"
#include "core/copy.h"

namespace corvatel::cli {
namespace {

using corvatel::testing::ExeBuilder;
using corvatel::testing::MissingFileReason;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ArchiveCommands : public testing::CliTest {
protected:
    const std::string head = ExeBuilder(2048).bytes();
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();
};

TEST_F(ArchiveCommands, ImportExtractRemove) {
    const std::string exe = write("game.exe", head);
    const std::string source = write("maps.mpq", archive);

    auto o = run({"import", exe, source});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "\"" + source + "\" was imported into \"" + exe + "\" successfully.\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read("game.exe"), head + archive);

    o = run({"--json", "extract", exe, path("out.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["archiveStart"], 2048);
    EXPECT_EQ(o.json()["archiveLength"], archive.size());
    EXPECT_EQ(read("out.mpq"), archive);

    o = run({"extract", exe, path("out2.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(read("out2.mpq"), archive);

    o = run({"remove", exe, "--yes"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read("game.exe"), head);
    EXPECT_THAT(terminal.questions, IsEmpty());

    o = run({"--json", "import", exe, write("other.exe", head + archive)});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.json()["sourceStart"], 2048);
    EXPECT_EQ(o.json()["exeLength"], 2048);
    EXPECT_EQ(read("game.exe"), head + archive);
}

TEST_F(ArchiveCommands, RefusedWithExit1AndNothingChanged) {
    const std::string plain = write("plain.exe", head);
    const std::string withArchive = write("full.exe", head + archive);
    const std::string noArchive = write("none.bin", ExeBuilder(0).archiveAt(700, 100).bytes());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"ImportIntoAFileWithAnArchive", {"import", withArchive, write("a.mpq", archive)},
         withArchive + ": " + std::string(kHasArchiveText)},
        {"ImportOfAFileWithoutArchive", {"import", plain, noArchive},
         noArchive + ": This file does not contain an mpq archive."},
        {"ExtractWithoutArchive", {"extract", plain, path("x.mpq")},
         plain + ": This file does not contain an mpq archive."},
        {"RemoveWithoutArchive", {"remove", "--yes", plain},
         plain + ": This file does not contain an mpq archive."},
        {"ExtractOntoItself", {"extract", withArchive, withArchive},
         withArchive + ": " + std::string(kExtractOntoItselfText)},
        {"MissingFile", {"extract", path("missing.exe"), path("x.mpq")},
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
        EXPECT_FALSE(io::exists(path("x.mpq")));
    }
}

TEST_F(ArchiveCommands, RemoveAsksOnTheTerminalOrRefuses) {
    struct Case {
        const char* name;
        bool interactive;
        std::vector<std::string> answers;
        bool removed;
    } cases[] = {
        {"NoTerminal", false, {}, false},
        {"AnsweredY", true, {"y"}, true},
        {"AnsweredYes", true, {" Yes "}, true},
        {"AnsweredNo", true, {"n"}, false},
        {"JustEnter", true, {""}, false},
        {"EndOfInput", true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = write("game.exe", head + archive);
        terminal = {};
        terminal.isInteractive = c.interactive;
        terminal.answers.assign(c.answers.begin(), c.answers.end());
        auto o = run({"remove", exe});
        EXPECT_EQ(o.status, c.removed ? 0 : 1) << o.err;
        EXPECT_EQ(read("game.exe"), c.removed ? head : head + archive);
        if (!c.interactive) {
            EXPECT_THAT(terminal.questions, IsEmpty());
            EXPECT_THAT(o.err, HasSubstr("--yes"));
        } else {
            ASSERT_EQ(terminal.questions.size(), 1u);
            EXPECT_THAT(terminal.questions[0],
                        HasSubstr("Are you sure you want to permanently\n"
                                  "remove the MPQ archive from this file?"));
        }
        if (!c.removed) {
            EXPECT_THAT(o.err, HasSubstr("not removed"));
        }
    }
}

TEST_F(ArchiveCommands, WriteErrorsUseTheSharedTexts) {
    const std::string bigArchive = ExeBuilder(0).archiveAt(0, 2 * CopyChunk).bytes();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        io::Op op;
        std::uint64_t nth;
        int err;
        std::string cause;
    } cases[] = {
        {"ImportDiskFull", {"import", path("plain.exe"), path("big.mpq")}, io::Op::Write, 2,
         ENOSPC, "Disk full."},
        {"ImportInUse", {"import", path("plain.exe"), path("big.mpq")}, io::Op::Write, 1, ETXTBSY,
         "Cannot write to file. The file is being used by another program."},
        {"ExtractDiskFull", {"extract", path("full.exe"), path("out.mpq")}, io::Op::Write, 2,
         ENOSPC, "Disk full."},
        {"ExtractFolderLocked", {"extract", path("full.exe"), path("out.mpq")}, io::Op::Open, 3,
         EACCES, "Cannot write to file. The file is being used by another program."},
        {"RemoveReadOnly", {"remove", "--yes", path("full.exe")}, io::Op::Open, 2, EROFS,
         "Cannot write to file. The file is being used by another program."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("plain.exe", head);
        write("full.exe", head + bigArchive);
        write("big.mpq", bigArchive);
        io::FaultInjector::reset();
        io::FaultInjector::failAt(c.op, c.nth, c.err);
        auto o = run(c.args);
        io::FaultInjector::reset();
        EXPECT_EQ(o.status, 1);
        EXPECT_THAT(o.err, HasSubstr(": " + c.cause + " ("));
        EXPECT_EQ(read("plain.exe"), head);
        EXPECT_EQ(read("full.exe"), head + bigArchive);
        EXPECT_FALSE(io::exists(path("out.mpq")));
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "big.mpq", "full.exe", "plain.exe"}));
    }
}

TEST_F(ArchiveCommands, AnUnreadableSourceIsNotCalledAFailedWrite) {
    write("plain.exe", head);
    const std::string source = write("a.mpq", archive);
    // The first open is the executable's; the second the source's.
    io::FaultInjector::failAt(io::Op::Open, 2, EACCES);
    auto o = run({"import", path("plain.exe"), source});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "corvatel: " + source + ": Permission denied\n");
    EXPECT_EQ(read("plain.exe"), head);
}

}  // namespace
}  // namespace corvatel::cli
