// The name editor's commands, selection and rename box, without a display.
#include "forms/name_editor_form.h"

#include <gtest/gtest.h>

#include "core/format/string_table.h"
#include "core/tests/fixtures.h"
#include "forms/messages.h"
#include "forms/tests/fake_views.h"
#include "forms/tests/scripted_questions.h"

namespace corvatel::forms {
namespace {

using corvatel::test::B;
using corvatel::test::Entry;
using corvatel::test::ExeBuilder;
using corvatel::test::TableBytes;

// Drives the form as its window would, by calling its commands, then checks the form's layout, the
// session, and the questions and refreshes recorded. The fixture writes a version table and a
// program file holding two file names, and the tests build their forms on them. A test that needs
// another program sets session.exe.file before building the form, since the form knows from then
// on whether it could be read. Edited names are looked for in the session only after close().
class NameEditorFormTest : public corvatel::test::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        session.tablePath = path("ExeData.tbl");
        write("ExeData.tbl",
              TableBytes(Entry("Starcraft v1.16", {"50", "1000", "0", "0", "0", "0"})));
        ASSERT_TRUE(ReadStringTable(session.tablePath, session.table).ok());
        // Positions count from 1 and both texts start with a backslash, so Stardat.mpq begins at
        // 101 and Broodat.mpq at 201.
        session.exe.file = write("game.exe", ExeBuilder(4096)
                                                 .field(100, 16, "\\Stardat.mpq")
                                                 .field(200, 16, "\\Broodat.mpq")
                                                 .bytes());
    }
    const Control& control(const NameEditorForm& form, std::string_view name) const {
        return form.layout().control(name);
    }
    void add(NameEditorForm& form, const std::string& search) {
        form.typeSearch(search);
        form.add();
    }

    Session session;
    test::ScriptedQuestions questions;
    test::RecordingView view;
};

TEST_F(NameEditorFormTest, AddListsTheNamesFoundAndSaysWhenOneIsNot) {
    NameEditorForm form(session, questions, view);
    ASSERT_TRUE(form.open());
    add(form, "stardat.mpq");
    // Broodat.mpq ends in this text too, but the first match in the file wins: four letters into
    // Stardat.mpq, 101 + 4 = 105. The row starts where the match does, not at the start of the
    // whole name.
    add(form, "dat.mpq");
    EXPECT_TRUE(questions.messages.empty());
    add(form, "nowhere");
    EXPECT_EQ(questions.messages, std::vector<Message>{messages::FilenameNotFound()});
    EXPECT_EQ(control(form, "MpqList").items, (std::vector<std::string>{"Stardat.mpq", "dat.mpq"}));
    EXPECT_EQ(session.exe.FoundOffsets, (std::vector<FilePos>{101, 105}));
    EXPECT_GT(view.refreshes, 0);
}

TEST_F(NameEditorFormTest, TheRenameBoxFollowsTheSelectionWithinTheNamesRoom) {
    NameEditorForm form(session, questions, view);
    add(form, "stardat.mpq");
    add(form, "dat.mpq");
    // Nothing selected: typing goes nowhere.
    form.typeName("lost");
    EXPECT_EQ(control(form, "MpqList").items, (std::vector<std::string>{"Stardat.mpq", "dat.mpq"}));

    form.select(0);
    EXPECT_EQ(control(form, "MpqList").selected, 0);
    // The limit is the length of the name as found, 11 here and 7 for dat.mpq below, so a new name
    // cannot reach past the old one's bytes.
    EXPECT_EQ(control(form, "NameText").maxLength, 11);
    EXPECT_EQ(control(form, "NameText").text, "Stardat.mpq");
    form.typeName("Mydat.mpq");
    form.select(1);
    EXPECT_EQ(control(form, "NameText").maxLength, 7);
    EXPECT_EQ(control(form, "NameText").text, "dat.mpq");
    form.typeName("longer than seven");  // refused: the item keeps its text
    EXPECT_EQ(control(form, "MpqList").items, (std::vector<std::string>{"Mydat.mpq", "dat.mpq"}));

    form.select(-1);
    EXPECT_EQ(control(form, "MpqList").selected, -1);
    form.close();
    // Nine characters were typed where eleven fit, so two zero bytes make up the length. The
    // refused text left the second name unpadded.
    EXPECT_EQ(session.exe.FoundNames, (std::vector<std::string>{B("Mydat.mpq\0\0"), "dat.mpq"}));
}

// Typing in the rename box with no row selected would go nowhere: the box
// takes none.
TEST_F(NameEditorFormTest, TheRenameBoxIsEnabledOnlyWhileARowIsSelected) {
    NameEditorForm form(session, questions, view);
    EXPECT_FALSE(control(form, "NameText").enabled);
    add(form, "stardat.mpq");
    EXPECT_FALSE(control(form, "NameText").enabled);
    form.select(0);
    EXPECT_TRUE(control(form, "NameText").enabled);
    form.select(-1);
    EXPECT_FALSE(control(form, "NameText").enabled);
    // Selecting again enables the box, so the last check shows that the load disables it, not the
    // earlier select(-1).
    form.select(0);
    questions.chooseFile(write("names.tbl", TableBytes({"broodat.mpq"})));
    form.loadList();
    EXPECT_FALSE(control(form, "NameText").enabled);
}

TEST_F(NameEditorFormTest, LoadListReplacesTheListAndClearsTheSelection) {
    NameEditorForm form(session, questions, view);
    add(form, "stardat.mpq");
    form.select(0);
    form.typeName("x");
    // absent.mpq is not in the program, so the load drops it without a message; broodat.mpq is
    // found and listed with the file's own capital B.
    questions.chooseFile(write("names.tbl", TableBytes({"absent.mpq", "broodat.mpq"})));
    const int generation = control(form, "MpqList").itemsGeneration;
    form.loadList();
    ASSERT_EQ(questions.dialogs.size(), 1u);
    EXPECT_EQ(questions.dialogs[0].state.Filter, "TBL Files (*.tbl)|*.tbl");
    EXPECT_EQ(questions.dialogs[0].state.DefaultExt, "*.tbl");
    EXPECT_EQ(questions.dialogs[0].state.Flags, FileDialog::kStandardFlags);
    EXPECT_EQ(control(form, "MpqList").items, std::vector<std::string>{"Broodat.mpq"});
    EXPECT_EQ(control(form, "MpqList").selected, -1);
    EXPECT_GT(control(form, "MpqList").itemsGeneration, generation);
    // The rename box keeps its text; typing there changes nothing.
    EXPECT_EQ(control(form, "NameText").text, "x");
    form.typeName("y");
    EXPECT_EQ(control(form, "MpqList").items, std::vector<std::string>{"Broodat.mpq"});

    // An unreadable list and a cancelled dialog change nothing.
    questions.chooseFile(path("missing.tbl"));
    questions.chooseFile(std::nullopt);
    // The choices are used in order: the first loadList gets missing.tbl, the second the cancel.
    // Comparing whole layouts covers the rename box and the selection as well as the list.
    const WindowLayout before = form.layout();
    form.loadList();
    form.loadList();
    EXPECT_EQ(form.layout(), before);
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(NameEditorFormTest, SaveListWritesThePaddedNames) {
    NameEditorForm form(session, questions, view);
    add(form, "stardat.mpq");
    form.select(0);
    form.typeName("Mydat.mpq");
    questions.chooseFile(path("out.tbl"));
    // The list is saved without close(), and the shorter name still goes out at its full eleven
    // bytes.
    form.saveList();
    EXPECT_TRUE(questions.dialogs.back().save);
    EXPECT_EQ(read("out.tbl"), TableBytes({B("Mydat.mpq\0\0")}));
}

TEST_F(NameEditorFormTest, AnUnreadableFileOpensNoWindowAndKeepsTheNames) {
    session.exe.file = path("gone.exe");
    session.exe.FoundNames = {"kept"};
    session.exe.FoundOffsets = {7};
    NameEditorForm form(session, questions, view);
    EXPECT_FALSE(form.ready());
    EXPECT_FALSE(form.open());
    ASSERT_EQ(questions.messages.size(), 1u);
    // rfind from position 0 gives 0 only when the text starts with this; the reason that follows
    // is not compared.
    EXPECT_EQ(questions.messages[0].text.rfind("\"" + path("gone.exe") + "\" could not be read.",
                                               0),
              0u)
        << questions.messages[0].text;
    // No names were loaded, so close() must leave the session's earlier ones instead of replacing
    // them with an empty list.
    form.close();
    EXPECT_EQ(session.exe.FoundNames, std::vector<std::string>{"kept"});
}

// A name holding control bytes (a line break) is listed on one line, those
// bytes shown as \xNN as on a terminal; the rename box has its bytes.
TEST_F(NameEditorFormTest, ControlBytesAreListedEscaped) {
    session.exe.file =
        write("game.exe", ExeBuilder(4096).field(100, 16, "ab\ncd\x7f\x85\xe9").bytes());
    NameEditorForm form(session, questions, view);
    // The search text is only the start of the name, which runs through the line break up to the
    // next zero byte: eight bytes in all.
    add(form, "ab");
    EXPECT_EQ(control(form, "MpqList").items, std::vector<std::string>{"ab\\x0Acd\\x7F\\x85\xe9"});
    form.select(0);
    EXPECT_EQ(control(form, "NameText").text, "ab\ncd\x7f\x85\xe9");
    form.typeName("x\ty");
    EXPECT_EQ(control(form, "MpqList").items, std::vector<std::string>{"x\\x09y"});
}

// The core's reason is a clause; the message shows it as a sentence.
TEST_F(NameEditorFormTest, AFileTooLargeToSearchIsSaidInASentence) {
    // One byte more than the largest size the message allows, so this is the smallest file
    // refused.
    session.exe.file = sparse("huge.exe", 2'147'483'648ull);
    NameEditorForm form(session, questions, view);
    EXPECT_FALSE(form.open());
    EXPECT_EQ(questions.messageTexts(),
              std::vector<std::string>{"\"" + session.exe.file +
                                       "\" could not be read.\r\nThe file is too large to search: "
                                       "names are found only in files of up to 2,147,483,647 "
                                       "bytes."});
}

}  // namespace
}  // namespace corvatel::forms
