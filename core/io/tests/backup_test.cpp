/*
 * Checks a backup in the order it comes about: the choice made from options and environment, the
 * name that follows from it, and the copy itself. The choice is tested on plain values, the rest
 * on real files in a temporary folder. The last test first counts the file layer's calls in a run
 * without faults, then repeats the run with each of those calls failing in turn. The injector
 * keeps its state between calls, so that test resets it around each run.
 */
#include "core/io/backup.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/io/file_io.h"
#include "core/tests/fixtures.h"

namespace corvatel::io {
namespace {

using Control = BackupControl;
using Text = std::optional<std::string>;

// A command line's request: -b with the control word and suffix given, and
// the environment's VERSION_CONTROL and SIMPLE_BACKUP_SUFFIX.
BackupRequest Asked(Text control = {}, Text suffix = {}, Text environmentControl = {},
                    Text environmentSuffix = {}) {
    // The leading true is the -b itself, so a case in which nothing is asked can't use this helper
    // and spells out its request with false.
    return {true, std::move(control), std::move(suffix), std::move(environmentControl),
            std::move(environmentSuffix)};
}

// An empty control word counts as a bare request and gives Existing. A suffix that is empty or
// holds a separator falls back to "~", which keeps the backup in the folder of its file. A
// shortened word is taken when it fits one control, as "num" does.
TEST(BackupChoiceTest, OptionsWinOverTheEnvironment) {
    struct Case {
        const char* name;
        BackupRequest request;
        BackupChoice expected;
    } cases[] = {
        {"nothing asked, whatever the environment",
         {false, std::nullopt, std::nullopt, "numbered", ".bak"},
         {Control::None, "~"}},
        {"-b alone", Asked(), {Control::Existing, "~"}},
        {"-b with VERSION_CONTROL",
         Asked(std::nullopt, std::nullopt, "simple"),
         {Control::Simple, "~"}},
        {"an empty VERSION_CONTROL",
         Asked(std::nullopt, std::nullopt, ""),
         {Control::Existing, "~"}},
        {"--backup=t over VERSION_CONTROL",
         Asked("t", std::nullopt, "never"),
         {Control::Numbered, "~"}},
        {"--backup= as --backup", Asked("", std::nullopt, "nil"), {Control::Existing, "~"}},
        {"off", Asked("off"), {Control::None, "~"}},
        {"none over the environment", Asked("none", std::nullopt, "t"), {Control::None, "~"}},
        {"a beginning of one word", Asked("num"), {Control::Numbered, "~"}},
        {"a beginning of another word", Asked("ex"), {Control::Existing, "~"}},
        {"SIMPLE_BACKUP_SUFFIX",
         Asked("simple", std::nullopt, std::nullopt, ".orig"),
         {Control::Simple, ".orig"}},
        {"--suffix over SIMPLE_BACKUP_SUFFIX",
         Asked("simple", ".bak", std::nullopt, ".orig"),
         {Control::Simple, ".bak"}},
        {"--suffix alone asks for a backup",
         Asked(std::nullopt, ".bak"),
         {Control::Existing, ".bak"}},
        {"an empty suffix", Asked("simple", ""), {Control::Simple, "~"}},
        {"a suffix with a folder in it", Asked("simple", "/../x"), {Control::Simple, "~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto choice = ChooseBackup(c.request);
        ASSERT_TRUE(choice.ok()) << choice.error().describe();
        EXPECT_EQ(*choice, c.expected);
    }
}

// "n" begins none, numbered, nil and never, so it can't be settled, while "t" is a whole word of
// the list. The message has to quote the word and say whether the option or the variable held it.
// In the first case a valid VERSION_CONTROL doesn't stand in for the bad option.
TEST(BackupChoiceTest, AWordThatNamesNoControlIsRefusedWithTheValidOnes) {
    struct Case {
        const char* name;
        BackupRequest request;
        const char* names;
    } cases[] = {
        {"option", Asked("bogus", std::nullopt, "simple"), "'bogus' (--backup)"},
        {"ambiguous beginning", Asked("n"), "'n' (--backup)"},
        {"environment", Asked(std::nullopt, std::nullopt, "sometimes"),
         "'sometimes' (VERSION_CONTROL)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto choice = ChooseBackup(c.request);
        ASSERT_FALSE(choice.ok());
        EXPECT_NE(choice.error().reason.find(c.names), std::string::npos) << choice.error().reason;
        EXPECT_NE(choice.error().reason.find(
                      "none, off, numbered, t, existing, nil, simple, never"),
                  std::string::npos);
    }
}

class Backup : public test::TempDir {};

// One past the highest number is used, not the first gap: with 1 and 3 there, the next is 4 and 2
// stays free. Existing turns on what is in the folder: game.exe has numbered backups and gets
// another, fresh.exe has none and gets the simple suffix.
TEST_F(Backup, NamesFollowTheControlAndTheNumberedBackupsThere) {
    const std::string file = write("game.exe", "x");
    // Just the first two count as numbered backups of game.exe. Were the leading zero of 07
    // accepted the answer would be 8, with the unclosed 12 it would be 13, and with the 9 of
    // other.exe it would be 10.
    for (const char* other : {"game.exe.~1~", "game.exe.~3~", "game.exe.~07~", "game.exe.~x~",
                              "game.exe.~12", "other.exe.~9~", "game.exe.~~"})
        write(other, "old");
    const std::string fresh = write("fresh.exe", "y");
    struct Case {
        const char* name;
        std::string path;
        Control control;
        std::optional<std::string> expected;
    } cases[] = {
        {"none", file, Control::None, std::nullopt},
        {"numbered: one past the highest", file, Control::Numbered, file + ".~4~"},
        {"existing with numbered ones", file, Control::Existing, file + ".~4~"},
        {"simple", file, Control::Simple, file + ".bak"},
        {"numbered, the first", fresh, Control::Numbered, fresh + ".~1~"},
        {"existing without numbered ones", fresh, Control::Existing, fresh + ".bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto name = BackupName(c.path, {c.control, ".bak"});
        ASSERT_TRUE(name.ok()) << name.error().describe();
        EXPECT_EQ(*name, c.expected);
    }
}

TEST_F(Backup, CopiesTheFileBesideItAndLeavesItAsItWas) {
    const std::string bytes = test::B("MZ\0\x01\xff program bytes");
    const std::string file = write("game.exe", bytes);
    auto made = MakeBackup(file, {Control::Numbered, "~"});
    ASSERT_TRUE(made.ok()) << made.error().describe();
    EXPECT_EQ(*made, file + ".~1~");
    // Existing finds the ~1~ made just above and so goes on to ~2~ instead of using the "~"
    // suffix.
    made = MakeBackup(file, {Control::Existing, "~"});
    ASSERT_TRUE(made.ok()) << made.error().describe();
    EXPECT_EQ(*made, file + ".~2~");
    EXPECT_SAME_BYTES(read("game.exe.~1~"), bytes);
    EXPECT_SAME_BYTES(read("game.exe.~2~"), bytes);
    EXPECT_SAME_BYTES(read("game.exe"), bytes);

    // A simple backup replaces the one before it.
    write("game.exe~", "an older backup, longer than the file is now");
    // The older backup is longer than the new bytes, so writing over it without cutting it would
    // leave its tail behind.
    made = MakeBackup(file, {Control::Simple, "~"});
    ASSERT_TRUE(made.ok()) << made.error().describe();
    EXPECT_SAME_BYTES(read("game.exe~"), bytes);
    // Comparing the whole folder also shows that no temporary file stayed behind.
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"game.exe", "game.exe.~1~", "game.exe.~2~", "game.exe~"}));

    // Nothing at the path (a new file about to be made): no backup.
    made = MakeBackup(path("new.exe"), {Control::Simple, "~"});
    ASSERT_TRUE(made.ok());
    // Success without a name means there was nothing to back up, which a caller can tell from a
    // failure.
    EXPECT_EQ(*made, std::nullopt);
    made = MakeBackup(file, {Control::None, "~"});
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(*made, std::nullopt);
    EXPECT_EQ(listing().size(), 4u);
}

#ifndef _WIN32  // permission bits and symbolic links as POSIX has them
TEST_F(Backup, TakesTheFilesPermissionsAndIsNeverTheFileItself) {
    const std::string file = write("game.exe", "bytes");
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    auto made = MakeBackup(file, {Control::Simple, "~"});
    ASSERT_TRUE(made.ok()) << made.error().describe();
    // The first star takes the value out of the result, the second the name out of the optional.
    EXPECT_EQ(std::filesystem::status(**made).permissions(), std::filesystem::perms(0640));

    // The backup made above holds the name the link needs, and create_symlink fails on a name in
    // use. The link's relative target is resolved from its own folder, so it leads to game.exe.
    std::filesystem::remove(path("game.exe~"));
    std::filesystem::create_symlink("game.exe", path("game.exe~"));
    made = MakeBackup(file, {Control::Simple, "~"});
    // Writing through the link would put the backup over the very file it is to preserve, so the
    // call must refuse and leave the bytes alone.
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().reason.find("the file itself"), std::string::npos);
    EXPECT_SAME_BYTES(read("game.exe"), "bytes");
}
#endif

// A failure at any one call of the file layer leaves the file as it was, and
// the backup either as it was before or whole: never a part of it, and no
// temporary file behind.
TEST_F(Backup, AFailureAtAnyCallLeavesNoPartOfABackup) {
    // 3,145,745 bytes: a copy in pieces of 1 MiB would need four writes, the last of 17 bytes,
    // which gives the faults places in the middle of the data.
    const std::string bytes(3 * 1'048'576 + 17, 'p');
    for (Control control : {Control::Simple, Control::Numbered}) {
        SCOPED_TRACE(control == Control::Simple ? "simple" : "numbered");
        const std::string file = write("game.exe", bytes);
        const std::string backup = path(control == Control::Simple ? "game.exe~" : "game.exe.~1~");
        // Each run changes the folder, so it is emptied and filled anew. Simple starts with an old
        // backup that must survive or be replaced whole; numbered starts with none, so its name is
        // ~1~ each time.
        auto clean = [&] {
            for (const std::string& name : listing())
                std::filesystem::remove(test::FsPath(path(name)));
            write("game.exe", bytes);
            if (control == Control::Simple) write("game.exe~", "old");
        };
        clean();
        // Reset after clean, so that the count covers MakeBackup alone.
        FaultInjector::reset();
        ASSERT_TRUE(MakeBackup(file, {control, "~"}).ok());
        const std::uint64_t calls = FaultInjector::calls(Op::Any);
        // Guards the loop below, which would pass without testing anything if no calls were
        // counted.
        ASSERT_GT(calls, 4u);
        const std::string before = control == Control::Simple ? "old" : "";
        for (std::uint64_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(n);
            clean();
            FaultInjector::reset();
            FaultInjector::failAt(Op::Any, n, EIO);
            auto made = MakeBackup(file, {control, "~"});
            // Disarmed before the checks, so that a fault not yet reached can't strike later work.
            FaultInjector::reset();
            EXPECT_SAME_BYTES(read("game.exe"), bytes);
            const std::vector<std::string> names = listing();
            const bool there = std::filesystem::exists(test::FsPath(backup));
            // The file and at most its backup may be there; a temporary file would raise the
            // count.
            EXPECT_EQ(names.size(), there ? 2u : 1u) << testing::PrintToString(names);
            // A run may succeed in spite of the fault, but then its backup must be complete.
            if (made.ok()) {
                EXPECT_SAME_BYTES(read(std::filesystem::path(backup).filename().string()), bytes);
                continue;
            }
            if (!there) {
                // Having no backup is right just where none existed before: a failed simple backup
                // must not lose the old one.
                EXPECT_EQ(control, Control::Numbered);
                continue;
            }
            const std::string now = read(std::filesystem::path(backup).filename().string());
            // After a failure the new backup may already be in place; if the contents are no
            // longer the earlier ones, they must be the whole file.
            if (now != before) {
                EXPECT_SAME_BYTES(now, bytes);
            }
        }
    }
}

}  // namespace
}  // namespace corvatel::io
