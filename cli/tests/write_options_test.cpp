// Backups and dry runs of the commands that write an executable.
#include <cerrno>
#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/tests/cli_harness.h"
#include "core/io/file_io.h"

namespace corvatel::cli {
namespace {

using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using ::testing::HasSubstr;

// An environment variable set for the time of a test, and put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        set(value);
    }
    ~ScopedEnv() { set(was_ ? was_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value ? value : "");
#else
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
#endif
    }
    std::string name_;
    std::optional<std::string> was_;
};

// Calls of the file layer that change a file.
std::uint64_t ChangingCalls() {
    std::uint64_t n = 0;
    for (io::Op op : {io::Op::Write, io::Op::Resize, io::Op::Rename, io::Op::Remove, io::Op::Link,
                      io::Op::Attributes})
        n += io::FaultInjector::calls(op);
    return n;
}

class BackupsAndDryRuns : public test::CliTest {
protected:
    void SetUp() override {
        test::CliTest::SetUp();
        game = BuiltinGameExe(1);
        withArchive = ExeBuilder(0).put(1, game).archiveAt(alignedSize(), 3000).bytes();
        source = write("maps.mpq", archive);
    }
    std::size_t alignedSize() const { return (game.size() + 511) / 512 * 512; }

    // One writing command: the files it starts from, its arguments (without
    // the options under test), the file it changes or replaces, and what that
    // file holds afterwards.
    struct Command {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string changed;  // the file a backup is made of
    };
    std::vector<Command> commands() {
        const std::string padded = game + std::string(alignedSize() - game.size(), '\0');
        return {
            {"set",
             {{"game.exe", game}},
             {"set", path("game.exe"), "--mpq1", "\\a.mpq"},
             "game.exe"},
            {"rename",
             {{"game.exe", game}},
             {"rename", path("game.exe"), "stardat.mpq", "mine.mpq"},
             "game.exe"},
            {"import", {{"game.exe", padded}}, {"import", path("game.exe"), source}, "game.exe"},
            {"remove",
             {{"game.exe", withArchive}},
             {"remove", "--yes", path("game.exe")},
             "game.exe"},
            {"save-as over a file",
             {{"game.exe", withArchive}, {"new.exe", "an older file"}},
             {"save-as", path("game.exe"), path("new.exe"), "--without-archive"},
             "new.exe"},
            {"save-as onto itself",
             {{"game.exe", game}},
             {"save-as", path("game.exe"), path("game.exe")},
             "game.exe"},
        };
    }
    void lay(const Command& c) {
        for (const std::string& name : listing())
            if (name != "app" && name != "maps.mpq")
                std::filesystem::remove(corvatel::test::FsPath(path(name)));
        for (const auto& [name, bytes] : c.files) write(name, bytes);
    }
    static std::vector<std::string> with(std::vector<std::string> args,
                                         std::initializer_list<std::string> more) {
        args.insert(args.begin() + 1, more);
        return args;
    }
    std::string bytesOf(const Command& c, const std::string& name) {
        for (const auto& [n, bytes] : c.files)
            if (n == name) return bytes;
        return {};
    }

    std::string game, withArchive, source;
    const std::string archive = ExeBuilder(0).archiveAt(0, 3000).bytes();
};

// Each writing command backs up the file it changes or replaces, with the
// bytes from before the change, and then makes its change.
TEST_F(BackupsAndDryRuns, EveryWritingCommandBacksUpWhatItChanges) {
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        lay(c);
        const std::string before = bytesOf(c, c.changed);
        auto o = run(with(c.args, {"-b"}));
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_SAME_BYTES(read(c.changed + "~"), before);
        // Save As onto the file itself with no text changed writes the same bytes.
        const bool same = std::string_view(c.name) == "save-as onto itself";
        EXPECT_EQ(read(c.changed) == before, same);
        EXPECT_THAT(o.out,
                    HasSubstr("Backed up " + path(c.changed) + " as " + path(c.changed) + "~\n"));

        // Numbered backups count on from the highest; JSON names the backup made.
        lay(c);
        write(c.changed + ".~2~", "an older backup");
        o = run(with(c.args, {"--json", "--backup=numbered"}));
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.json()["backup"], path(c.changed) + ".~3~");
        EXPECT_SAME_BYTES(read(c.changed + ".~3~"), before);
        EXPECT_SAME_BYTES(read(c.changed + ".~2~"), "an older backup");
    }
    // Without a backup asked for, JSON says there is none.
    const Command set = commands().front();
    lay(set);
    auto o = run(with(set.args, {"--json"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.json()["backup"].is_null());
    EXPECT_EQ(listing(), (std::vector<std::string>{"app", "game.exe", "maps.mpq"}));
}

TEST_F(BackupsAndDryRuns, TheOptionsWinOverTheEnvironment) {
    const Command set = commands().front();
    struct Case {
        const char* name;
        const char* versionControl;  // null: not set
        const char* suffix;
        std::vector<std::string> options;
        std::vector<std::string> backups;  // the files made besides game.exe
    } cases[] = {
        {"VERSION_CONTROL", "numbered", nullptr, {"-b"}, {"game.exe.~1~"}},
        {"--backup= over VERSION_CONTROL", "numbered", nullptr, {"--backup=simple"}, {"game.exe~"}},
        {"SIMPLE_BACKUP_SUFFIX", nullptr, ".orig", {"--backup"}, {"game.exe.orig"}},
        {"--suffix over SIMPLE_BACKUP_SUFFIX",
         nullptr,
         ".orig",
         {"--suffix=.bak"},
         {"game.exe.bak"}},
        {"none", "numbered", nullptr, {"--backup=none"}, {}},
        {"the environment asks for nothing", "numbered", ".orig", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lay(set);
        ScopedEnv control("VERSION_CONTROL", c.versionControl);
        ScopedEnv suffix("SIMPLE_BACKUP_SUFFIX", c.suffix);
        std::vector<std::string> args = set.args;
        args.insert(args.begin() + 1, c.options.begin(), c.options.end());
        auto o = run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        std::vector<std::string> expected{"app", "game.exe", "maps.mpq"};
        expected.insert(expected.end(), c.backups.begin(), c.backups.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing(), expected);
        for (const std::string& b : c.backups) EXPECT_SAME_BYTES(read(b), game);
    }
}

// A word that names no backup control is a malformed command line, named
// with the valid words, before anything is read or written.
TEST_F(BackupsAndDryRuns, ABadControlIsAUsageError) {
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        lay(c);
        auto o = run(with(c.args, {"--backup=sometimes"}));
        EXPECT_EQ(o.status, 2);
        EXPECT_THAT(o.err, HasSubstr("invalid backup type 'sometimes' (--backup); valid types "
                                     "are none, off, numbered, t, existing, nil, simple, never"));
        for (const auto& [name, bytes] : c.files) EXPECT_SAME_BYTES(read(name), bytes);
    }
    const Command set = commands().front();
    lay(set);
    ScopedEnv control("VERSION_CONTROL", "always");
    auto o = run(with(set.args, {"-b"}));
    EXPECT_EQ(o.status, 2);
    EXPECT_THAT(o.err, HasSubstr("'always' (VERSION_CONTROL)"));
    // Without a backup asked for, VERSION_CONTROL is not looked at.
    EXPECT_EQ(run(set.args).status, 0);
}

// A backup that cannot be made stops the command before it changes anything.
TEST_F(BackupsAndDryRuns, AFailedBackupChangesNothing) {
    for (const Command& c : commands()) {
        for (io::Op op : {io::Op::Write, io::Op::Rename}) {
            SCOPED_TRACE(std::string(c.name) + (op == io::Op::Write ? ": write" : ": rename"));
            lay(c);
            io::FaultInjector::reset();
            io::FaultInjector::failAt(op, 1, ENOSPC);
            auto o = run(with(c.args, {"-b"}));
            io::FaultInjector::reset();
            EXPECT_EQ(o.status, 1);
            EXPECT_THAT(o.err, HasSubstr("no backup was made; nothing was written"));
            for (const auto& [name, bytes] : c.files) EXPECT_SAME_BYTES(read(name), bytes);
            EXPECT_EQ(listing().size(), c.files.size() + 2) << ::testing::PrintToString(listing());
        }
    }
}

// A dry run makes every check and every read of the command, and no call
// that would change a file: armed to fail, none of them comes.
TEST_F(BackupsAndDryRuns, ADryRunWritesNothing) {
    for (const Command& c : commands()) {
        for (io::Op op : {io::Op::Write, io::Op::Rename, io::Op::Resize}) {
            SCOPED_TRACE(c.name);
            lay(c);
            const std::vector<std::string> before = listing();
            io::FaultInjector::reset();
            io::FaultInjector::failAt(op, 1, EIO);
            auto o = run(with(c.args, {"-n", "-b"}));
            EXPECT_EQ(ChangingCalls(), 0u);
            io::FaultInjector::reset();
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_THAT(o.out, HasSubstr("Would back up " + path(c.changed) + " as " +
                                         path(c.changed) + "~\n"));
            EXPECT_THAT(o.out, HasSubstr("Dry run: nothing was written\n"));
            for (const auto& [name, bytes] : c.files) EXPECT_SAME_BYTES(read(name), bytes);
            EXPECT_EQ(listing(), before);
        }
    }
}

// What a dry run shows is what the command then does.
TEST_F(BackupsAndDryRuns, ADryRunShowsWhatTheCommandWrites) {
    const std::vector<Command> all = commands();
    auto dry = [&](const Command& c, std::initializer_list<std::string> more) {
        lay(c);
        std::vector<std::string> args = with(c.args, more);
        auto o = run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return o;
    };
    // set: each position whose bytes change, with the old and the new bytes.
    auto o = dry(all[0], {"--dry-run"});
    const std::string field = "\"\\patch_rt.mpq\\x00\\x00\\x00\" -> "
                              "\"\\a.mpq\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"";
    EXPECT_THAT(o.out, HasSubstr("Would write " + path("game.exe") + " at position "));
    EXPECT_THAT(o.out, HasSubstr("(16 bytes): " + field + "\n"));
    o = dry(all[0], {"--json", "-n"});
    const auto doc = o.json();
    EXPECT_EQ(doc["file"], path("game.exe"));
    EXPECT_EQ(doc["dryRun"], true);
    EXPECT_TRUE(doc["backup"].is_null());
    EXPECT_TRUE(doc["newLength"].is_null());
    EXPECT_TRUE(doc["cut"].is_null());
    ASSERT_EQ(doc["writes"].size(), 1u);
    const auto& w = doc["writes"][0];
    const std::uint64_t pos = w["pos"];
    EXPECT_EQ(w["length"], 16);
    EXPECT_EQ(w["old"], std::string("\\patch_rt.mpq\0\0\0", 16));
    EXPECT_EQ(w["new"], std::string("\\a.mpq") + std::string(10, '\0'));
    ASSERT_EQ(run(all[0].args).status, 0);
    EXPECT_EQ(read("game.exe").substr(pos - 1, 16), w["new"].get<std::string>());

    // rename: the name found, padded to its length.
    o = dry(all[1], {"--json", "-n"});
    ASSERT_EQ(o.json()["writes"].size(), 1u);
    EXPECT_EQ(o.json()["writes"][0]["new"], std::string("mine.mpq\0\0\0", 11));

    // import and save-as: the file replaced and its new length.
    for (const Command* c : {&all[2], &all[4]}) {
        SCOPED_TRACE(c->name);
        o = dry(*c, {"--json", "-n"});
        const std::uint64_t length = o.json()["newLength"];
        EXPECT_EQ(o.json()["file"], path(c->changed));
        ASSERT_EQ(run(c->args).status, 0);
        EXPECT_EQ(read(c->changed).size(), length);
    }
    o = dry(all[2], {"-n"});
    EXPECT_THAT(o.out, HasSubstr("Would replace " + path("game.exe") + " with a file of " +
                                 std::to_string(alignedSize() + archive.size()) + " bytes\n"));

    // remove: the cut.
    o = dry(all[3], {"-n"});
    EXPECT_THAT(o.out, HasSubstr("Would cut " + path("game.exe") + " from " +
                                 std::to_string(withArchive.size()) + " to " +
                                 std::to_string(alignedSize()) + " bytes\n"));
    o = dry(all[3], {"-n", "--json"});
    EXPECT_EQ(o.json()["cut"]["newLength"], alignedSize());

    // Nothing to change: said so.
    o = dry(all[5], {"-n"});
    EXPECT_THAT(o.out, HasSubstr("Would write nothing new to " + path("game.exe")));
}

// A dry run refuses what the command refuses.
TEST_F(BackupsAndDryRuns, ADryRunMakesTheChecksOfTheCommand) {
    write("plain.exe", ExeBuilder(2048).bytes());
    write("game.exe", game);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"set: too long",
         {"set", "-n", path("game.exe"), "--mpq1", std::string(17, 'x')},
         "17 bytes"},
        {"rename: not found", {"rename", "-n", path("game.exe"), "nowhere", "x"}, "nowhere"},
        {"import: no archive in the source",
         {"import", "-n", path("game.exe"), path("plain.exe")},
         "does not contain"},
        {"remove: no archive", {"remove", "-n", path("game.exe")}, "does not contain"},
        {"save-as: the archive question",
         {"save-as", "-n", path("with.exe"), path("new.exe")},
         "--with-archive"},
    };
    write("with.exe", withArchive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_THAT(o.err, HasSubstr(c.says));
        EXPECT_SAME_BYTES(read("game.exe"), game);
        EXPECT_EQ(listing(), (std::vector<std::string>{"app", "game.exe", "maps.mpq", "plain.exe",
                                                       "with.exe"}));
    }
}

}  // namespace
}  // namespace corvatel::cli
