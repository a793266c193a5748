// The program's own file dialog without a display, over a real folder that
// holds names which are not UTF-8.
#include "forms/file_chooser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "core/io/file_io.h"
#include "core/tests/fixtures.h"
#include "forms/messages.h"
#include "forms/tests/scripted_questions.h"

namespace corvatel::forms {
namespace {

using Row = FileChooser::Row;

// Two choices of two fields each: index 0 takes "*.exe" and index 1 takes "*.*". The semicolon in
// the first field is part of a description and splits nothing.
const std::string kFilter = "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*";

class FileChooserTest : public corvatel::test::TempDir {
protected:
    // Builds the folder that the tests below list by name, so a file added here must also be added
    // to their expected rows. The bytes \xe9 and \xe0 are Latin-1 letters and not valid UTF-8. A
    // hex escape runs on for as long as hex digits follow, so each one here is followed by a
    // character that is not a hex digit.
    void SetUp() override {
        TempDir::SetUp();
        for (const char* file :
             {"caf\xe9.exe", "B.EXE", "a.exe", "readme.txt", ".hidden.exe", "d\xe9j\xe0/inner.exe",
              "d\xe9j\xe0/notes.txt", "Alpha/x.exe", "zeta/y.exe", "noext"}) {
            // The parent folder must exist before the write; for files directly in the test's
            // folder this call does nothing.
            std::filesystem::create_directories(std::filesystem::path(path(file)).parent_path());
            write(file, "MZ");
        }
    }
    // The test's folder as the chooser shows it: no separator at its end.
    std::string here() const { return dir_.string(); }
    // The defaults describe an ordinary open or save of an executable; a test passes flags or an
    // extension only where its outcome depends on them.
    FileDialog dialog(const std::string& file, int flags = FileDialog::kStandardFlags,
                      const std::string& ext = "*.exe") const {
        return FileDialog{file, kFilter, ext, flags};
    }
    // Marks folders with a trailing "/", so that one comparison checks the order, the names and
    // which rows are folders.
    std::vector<std::string> names(const FileChooser& chooser) const {
        std::vector<std::string> out;
        for (const Row& r : chooser.rows()) out.push_back(r.folder ? r.name + "/" : r.name);
        return out;
    }
    test::ScriptedQuestions questions;
};

// Folders first, then the files the filter takes, each sorted with letters
// of either case together; hidden names left out; names kept as bytes.
TEST_F(FileChooserTest, ListsFoldersThenFilesUnderTheFilter) {
    // Folders are listed under every filter, even one such as "*.txt" that their names do not
    // match. The third case also has a space after its ';', which must not become part of the
    // pattern, and a '?' that has to match the single byte \xe9.
    const struct {
        const char* name;
        std::string filter;
        std::size_t chosen;
        std::vector<std::string> rows;
    } cases[] = {
        {"executables",
         kFilter,
         0,
         {"Alpha/", "d\xe9j\xe0/", "zeta/", "a.exe", "B.EXE", "caf\xe9.exe"}},
        {"all files",
         kFilter,
         1,
         {"Alpha/", "d\xe9j\xe0/", "zeta/", "a.exe", "B.EXE", "caf\xe9.exe", "noext",
          "readme.txt"}},
        {"two patterns of one choice",
         "Some|*.txt; caf?.exe",
         0,
         {"Alpha/", "d\xe9j\xe0/", "zeta/", "caf\xe9.exe", "readme.txt"}},
        {"no filter",
         "",
         0,
         {"Alpha/", "d\xe9j\xe0/", "zeta/", "a.exe", "B.EXE", "caf\xe9.exe", "noext",
          "readme.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialog d = dialog(path("a.exe"));
        d.Filter = c.filter;
        FileChooser chooser(d, false, questions);
        // In the case with an empty Filter, choice 0 must still read back as 0 and list every file
        // that is not hidden.
        chooser.chooseFilter(c.chosen);
        EXPECT_EQ(chooser.filter(), c.chosen);
        EXPECT_EQ(names(chooser), c.rows);
    }
    FileChooser chooser(dialog(path("a.exe")), false, questions);
    // Four fields split by '|' make two filters; the check guards the two index accesses that
    // follow.
    ASSERT_EQ(chooser.filters().size(), 2u);
    EXPECT_EQ(chooser.filters()[0].description, "StarCraft.exe; StarEdit.exe");
    EXPECT_EQ(chooser.filters()[1].patterns, std::vector<std::string>{"*.*"});
    EXPECT_EQ(questions.messages.size(), 0u);
}

// A pattern must cover the whole name, without regard to case: "*.exe" takes "GAME.EXE" but not
// "game.exe.bak". "*.*" also takes a name with no dot, '*' may match nothing, and '?' matches
// exactly one byte. In "aXbYbZc" the stars of "a*b*c" can stand for "X" and "YbZ"; without the
// final 'c' no split works.
TEST_F(FileChooserTest, PatternsMatchAsTheGamesSystemMatchesThem) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.exe", "game.exe", true},
        {"*.exe", "GAME.EXE", true},
        {"*.exe", "game.exe.bak", false},
        {"*.*", "noext", true},
        {"*", "", true},
        {"?.mpq", "a.mpq", true},
        {"?.mpq", "ab.mpq", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"caf?.exe", "caf\xe9.exe", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// The chooser starts in the folder of the dialog's file, its name in the box.
TEST_F(FileChooserTest, StartsInTheFolderOfTheDialogsFile) {
    // For "gone/deeper/x.exe" neither folder exists, so the chooser climbs two levels to the
    // test's folder, yet it keeps "x.exe" in the box. With no file at all it falls back to the
    // process's working folder and an empty box.
    const struct {
        const char* name;
        std::string file;
        std::string folder;
        std::string box;
    } cases[] = {
        {"a file in a Latin-1 folder", path("d\xe9j\xe0/inner.exe"), path("d\xe9j\xe0"),
         "inner.exe"},
        {"a file not there yet", path("new.exe"), here(), "new.exe"},
        {"a missing folder: the nearest above", path("gone/deeper/x.exe"), here(), "x.exe"},
        {"none: the working folder", "", std::filesystem::current_path().string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileChooser chooser(dialog(c.file), false, questions);
        EXPECT_EQ(chooser.folder(), c.folder);
        EXPECT_EQ(chooser.name(), c.box);
    }
    // lookIn runs from the root down to the folder shown, so the last entry is that folder and the
    // one before it is its parent. A size of at least 3 keeps the root, the parent and the folder
    // as separate entries.
    FileChooser inner(dialog(path("d\xe9j\xe0/inner.exe")), false, questions);
    const std::vector<std::string> lookIn = inner.lookIn();
    ASSERT_GE(lookIn.size(), 3u);
    EXPECT_EQ(lookIn.front(), "/");
    EXPECT_EQ(lookIn.back(), path("d\xe9j\xe0"));
    EXPECT_EQ(lookIn[lookIn.size() - 2], here());
    EXPECT_EQ(questions.messages.size(), 0u);
}

// What the user does, and what comes of it: the file chosen (empty while the
// dialog stays open), the folder shown, the name box and the messages.
TEST_F(FileChooserTest, DoingsAndTheirOutcome) {
    // Finds a row by name, because its index depends on sorting and filter. An ASSERT cannot be
    // used in a lambda that returns a value, so a missing name records a failure and gives back
    // the row count, an index one past the last row.
    const auto row = [](const FileChooser& c, const std::string& name) {
        for (std::size_t i = 0; i < c.rows().size(); ++i)
            if (c.rows()[i].name == name) return i;
        ADD_FAILURE() << "no row " << name;
        return c.rows().size();
    };
    const std::string dejaFolder = path("d\xe9j\xe0");
    const struct {
        const char* name;
        bool save;
        int flags;
        std::string ext;
        std::vector<Answer> answers;
        // Plays the user's steps on a fresh chooser and returns whether the dialog would now
        // close; the loop at the end compares that with done.
        std::function<bool(FileChooser&)> doings;
        bool done;
        std::string chosen;
        std::string folder;
        std::string box;
        std::vector<Message> messages;
    } cases[] = {
        {"a chosen row keeps its bytes",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             // The expected path holds the same byte \xe9 as the name on disk: a row's name
             // reaches the chosen path with no conversion.
             c.selectRow(row(c, "caf\xe9.exe"));
             return c.accept();
         },
         true,
         path("caf\xe9.exe"),
         here(),
         "caf\xe9.exe",
         {}},
        {"selecting a folder leaves the box",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             // Selecting alone settles nothing, so the step reports false, and the box must still
             // hold the "a.exe" it began with.
             c.selectRow(row(c, "d\xe9j\xe0"));
             return false;
         },
         false,
         "",
         here(),
         "a.exe",
         {}},
        {"a folder row activated is entered, then a file in it",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             // Entering a folder must not finish the dialog. An early true here still fails the
             // case, since the chosen path and the folder would not be those expected for
             // "inner.exe".
             if (c.activateRow(row(c, "d\xe9j\xe0"))) return true;
             if (c.folder() != dejaFolder) return true;
             return c.activateRow(row(c, "inner.exe"));
         },
         true,
         path("d\xe9j\xe0/inner.exe"),
         dejaFolder,
         "inner.exe",
         {}},
        {"up and into the folder again",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             c.enter(dejaFolder);
             // up returns true when it has moved to the parent; the negation turns a failed move
             // into true, which does not match the expected false. The name in the box survives
             // both moves.
             return !c.up();
         },
         false,
         "",
         here(),
         "a.exe",
         {}},
        {"a typed name is UTF-8, not the Latin-1 name",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [](FileChooser& c) {
             // The bytes c3 a9 are the UTF-8 form of the letter that the file on disk spells as
             // the one byte e9. The names look alike but differ as bytes, so this file does not
             // exist and the standard flags refuse it.
             c.typeName("caf\xc3\xa9.exe");
             return c.accept();
         },
         false,
         "",
         here(),
         "caf\xc3\xa9.exe",
         {messages::FileNotFound(path("caf\xc3\xa9.exe"))}},
        {"a missing file may be opened without the flag",
         false,
         0,
         "*.exe",
         {},
         [](FileChooser& c) {
             // The standard flags are 4102 = 4096 + 4 + 2, and 4096 is kFileMustExist. With flags
             // of 0 that bit is clear, so a name that is not on disk is accepted.
             c.typeName("new.exe");
             return c.accept();
         },
         true,
         path("new.exe"),
         here(),
         "new.exe",
         {}},
        {"a typed absolute folder is entered",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             // Accepting a folder moves into it, empties the box and leaves the dialog open. The
             // folder is then shown without the separator typed at its end.
             c.typeName(dejaFolder + "/");
             return c.accept();
         },
         false,
         "",
         dejaFolder,
         "",
         {}},
        {"a typed relative path",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [](FileChooser& c) {
             // A relative path starts from the folder shown. The chosen path has its ".."
             // resolved, while the box keeps what was typed and the folder shown does not change.
             // The file ends in ".txt", so a typed name need not pass the "*.exe" filter.
             c.typeName("d\xe9j\xe0/../d\xe9j\xe0/notes.txt");
             return c.accept();
         },
         true,
         path("d\xe9j\xe0/notes.txt"),
         here(),
         "d\xe9j\xe0/../d\xe9j\xe0/notes.txt",
         {}},
        {"a typed .. goes up",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             c.enter(dejaFolder);
             // ".." counts as a folder name: from the inner folder it leads back to the test's
             // folder and empties the box, as any typed folder does.
             c.typeName("..");
             return c.accept();
         },
         false,
         "",
         here(),
         "",
         {}},
        {"save adds the extension",
         true,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [](FileChooser& c) {
             // The bytes cc 81 are a combining accent after a plain 'e', not the composed letter
             // c3 a9. The name must be saved in just this form, with only ".exe" added; the box
             // keeps the name as typed.
             c.typeName("copie\xcc\x81");
             return c.accept();
         },
         true,
         path("copie\xcc\x81.exe"),
         here(),
         "copie\xcc\x81",
         {}},
        {"save keeps a typed extension",
         true,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [](FileChooser& c) {
             // The name already has an extension, so the default one is not added and the result
             // is not "copy.bin.exe".
             c.typeName("copy.bin");
             return c.accept();
         },
         true,
         path("copy.bin"),
         here(),
         "copy.bin",
         {}},
        {"save without a default extension",
         true,
         FileDialog::kStandardFlags,
         "*.*",
         {},
         [](FileChooser& c) {
             // A default extension of "*.*" has an empty suffix, so there is nothing to add, not
             // even a dot.
             c.typeName("copy");
             return c.accept();
         },
         true,
         path("copy"),
         here(),
         "copy",
         {}},
        {"replacing is asked, No keeps the dialog",
         true,
         FileDialog::kStandardFlags,
         "*.exe",
         {Answer::No},
         [](FileChooser& c) {
             // The extension is added before the check for an existing file: the typed name
             // matches nothing on disk, but with ".exe" it does, and the question names that full
             // path.
             c.typeName("caf\xe9");
             return c.accept();
         },
         false,
         "",
         here(),
         "caf\xe9",
         {messages::ConfirmReplace(path("caf\xe9.exe"))}},
        {"replacing is asked, Yes chooses",
         true,
         FileDialog::kStandardFlags,
         "*.exe",
         {Answer::Yes},
         [&](FileChooser& c) {
             // A name taken from a row is an existing file, so saving to it asks first; Yes then
             // closes the dialog with that path.
             c.selectRow(row(c, "caf\xe9.exe"));
             return c.accept();
         },
         true,
         path("caf\xe9.exe"),
         here(),
         "caf\xe9.exe",
         {messages::ConfirmReplace(path("caf\xe9.exe"))}},
        {"replacing without the flag is not asked",
         true,
         0,
         "*.exe",
         {},
         [&](FileChooser& c) {
             // The file exists, but flags of 0 lack kOverwritePrompt (0x2), so it is chosen
             // without a question.
             c.selectRow(row(c, "B.EXE"));
             return c.accept();
         },
         true,
         path("B.EXE"),
         here(),
         "B.EXE",
         {}},
        {"a folder that cannot be read is named",
         false,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [&](FileChooser& c) {
             io::FaultInjector::reset();
             // The fault is armed only now, after the chooser has listed its first folder, so that
             // it strikes the attempt to enter the inner one. The chooser must then stay where it
             // was and report the reason.
             io::FaultInjector::failAt(io::Op::Stat, 1, EIO);
             const bool done = c.activateRow(row(c, "d\xe9j\xe0"));
             // Cleared before returning, so that an armed fault cannot spoil the file operations
             // of later cases; this is why the result is held in a variable.
             io::FaultInjector::reset();
             return done;
         },
         false,
         "",
         here(),
         "a.exe",
         {messages::CannotList(dejaFolder, Error::fromErrno(EIO, "").reason)}},
        {"a save into a missing folder is refused",
         true,
         FileDialog::kStandardFlags,
         "*.exe",
         {},
         [](FileChooser& c) {
             // The message names the missing folder and not the file, and it is a refusal: no
             // question about replacing comes first.
             c.typeName("gone/x.exe");
             return c.accept();
         },
         false,
         "",
         here(),
         "gone/x.exe",
         {messages::CannotList(path("gone"), corvatel::test::MissingFileReason())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's questions are shared by all cases in this loop, so messages and answers
        // left from the last one are dropped before this one's answers are added.
        questions = test::ScriptedQuestions{};
        for (Answer a : c.answers) questions.answer(a);
        // Each case starts from "a.exe" in the test's folder; that is where an expected box of
        // "a.exe" comes from when the steps do not change it.
        FileChooser chooser(dialog(path("a.exe"), c.flags, c.ext), c.save, questions);
        const bool done = c.doings(chooser);
        EXPECT_EQ(done, c.done);
        // While the dialog stays open there must be no chosen path, whatever the case lists.
        EXPECT_EQ(chooser.chosen(), done ? c.chosen : std::string());
        EXPECT_EQ(chooser.folder(), c.folder);
        EXPECT_EQ(chooser.name(), c.box);
        EXPECT_EQ(questions.messages, c.messages);
        // Cases that expect a plain notice script no answer, and this count must stay 0 for them
        // too.
        EXPECT_EQ(questions.unscripted, 0);
    }
}

}  // namespace
}  // namespace corvatel::forms
