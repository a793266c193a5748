// The Add Exe Data dialog's choices and its two buttons, without a display.
#include "forms/add_version_form.h"

#include <gtest/gtest.h>

#include "core/format/string_table.h"
#include "core/tests/fixtures.h"
#include "forms/messages.h"
#include "forms/tests/fake_views.h"
#include "forms/tests/scripted_questions.h"

namespace corvatel::forms {
namespace {

using corvatel::test::ExeBuilder;

class AddVersionFormTest : public corvatel::test::TempDir {
protected:
    // TempDir::SetUp comes first, since path and write work inside the folder it makes. Startup
    // then gets a session for an "app" folder that already exists.
    void SetUp() override {
        TempDir::SetUp();
        std::filesystem::create_directories(corvatel::test::FsPath(path("app")));
        (void)Startup(session, path("app"), "");
        // The name is put at offset 100, and the test of the written entry expects that offset
        // back as the string "100".
        exe = write("fresh.exe", ExeBuilder(4096).put(100, "Starcraft").bytes());
    }
    std::vector<std::string> table() {
        StringTable t;
        EXPECT_TRUE(ReadStringTable(session.tablePath, t).ok());
        return corvatel::test::Strings(t);
    }

    Session session;
    std::string exe;
    test::ScriptedQuestions questions;
    test::RecordingView view;
};

// With no kind selected the entry would have no name, so add asks for one and leaves the window
// open for another try.
TEST_F(AddVersionFormTest, AddWithoutAKindAsksForOneAndStaysOpen) {
    AddVersionForm form(session, questions, view, exe);
    form.typeVersion("1.07");
    form.add();
    EXPECT_EQ(questions.messages, std::vector<Message>{messages::SelectExeType()});
    EXPECT_FALSE(view.closed);
}

TEST_F(AddVersionFormTest, AddWritesTheEntryOfTheKindChosenAndCloses) {
    AddVersionForm form(session, questions, view, exe);
    // Kinds are indexes into the drop-down's items: 2 is "Starcraft (BW)". With the version "1.07"
    // the entry's name becomes "Starcraft (BW) v1.07".
    form.selectKind(2);
    form.typeVersion("1.07x");  // the box holds four characters
    EXPECT_EQ(form.layout().control("SVer").text, "1.07");
    form.add();
    EXPECT_EQ(view.closed, std::optional<bool>(true));
    EXPECT_EQ(questions.messageTexts(), std::vector<std::string>{});
    const std::vector<std::string> strings = table();
    // ASSERT ends the test here if the table is short, so that the indexing below stays in range.
    ASSERT_EQ(strings.size(), 7u);
    EXPECT_EQ(strings[0], "Starcraft (BW) v1.07");
    EXPECT_EQ(strings[1], "100");
}

TEST_F(AddVersionFormTest, CancelClosesAndWritesNothing) {
    AddVersionForm form(session, questions, view, exe);
    form.selectKind(0);
    form.cancel();
    EXPECT_EQ(view.closed, std::optional<bool>(false));
    EXPECT_FALSE(std::filesystem::exists(corvatel::test::FsPath(session.tablePath)));
}

TEST_F(AddVersionFormTest, AKindOutsideTheListIsNone) {
    AddVersionForm form(session, questions, view, exe);
    // The list has four items, 0 to 3, so 4 is the first index past its end and -1 the value for
    // no selection.
    for (int item : {-1, 4, 99}) {
        form.selectKind(item);
        EXPECT_EQ(form.layout().control("ExeType").selected, -1) << item;
    }
}

TEST_F(AddVersionFormTest, ATableThatCannotBeWrittenIsSaid) {
    // The folder is missing, so the table file cannot be created in it.
    session.tablePath = path("no/such/folder/ExeData.tbl");
    AddVersionForm form(session, questions, view, exe);
    form.selectKind(0);
    form.add();
    ASSERT_EQ(questions.messages.size(), 1u);
    // rfind with position 0 gives 0 just when the text starts with this sentence; whatever follows
    // it is not compared.
    EXPECT_EQ(questions.messages[0].text.rfind("The version table \"" + session.tablePath +
                                                   "\" could not be written.",
                                               0),
              0u)
        << questions.messages[0].text;
    // A failed write still closes the window as accepted, unlike a missing kind, which keeps it
    // open.
    EXPECT_EQ(view.closed, std::optional<bool>(true));
}

}  // namespace
}  // namespace corvatel::forms
