// Paths that name something other than a regular file, files behind links,
// and files another command is writing: every command refuses at once or
// works on the file the path leads to, and never waits.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/tests/cli_harness.h"
#include "core/edit/texts.h"

namespace corvatel::cli {
namespace {

using corvatel::test::ExeBuilder;
using corvatel::test::FinishChild;
using corvatel::test::StartChild;
using ::testing::HasSubstr;

class FileKinds : public test::CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        write("plain.exe", head);
        write("full.exe", head + archive);
        write("maps.mpq", archive);
        ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
        std::filesystem::create_directory(path("folder"));
    }
    // Runs the command in a child that is stopped after a while (long
    // enough for a slow, sanitized build on a busy machine), so a command
    // that waits fails the test instead of hanging it.
    corvatel::test::Child startBounded(const std::vector<std::string>& args) {
        return StartChild(
            [this, args] {
                auto o = run(args);
                return std::to_string(o.status) + "|" + o.err;
            },
            false, 60);
    }
    std::string runBounded(const std::vector<std::string>& args) {
        return FinishChild(startBounded(args));
    }
    std::string kindOf(const std::string& name) {
        struct stat st {};
        if (::lstat(path(name).c_str(), &st) != 0) return "absent";
        return S_ISFIFO(st.st_mode)  ? "pipe"
               : S_ISDIR(st.st_mode) ? "folder"
               : S_ISLNK(st.st_mode) ? "link"
                                     : "file";
    }
    const std::string head = ExeBuilder(2048).bytes();
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();
};

TEST_F(FileKinds, InputsThatAreNotFilesAreRefusedAtOnce) {
    for (const char* bad : {"pipe", "folder"}) {
        const std::string p = path(bad);
        struct Case {
            std::vector<std::string> args;
            int status;  // a table that cannot be read is a warning only
        } cases[] = {
            {{"info", p}, 1},
            {{"--table", p, "info", path("plain.exe")}, 0},
            {{"import", path("plain.exe"), p}, 1},
            {{"strings", p}, 1},
            {{"list-load", path("plain.exe"), p}, 1},
            {{"find", p, "x"}, 1},
            {{"set", p, "--mpq1", "x"}, 1},
            {{"remove", "--yes", p}, 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + bad);
            const std::string outcome = runBounded(c.args);
            EXPECT_THAT(outcome, ::testing::StartsWith(std::to_string(c.status) + "|"));
            EXPECT_THAT(outcome, HasSubstr(p + ": "));
            EXPECT_THAT(outcome,
                        HasSubstr(std::string(bad) == "pipe" ? "not a regular file but a named pipe"
                                                             : "Is a directory"));
            EXPECT_EQ(kindOf(bad), bad);
        }
    }
    EXPECT_EQ(read("plain.exe"), head);
}

TEST_F(FileKinds, OutputsThatAreNotFilesAreNeverReplaced) {
    write("names.bin", "a name to find");
    for (const char* bad : {"pipe", "folder"}) {
        const std::string p = path(bad);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"extract", path("full.exe"), p},
              {"save-as", "--with-archive", path("full.exe"), p},
              {"list-save", path("names.bin"), p, "name"}}) {
            SCOPED_TRACE(args[0] + " " + bad);
            const std::string outcome = runBounded(args);
            EXPECT_THAT(outcome, ::testing::StartsWith("1|"));
            EXPECT_THAT(outcome, HasSubstr(p + ": "));
            EXPECT_EQ(kindOf(bad), bad);
        }
    }
    EXPECT_EQ(read("full.exe"), head + archive);
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "folder", "full.exe", "maps.mpq",
                                                   "names.bin", "pipe", "plain.exe"}));
}

TEST_F(FileKinds, ALinkStaysALinkAndItsFileGetsTheBytes) {
    std::filesystem::create_symlink("plain.exe", path("game.exe"));
    std::filesystem::create_symlink("kept.mpq", path("out.mpq"));
    auto o = run({"import", path("game.exe"), path("maps.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    o = run({"extract", path("game.exe"), path("out.mpq")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(kindOf("game.exe"), "link");
    EXPECT_EQ(kindOf("out.mpq"), "link");
    EXPECT_EQ(read("plain.exe"), head + archive);
    EXPECT_EQ(read("kept.mpq"), archive);
}

// Anyone may plant a link in a sticky folder that everyone may write (/tmp):
// one of another user's there is not followed, whatever it points to.
TEST_F(FileKinds, ALinkPlantedInASharedFolderIsNotFollowed) {
    write("names.bin", "a name to find");
    write("victim", "precious");
    write("new.exe", ExeBuilder(100).put(10, "Starcraft").bytes());
    std::filesystem::create_directory(path("shared"));
    ASSERT_EQ(::chmod(path("shared").c_str(), 01777), 0);
    const std::string link = path("shared/planted");
    std::filesystem::create_symlink(path("victim"), link);
    ASSERT_EQ(::lchown(link.c_str(), corvatel::test::kUnprivileged, corvatel::test::kUnprivileged),
              0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"extract", path("full.exe"), link},
          {"save-as", "--with-archive", path("full.exe"), link},
          {"list-save", path("names.bin"), link, "name"},
          {"--table", link, "add-version", path("new.exe"), "--kind", "Starcraft", "--version",
           "1"}}) {
        SCOPED_TRACE(args[0]);
        const auto o = run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_THAT(o.err, HasSubstr(link + ": a symbolic link of another user"));
        EXPECT_EQ(read("victim"), "precious");
        EXPECT_EQ(kindOf("shared/planted"), "link");
    }
}

// As a user who is not root: a file that may not be written is not
// replaced either, whatever the command; when the file may be written but
// its folder may not, the reason names the folder.
TEST_F(FileKinds, WhatMayNotBeWrittenIsNotReplaced) {
    write("names.bin", "a name to find");
    write("new.exe", ExeBuilder(100).put(10, "Starcraft").bytes());
    std::filesystem::create_directory(path("out"));
    struct Case {
        const char* name;
        unsigned fileMode;
        unsigned folderMode;
        std::string reason;  // in the line on stderr
    } cases[] = {
        {"ReadOnlyFile", 0444, 0755, AccessErrorText(" ") + " (Permission denied)"},
        {"ReadOnlyFolder", 0644, 0555,
         "(Permission denied (the new file is made in the folder " + path("out") +
             ", which cannot be written))"},
    };
    const std::string target = path("out/target");
    const std::vector<std::vector<std::string>> commands = {
        {"extract", path("full.exe"), target},
        {"save-as", "--with-archive", path("full.exe"), target},
        {"list-save", path("names.bin"), target, "name"},
        {"import", target, path("maps.mpq")},
        {"--table", target, "add-version", path("new.exe"), "--kind", "Starcraft", "--version",
         "1"},
    };
    for (const auto& c : cases) {
        for (const auto& args : commands) {
            SCOPED_TRACE(std::string(c.name) + " " + args[0] + " " + args[1]);
            ::chmod(path("out").c_str(), 0755);
            write("out/target", head);
            ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
            ASSERT_EQ(::chmod(path("out").c_str(), c.folderMode), 0);
            giveAway();
            const std::string outcome = corvatel::test::InChild(
                [&] {
                    const auto o = run(args);
                    return std::to_string(o.status) + "|" + o.out + "|" + o.err;
                },
                true);
            EXPECT_THAT(outcome, ::testing::StartsWith("1||"));
            EXPECT_THAT(outcome, HasSubstr("corvatel: " + target + ": "));
            EXPECT_THAT(outcome, HasSubstr(c.reason));
            EXPECT_EQ(read("out/target"), head);
            ::chmod(path("out").c_str(), 0755);
            EXPECT_EQ(listing(), (std::vector<std::string>{"app", "folder", "full.exe", "maps.mpq",
                                                           "names.bin", "new.exe", "out", "pipe",
                                                           "plain.exe"}));
        }
    }
}

// Another command writing the file holds its lock: every writing command
// fails at once with the access-error text and changes nothing.
TEST_F(FileKinds, OneWriterAtATime) {
    struct Case {
        std::vector<std::string> args;
        const char* locked;
    } cases[] = {
        {{"import", path("plain.exe"), path("maps.mpq")}, "plain.exe"},
        {{"remove", "--yes", path("full.exe")}, "full.exe"},
        {{"set", path("plain.exe"), "--mpq1", "x"}, "plain.exe"},
        {{"rename", path("plain.exe"), "a", "b"}, "plain.exe"},
        {{"extract", path("full.exe"), path("maps.mpq")}, "maps.mpq"},
        {{"save-as", path("plain.exe"), path("full.exe")}, "full.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const int other = ::open(path(c.locked).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        auto o = run(c.args);
        ::close(other);
        EXPECT_EQ(o.status, 1);
        EXPECT_THAT(o.err, HasSubstr(path(c.locked) +
                                     ": Cannot write to file. The file is being used by another "
                                     "program. (" +
                                     io::kLockedText + ")"));
        EXPECT_EQ(read("plain.exe"), head);
        EXPECT_EQ(read("full.exe"), head + archive);
        EXPECT_EQ(read("maps.mpq"), archive);
    }
}

// Two imports started together into one file: one of them writes, the other
// is refused; the file holds one whole archive, never pieces of both.
TEST_F(FileKinds, TwoImportsAtOnceNeverMix) {
    const std::string a = ExeBuilder(0).archiveAt(0, 8 << 20).bytes();
    std::string b = a;
    for (std::size_t i = 512; i < b.size(); i += 4096) b[i] = 'B';
    write("a.mpq", a);
    write("b.mpq", b);
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE(trial);
        write("t.exe", head);
        // Both children are started before either is waited for.
        const auto one = startBounded({"import", path("t.exe"), path("a.mpq")});
        const auto two = startBounded({"import", path("t.exe"), path("b.mpq")});
        const std::string first = FinishChild(one);
        const std::string second = FinishChild(two);
        const std::string now = read("t.exe");
        EXPECT_TRUE(now == head + a || now == head + b) << now.size();
        // Whoever lost says so: a busy file, or one changed since it was read.
        const int ok = (first.starts_with("0|") ? 1 : 0) + (second.starts_with("0|") ? 1 : 0);
        EXPECT_LE(ok, 1) << first << second;
        EXPECT_GE(ok, 1) << first << second;
        EXPECT_EQ(listing(),
                  (std::vector<std::string>{"a.mpq", "app", "b.mpq", "folder", "full.exe",
                                            "maps.mpq", "pipe", "plain.exe", "t.exe"}));
    }
}

struct OnTerminal {
    int status = -1;
    std::string shown;  // what reached the terminal
    std::string err;
};

// Runs the installed tool with its standard output on a pseudo-terminal in
// raw mode (every byte shown as it is) and its standard error on a pipe.
OnTerminal RunOnTerminal(const std::vector<std::string>& args) {
    OnTerminal r;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    int err[2];
    if (::pipe(err) != 0) return r;
    const std::string tool = test::ToolPath();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(err[1]);
    char buf[4096];
    // The terminal's end reads until the tool has closed its side (EIO).
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
        r.shown.append(buf, static_cast<std::size_t>(n));
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
        r.err.append(buf, static_cast<std::size_t>(n));
    int waited = 0;
    ::waitpid(child, &waited, 0);
    r.status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    ::close(master);
    ::close(err[0]);
    return r;
}

TEST_F(FileKinds, ExtractToATerminalNeedsForce) {
    OnTerminal t = RunOnTerminal({"extract", path("full.exe"), "-"});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.shown, "");
    EXPECT_THAT(t.err, HasSubstr("corvatel: extract: would write binary data to a terminal"));

    t = RunOnTerminal({"extract", "--force", path("full.exe"), "-"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_SAME_BYTES(t.shown, archive);

    // Not a terminal: the bytes go out without a word.
    auto o = run({"extract", path("full.exe"), "-"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_SAME_BYTES(o.out, archive);
}

}  // namespace
}  // namespace corvatel::cli
