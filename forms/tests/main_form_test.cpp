// The main window's commands and enabling, without a display.
#include "forms/main_form.h"

#include <gtest/gtest.h>

#include <new>

#include "core/format/byte_text.h"
#include "core/format/string_table.h"
#include "core/tests/fixtures.h"
#include "forms/messages.h"
#include "forms/tests/fake_views.h"
#include "forms/tests/scripted_questions.h"

namespace corvatel::forms {
namespace {

using corvatel::test::B;
using corvatel::test::BuiltinGameExe;
using corvatel::test::ExeBuilder;
using corvatel::test::GameWithArchive;
using corvatel::test::kGameArchiveAt;

// Drives a real MainForm with fakes around it: the questions are answered from a script, the
// library and the view are test doubles, and the exe files are real ones in a temporary folder. A
// test writes a file, scripts the choices and answers the command will need, calls the command,
// then checks the form's layout, the session, the recorded messages and the bytes on disk.
class MainFormTest : public corvatel::test::TempDir {
protected:
    // The order matters: the temporary folder comes first because path() names things inside it,
    // the app folder must be there before Startup is pointed at it, and the session is started
    // before the form is built on it.
    void SetUp() override {
        TempDir::SetUp();
        std::filesystem::create_directories(corvatel::test::FsPath(path("app")));
        (void)Startup(session, path("app"), "");
        form = std::make_unique<MainForm>(session, questions, library, view);
    }
    // Looks the control up again on each call, so a test sees the layout as the last command left
    // it.
    const Control& control(std::string_view name) const { return form->layout().control(name); }
    bool enabled(std::string_view item) const { return form->layout().menuItem(item).enabled; }
    // The choice is scripted before the command runs, because the dialog is answered inside
    // form->open().
    void open(const std::string& file) {
        questions.chooseFile(file);
        form->open();
    }

    // These four are declared before form and so destroyed after it. The form is built on them and
    // goes on using them: open() changes this very session, and messages end up in these
    // questions.
    Session session;
    test::ThrowingQuestions<test::ScriptedQuestions> questions;
    test::FakeLibrary library;
    test::RecordingMainView view;
    std::unique_ptr<MainForm> form;
};

#ifndef _WIN32  // names in bytes that are not UTF-8: the core's Windows paths are UTF-8
// The caption's tooltip names the file as well as it can: a name that is
// not UTF-8 shows its bytes as Latin-1 characters (tooltips are UTF-8).
TEST_F(MainFormTest, TheCaptionsTooltipShowsALatin1NameAsCharacters) {
    // The hex escape takes in every hex digit that follows it; the dot ends it here, so the name
    // holds the single byte E9.
    const std::string game = write("caf\xe9.exe", BuiltinGameExe(0));
    open(game);
    // The dialog and the session keep the name's raw bytes, since those are what the file system
    // knows. Only the tooltip gets the converted text.
    EXPECT_EQ(form->fileDialog().FileName, game);
    EXPECT_EQ(session.exe.file, game);
    EXPECT_EQ(control("SVersion").toolTip, PathText(game));
    // Byte E9 is the character U+00E9, which UTF-8 writes as the two bytes C3 A9.
    EXPECT_NE(control("SVersion").toolTip.find("caf\xc3\xa9.exe"), std::string::npos);
}

#endif

TEST_F(MainFormTest, OpenShowsTheFieldsTheArchiveButtonsAndFocusesText1) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    EXPECT_FALSE(enabled("mnuRun"));
    open(game);

    // An ASSERT, not an EXPECT: the lines below index dialogs[0], which must not be read if no
    // dialog was shown.
    ASSERT_EQ(questions.dialogs.size(), 1u);
    EXPECT_FALSE(questions.dialogs[0].save);
    EXPECT_EQ(questions.dialogs[0].state.Flags, FileDialog::kStandardFlags);
    EXPECT_EQ(questions.dialogs[0].state.Filter, kExeFilter);
    EXPECT_EQ(form->fileDialog().FileName, game);
    EXPECT_EQ(control("SVersion").text, "Starcraft (BW) v1.04");
    EXPECT_EQ(control("SVersion").toolTip, game);
    EXPECT_EQ(control("SVersion").accessibleName, "Starcraft (BW) v1.04");
    // In the order of kFieldBoxes: the loop pairs texts[i] with kFieldBoxes[i] and
    // kFieldLabels[i], so a field added to that list needs its text here too.
    const std::vector<std::string> texts{"\\patch_rt.mpq", "\\Broodat.mpq", "\\Stardat.mpq",
                                         "\\Install.exe", "StarEdit.exe"};
    for (std::size_t i = 0; i < kFieldBoxes.size(); ++i) {
        SCOPED_TRACE(std::string(kFieldBoxes[i]));
        EXPECT_EQ(control(kFieldBoxes[i]).text, texts[i]);
        EXPECT_TRUE(control(kFieldBoxes[i]).visible);
        EXPECT_TRUE(control(kFieldBoxes[i]).enabled);
        EXPECT_TRUE(control(kFieldLabels[i]).visible);
    }
    for (const char* name : {"Command1", "Label8", "Command2", "Command3", "Command4"})
        EXPECT_TRUE(control(name).visible) << name;
    // No archive: Import only.
    EXPECT_TRUE(control("Command2").enabled);
    // Extract and Remove need an archive to work on, and this file has none. The buttons stay
    // visible and are just disabled.
    EXPECT_FALSE(control("Command3").enabled);
    EXPECT_FALSE(control("Command4").enabled);
    EXPECT_TRUE(enabled("mnuRun"));
    EXPECT_TRUE(enabled("mnuFSave"));
    EXPECT_TRUE(enabled("mnuFSaveAs"));
    // Compared as a whole list: the focus is set once, and to no other box on the way.
    EXPECT_EQ(view.focused, std::vector<std::string>{"Text1"});
    EXPECT_GT(view.refreshes, 0);
    EXPECT_TRUE(questions.messages.empty());
}

// Text4 is named by its label, whose caption follows the kind.
TEST_F(MainFormTest, AnEditorsFourthBoxIsNamedByItsCaption) {
    // Label4's caption changes with the kind of exe, so the box's accessible name has to be set
    // again on each open or a screen reader would announce the caption of the kind before. An
    // editor also has no use for the fifth box, which is hidden rather than disabled.
    open(write("StarEdit.exe", corvatel::test::BuiltinEditorExe(0)));
    EXPECT_EQ(control("Label4").text, "CHK file");
    EXPECT_EQ(control("Text4").accessibleName, "CHK file");
    EXPECT_EQ(control("Text4").maxLength, 24);
    EXPECT_FALSE(control("Text5").visible);
}

// A box whose field has no known position takes no typing, and says why.
TEST_F(MainFormTest, ABoxWithoutAPositionSaysWhyItIsDisabled) {
    // The table has to be in the app folder before Startup runs again, as that is what reads it.
    // The entry's 11 and 101 are the offsets at which the file below gets its text and its 16-byte
    // field; the 0 after 101 leaves Text2 without a position.
    write("app/ExeData.tbl",
          corvatel::test::TableBytes(
              corvatel::test::Entry("StarEdit v1.00", {"11", "101", "0", "0", "201", "0"})));
    (void)Startup(session, path("app"), "");
    // The form was built before the second Startup, yet it recognises this version: it works on
    // the same session object and takes the table from there.
    open(write("old.exe", ExeBuilder(400).put(11, "StarEdit").field(101, 16, "").bytes()));
    EXPECT_TRUE(control("Text1").enabled);
    EXPECT_EQ(control("Text1").toolTip, "");
    EXPECT_FALSE(control("Text2").enabled);
    EXPECT_EQ(control("Text2").toolTip,
              "This version's position of the field is not known: it is shown empty and never "
              "saved.");
    // Another file: the tooltip goes with the disabling.
    open(write("StarCraft.exe", BuiltinGameExe(0)));
    EXPECT_TRUE(control("Text2").enabled);
    EXPECT_EQ(control("Text2").toolTip, "");
}

TEST_F(MainFormTest, AFileOpenedAtStartIsShownAndFocusedOnceTheWindowShows) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    // A session of its own, so that the fixture's session and form stay without a file for the
    // comparison at the end.
    Session started;
    (void)Startup(started, path("app"), game);
    // Built on the same view as the fixture's form, so a call to the view from either constructor
    // would show in the checks below.
    const MainForm atStart(started, questions, library, view);
    EXPECT_EQ(atStart.layout().control("SVersion").text, "Starcraft (BW) v1.04");
    // The constructor cannot focus a box in a window that does not exist yet. It leaves the box's
    // name in the layout for the view to use at the first show.
    EXPECT_EQ(atStart.layout().initialFocus, "Text1");
    EXPECT_TRUE(view.focused.empty());  // the view is not called before it is built
    EXPECT_EQ(view.refreshes, 0);
    EXPECT_EQ(form->layout().initialFocus, "");  // nothing open: nothing to focus
}

TEST_F(MainFormTest, AFileOpenedOnceTheWindowShowsLooksAsOneOpenedByTheStart) {
    const std::string game = write("StarCraft.exe", GameWithArchive());
    Session started;
    (void)Startup(started, path("app"), game);
    const MainForm atStart(started, questions, library, view);

    // The late start goes in two steps: OpenStartupFile changes the session, then startFileOpened
    // brings the window up to date with it. The form shows nothing of the new file until the
    // second call.
    StartupReport report;
    OpenStartupFile(session, game, report);
    EXPECT_FALSE(report.open);
    form->startFileOpened();
    // A copy, because initialFocus is changed in it. That field is the one allowed difference;
    // once it is made equal, comparing the whole layouts covers every other field, including ones
    // added later.
    WindowLayout shown = form->layout();
    EXPECT_EQ(shown.initialFocus, "");
    shown.initialFocus = atStart.layout().initialFocus;  // given now, not at the first show
    EXPECT_EQ(shown, atStart.layout());
    EXPECT_EQ(control("SVersion").text, "Starcraft (BW) v1.05");
    EXPECT_TRUE(control("Command3").enabled);
    EXPECT_EQ(form->fileDialog().FileName, game);
    // With the window already showing, the focus is set through the view at once instead of being
    // left in initialFocus.
    EXPECT_EQ(view.focused, std::vector<std::string>{"Text1"});
    EXPECT_GT(view.refreshes, 0);
    EXPECT_TRUE(questions.messages.empty());

    // Nothing could be opened: the window stays as it was, and the report
    // says why.
    Session empty;
    (void)Startup(empty, path("app"), "");
    test::RecordingMainView emptyView;
    MainForm later(empty, questions, library, emptyView);
    const WindowLayout before = later.layout();
    StartupReport failed;
    OpenStartupFile(empty, path("gone.exe"), failed);
    EXPECT_FALSE(failed.open);  // not there: nothing to open, nothing to say
    // The file must exist for this case: a missing one is passed over in silence, as just checked,
    // and would leave no error to report.
    write("bad.exe", "");
    // Makes the next open fail as if access were denied. The injector is reset straight after the
    // call and before the ASSERT, which could leave the test early with the fault still set for
    // whatever opens a file next.
    io::FaultInjector::failAt(io::Op::Open, 1, EACCES);
    OpenStartupFile(empty, path("bad.exe"), failed);
    io::FaultInjector::reset();
    ASSERT_TRUE(failed.open);
    later.startFileOpened();
    // The failed start still ends in startFileOpened, which must cope with a session that has no
    // file: no change to the layout, no file name in the dialog, no focus.
    EXPECT_EQ(later.layout(), before);
    EXPECT_EQ(later.fileDialog().FileName, "");
    EXPECT_TRUE(emptyView.focused.empty());
}

TEST_F(MainFormTest, AnOpenCancelledOrFailedChangesNothing) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    // Copies, not references: the form changes its own layout and dialog in place, and a reference
    // would compare them with themselves.
    const WindowLayout before = form->layout();
    const FileDialog dialogBefore = form->fileDialog();
    // An empty choice is a cancelled dialog; the other names a file that is not there. Both must
    // leave the open file current, and neither brings up a message.
    const struct {
        const char* name;
        std::optional<std::string> choice;
    } cases[] = {{"cancelled", std::nullopt}, {"missing file", path("gone.exe")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        questions.chooseFile(c.choice);
        form->open();
        EXPECT_EQ(form->layout(), before);
        EXPECT_EQ(form->fileDialog(), dialogBefore);
        EXPECT_EQ(session.exe.file, game);
        EXPECT_TRUE(questions.messages.empty());
    }
}

TEST_F(MainFormTest, SaveWritesWhatWasTypedAndShowsWhatTheFileHolds) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    form->editText("Text1", "\\mine.mpq");
    form->changeText("Text2", "\\set.mpq");  // set otherwise than by typing: saved too
    // edited is above 0 for a box that was typed in and stays 0 for one set by changeText. Save
    // writes both, so it cannot go by this number alone to find what changed.
    EXPECT_GT(session.exe.view.boxes[0].edited, 0u);
    EXPECT_EQ(session.exe.view.boxes[1].edited, 0u);
    form->save();
    EXPECT_TRUE(questions.messages.empty());
    // The expected file is built afresh with the two new names and compared whole, so a stray
    // write anywhere else in the exe fails the test too.
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0, {"\\mine.mpq", "\\set.mpq"}));
    EXPECT_EQ(control("Text1").text, "\\mine.mpq");
}

TEST_F(MainFormTest, SaveAsWithoutTheArchiveGoesOnInTheCopyWithImportOnly) {
    const std::string original = GameWithArchive();
    open(write("StarCraft.exe", original));
    // With an archive in the file the buttons are the other way round: Import is off, Remove is
    // on. The checks at the end see them swap.
    EXPECT_FALSE(control("Command2").enabled);
    EXPECT_TRUE(control("Command4").enabled);

    const std::string copy = path("copy.exe");
    // Save As asks twice, for the file and then about the archive, so both replies are scripted
    // before the call.
    questions.chooseFile(copy);
    questions.answer(Answer::No);
    form->editText("Text3", "\\c.mpq");
    form->saveAs();
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0], messages::SaveArchiveIntoNewExe());
    EXPECT_TRUE(questions.dialogs.back().save);
    EXPECT_EQ(questions.dialogs.back().state.FileName, path("StarCraft.exe"));  // proposed
    EXPECT_EQ(form->fileDialog().FileName, copy);
    EXPECT_EQ(control("SVersion").toolTip, copy);
    // The copy has the edited third field and ends at kGameArchiveAt, where the archive began in
    // the original.
    EXPECT_SAME_BYTES(read("copy.exe"),
                      GameWithArchive({"\\patch_rt.mpq", "\\Broodat.mpq", "\\c.mpq"})
                          .substr(0, kGameArchiveAt));
    // The edit goes to the copy alone; the file it was typed in keeps its old bytes although it
    // was the current one.
    EXPECT_SAME_BYTES(read("StarCraft.exe"), original);
    EXPECT_TRUE(control("Command2").enabled);
    EXPECT_FALSE(control("Command3").enabled);
    EXPECT_FALSE(control("Command4").enabled);
}

#ifndef _WIN32  // as above
// Open, Extract, Save As and Import on files and a folder whose names are
// Latin-1 bytes, chosen through the questions: each works on the real files.
TEST_F(MainFormTest, CommandsWorkOnFilesNamedInLatin1) {
    const std::string original = GameWithArchive();
    // The folder has to exist before anything is extracted or saved into it.
    std::filesystem::create_directory(path("d\xe9j\xe0"));
    const std::string game = write("caf\xe9.exe", original);
    open(game);
    EXPECT_EQ(session.exe.file, game);
    EXPECT_EQ(control("SVersion").text, "Starcraft (BW) v1.05");

    const std::string archive = path("d\xe9j\xe0/archiv\xe9.mpq");
    questions.chooseFile(archive);
    form->extractArchive();
    // An extracted archive is the exe's bytes from kGameArchiveAt to the end, unchanged.
    EXPECT_SAME_BYTES(read("d\xe9j\xe0/archiv\xe9.mpq"), original.substr(kGameArchiveAt));

    const std::string copy = path("d\xe9j\xe0/copi\xe9.exe");
    questions.chooseFile(copy);
    questions.answer(Answer::No);  // the copy without the archive
    form->saveAs();
    EXPECT_EQ(session.exe.file, copy);
    // The copy was saved without the archive and is now the current file, which is what lets
    // Import run on it next.
    EXPECT_SAME_BYTES(read("d\xe9j\xe0/copi\xe9.exe"), original.substr(0, kGameArchiveAt));

    questions.chooseFile(archive);
    form->importArchive();
    // Importing the extracted archive undoes the split: the front part from Save As and the tail
    // from Extract give back the original byte for byte.
    EXPECT_SAME_BYTES(read("d\xe9j\xe0/copi\xe9.exe"), original);
    ASSERT_FALSE(questions.messages.empty());
    EXPECT_EQ(questions.messages.back(), messages::Imported(archive, copy));
    EXPECT_SAME_BYTES(read("caf\xe9.exe"), original);
    EXPECT_EQ(questions.unscripted, 0);
}

#endif

TEST_F(MainFormTest, TheFileMenuFollowsTheCurrentFile) {
    form->updateFileMenu();
    EXPECT_FALSE(enabled("mnuFSave"));
    EXPECT_FALSE(enabled("mnuFSaveAs"));
    // Save and Save As with no file do nothing, not even ask.
    form->save();
    // No choice is scripted here, so the empty dialog list shows that both commands stop before
    // they reach a question.
    form->saveAs();
    EXPECT_TRUE(questions.dialogs.empty());
    open(write("StarCraft.exe", BuiltinGameExe(0)));
    form->updateFileMenu();
    EXPECT_TRUE(enabled("mnuFSave"));
    EXPECT_TRUE(enabled("mnuFSaveAs"));
}

TEST_F(MainFormTest, RunStartsTheCurrentFileOrSaysWhyItCannot) {
    form->run();
    EXPECT_TRUE(view.started.empty());  // no file: nothing to start
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    form->run();
    EXPECT_EQ(view.started, std::vector<std::string>{game});
    EXPECT_TRUE(questions.messages.empty());
    // The view reports why the start failed, and the form puts that reason on a line of its own,
    // with a capital letter and a full stop added.
    view.startFailure = "the file is not executable";
    form->run();
    EXPECT_EQ(questions.messageTexts(),
              std::vector<std::string>{"\"" + game +
                                       "\" could not be started.\r\nThe file is not executable."});
}

TEST_F(MainFormTest, TheArchiveButtonsFollowTheArchive) {
    const std::string original = GameWithArchive();
    open(write("StarCraft.exe", original));

    // Extract proposes StarCraft.mpq and puts the dialog back.
    const FileDialog before = form->fileDialog();
    // The scripted choice equals the proposal, but dialogs records the state the form passed in,
    // so the check below does test the proposed name.
    questions.chooseFile(path("StarCraft.mpq"));
    form->extractArchive();
    EXPECT_EQ(questions.dialogs.back().state.FileName, path("StarCraft.mpq"));
    EXPECT_EQ(questions.dialogs.back().state.Filter, kExtractFilter);
    EXPECT_SAME_BYTES(read("StarCraft.mpq"), original.substr(kGameArchiveAt));
    // Extract borrows the main dialog for its own name and filter. Unless they are put back, the
    // next Save As would propose the .mpq in place of the exe.
    EXPECT_EQ(form->fileDialog(), before);

    // Remove asks, naming what it cuts as the library sees it.
    library.openFailure = "the library says no";
    questions.answer(Answer::Yes);
    form->removeArchive();
    ASSERT_FALSE(questions.messages.empty());
    // A reference into the message list, taken after the command has returned; it holds as long as
    // no further message is added.
    const Message& asked = questions.messages.back();
    EXPECT_EQ(asked.buttons, Buttons::YesNo);
    // No is the default, so confirming without a choice leaves the file whole.
    EXPECT_EQ(asked.defaultButton, Answer::No);
    // 1000448 bytes are kept and the 5008 of the archive go; the file read back below must end
    // exactly at that offset.
    EXPECT_NE(asked.text.find("\r\nThe file is cut at offset 1000448: the 5008 bytes"),
              std::string::npos)
        << asked.text;
    EXPECT_NE(asked.text.find("\r\nThe library says no."), std::string::npos) << asked.text;
    EXPECT_SAME_BYTES(read("StarCraft.exe"), original.substr(0, kGameArchiveAt));
    EXPECT_TRUE(control("Command2").enabled);
    EXPECT_FALSE(control("Command3").enabled);
    EXPECT_FALSE(control("Command4").enabled);
    EXPECT_EQ(questions.unscripted, 0);
}

TEST_F(MainFormTest, TheArchiveSummaryIsMadeOnceForTheFileShown) {
    open(write("StarCraft.exe", GameWithArchive()));
    EXPECT_EQ(control("Label8").toolTip, "");
    // The form hands the work out as a job instead of doing it: make() produces the text apart
    // from the form, and archiveSummarised brings it back. Until then the tooltip holds the
    // pending text.
    std::optional<SummaryJob> job = form->summariseArchive();
    ASSERT_TRUE(job);
    EXPECT_EQ(control("Label8").toolTip, ArchiveSummaryPending());
    // Asking again while a job is out gives none, so repeated requests do not start the same work
    // twice.
    EXPECT_FALSE(form->summariseArchive());  // already being made
    const std::string summary = job->make();
    EXPECT_EQ(summary, "3 files, 5008 bytes, format 0");
    // The generation ties the text to the file it was made for. It is accepted here because no
    // other file was opened in between.
    EXPECT_TRUE(form->archiveSummarised(job->generation, summary));
    EXPECT_EQ(control("Label8").toolTip, summary);

    // A summary made for the file shown before is dropped.
    std::optional<SummaryJob> old = form->summariseArchive();
    // Nor is there a new job once the summary is there; the file has to change first.
    EXPECT_FALSE(old);
    open(write("other.exe", GameWithArchive()));
    EXPECT_EQ(control("Label8").toolTip, "");
    // The job still carries the generation of the first file. Opening other.exe has moved the form
    // on, so the late text is refused and does not end up as the tooltip of the wrong archive.
    EXPECT_FALSE(form->archiveSummarised(job->generation, "stale"));
    EXPECT_EQ(control("Label8").toolTip, "");

    // Without an archive there is nothing to sum up.
    open(write("plain.exe", BuiltinGameExe(1)));
    EXPECT_FALSE(form->summariseArchive());
}

TEST_F(MainFormTest, ACommandStoppedByAnExceptionIsReportedAndTheFormGoesOn) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    // One throw is set up: the first question stops the command, and the open further down finds
    // it used up and runs normally.
    questions.throwsLeft = 1;
    form->open();
    EXPECT_EQ(questions.messages,
              std::vector<Message>{messages::CommandStopped("Not enough memory.")});
    // The exception came before a file was chosen, so the session must be as empty as before the
    // command.
    EXPECT_TRUE(session.exe.file.empty());
    open(game);
    EXPECT_EQ(session.exe.file, game);
    EXPECT_EQ(questions.messages.size(), 1u);
}

TEST_F(MainFormTest, ExitClosesTheWindowAndADroppedFileOpens) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    // A dropped file goes through the same opening as the command, but without a dialog; the
    // dialog's FileName is still set, since later proposals start from it.
    form->openDropped(game);
    EXPECT_EQ(session.exe.file, game);
    EXPECT_EQ(form->fileDialog().FileName, game);
    EXPECT_EQ(view.focused, std::vector<std::string>{"Text1"});
    EXPECT_TRUE(questions.dialogs.empty());
    form->exit();
    EXPECT_EQ(view.closed, std::optional<bool>(true));
}

TEST_F(MainFormTest, TheNameEditorAndAddExeDataAreShownByTheView) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    form->editNames();
    EXPECT_EQ(view.nameEditors, 1);

    // A file the program knows is said to be known; another is shown in the
    // dialog, and the current file stays current either way.
    const std::string fresh = write("fresh.exe", ExeBuilder(4096).put(100, "Starcraft").bytes());
    for (const std::string& chosen : {game, fresh}) {
        SCOPED_TRACE(chosen);
        // The pass with the known file leaves a message behind. Clearing at the top of each pass
        // means the check after the loop speaks of the unknown file alone.
        questions.messages.clear();
        questions.chooseFile(chosen);
        // Called while the view's dialog is open: at that moment FileName is the chosen file, and
        // after the command it is the current one again. The references it captures are good
        // because it runs within the same pass.
        view.inAddVersion = [&](const std::string&) {
            EXPECT_EQ(form->fileDialog().FileName, chosen);
        };
        form->addExeData();
        EXPECT_EQ(form->fileDialog().FileName, game);
        EXPECT_EQ(questions.dialogs.back().state.FileName, game);  // proposed
    }
    // The known file never got as far as the view.
    EXPECT_EQ(view.addVersions, std::vector<std::string>{fresh});
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(MainFormTest, AddExeDataSaysAKnownFileIsKnown) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    questions.chooseFile(game);
    form->addExeData();
    EXPECT_EQ(questions.messages, std::vector<Message>{messages::VersionKnown()});
    EXPECT_TRUE(view.addVersions.empty());
    // With no file open, what is put back is the empty name, not the file that was just looked at.
    EXPECT_EQ(form->fileDialog().FileName, "");
}

// Stopped part way by an exception, Add EXE Data still puts the current
// file back in the main window's dialog.
TEST_F(MainFormTest, AddExeDataStoppedByAnExceptionKeepsTheCurrentFile) {
    const std::string game = write("StarCraft.exe", BuiltinGameExe(0));
    open(game);
    questions.chooseFile(write("fresh.exe", ExeBuilder(4096).bytes()));
    // Throws from inside the view's dialog, at the point where FileName has already been switched
    // to the chosen file. Restoring it must therefore not depend on the command reaching its end.
    view.inAddVersion = [](const std::string&) { throw std::bad_alloc(); };
    form->addExeData();
    EXPECT_EQ(questions.messages,
              std::vector<Message>{messages::CommandStopped("Not enough memory.")});
    EXPECT_EQ(form->fileDialog().FileName, game);
}

TEST_F(MainFormTest, TheStartsFailuresAreToldOnceEach) {
    // The errors are set in the opposite order to the one expected: the table's failure is told
    // first whichever was filled in first.
    StartupReport report;
    report.open = Error::other(path("x.exe"), "No such file or directory");
    report.table = Error::other(path("app/ExeData.tbl"), "Input/output error");
    form->reportStartup(report);
    const std::vector<std::string> texts = questions.messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "The version table \"" + path("app/ExeData.tbl") +
                            "\" could not be read.\r\nInput/output error.\r\n"
                            "Only the built-in versions are known.");
    EXPECT_EQ(texts[1],
              "\"" + path("x.exe") + "\" could not be opened.\r\nNo such file or directory.");
}

}  // namespace
}  // namespace corvatel::forms

namespace corvatel::forms {
namespace {

// What closing the window or opening another file does to work not saved.
class UnsavedWorkTest : public MainFormTest {
protected:
    // Starts each test with the game open and nothing changed. The dialog that opened it is
    // cleared, so a test can count the dialogs of its own commands from zero.
    void SetUp() override {
        MainFormTest::SetUp();
        game = write("StarCraft.exe", BuiltinGameExe(0));
        open(game);
        questions.dialogs.clear();
    }
    // Asked "Save changes to ..." with Yes, No and Cancel, Yes the default.
    void expectAsked() {
        // Wants exactly one message since the last clear, so a test that is asked a second time
        // must clear the list in between. This ASSERT leaves just the helper, not the calling
        // test.
        ASSERT_EQ(questions.messages.size(), 1u);
        const Message& m = questions.messages[0];
        EXPECT_EQ(m.text, "Save changes to \"" + game + "\"?");
        EXPECT_EQ(m.buttons, Buttons::YesNoCancel);
        EXPECT_EQ(m.icon, Icon::Question);
        EXPECT_EQ(m.defaultButton, Answer::Yes);
    }
    std::string game;
};

TEST_F(UnsavedWorkTest, NothingChangedClosesAndOpensWithoutAQuestion) {
    // Typed and typed back: the file holds what the boxes show.
    form->editText("Text1", "\\x.mpq");
    // The box has been edited twice, yet there is nothing to save: the decision rests on comparing
    // the text with the file, not on whether typing took place.
    form->editText("Text1", "\\patch_rt.mpq");
    EXPECT_TRUE(form->queryClose());
    form->exit();
    EXPECT_EQ(view.closed, std::optional<bool>(true));
    questions.chooseFile(std::nullopt);
    form->open();
    EXPECT_EQ(questions.dialogs.size(), 1u);
    EXPECT_TRUE(questions.messages.empty());
}

TEST_F(UnsavedWorkTest, AnEditedFieldIsSavedDiscardedOrKeptAsTheUserSays) {
    // Yes and No both close the window and differ in the file; No and Cancel leave the same file
    // and differ in the window. Each row needs both columns to be told apart.
    const struct {
        const char* name;
        Answer answer;
        bool closes;
        std::string file;  // what the file holds afterwards
    } cases[] = {
        {"yes saves", Answer::Yes, true, BuiltinGameExe(0, {"\\mine.mpq"})},
        {"no discards", Answer::No, true, BuiltinGameExe(0)},
        {"cancel keeps the window", Answer::Cancel, false, BuiltinGameExe(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The Yes case has changed the file on disk, so each case writes it again.
        write("StarCraft.exe", BuiltinGameExe(0));
        // The session is replaced and started before the new form is built on it. The old form
        // must not be used between these lines, as the session under it has already changed.
        session = Session{};
        (void)Startup(session, path("app"), game);
        form = std::make_unique<MainForm>(session, questions, library, view);
        questions.messages.clear();
        // The view outlives the form. Without the reset, the Cancel case would find the value left
        // by the case before and seem to have closed.
        view.closed.reset();
        form->editText("Text1", "\\mine.mpq");
        questions.answer(c.answer);
        form->exit();
        expectAsked();
        EXPECT_EQ(view.closed.has_value(), c.closes);
        EXPECT_SAME_BYTES(read("StarCraft.exe"), c.file);
        // No discards the edit by not saving it; the text in the box is not turned back.
        EXPECT_EQ(control("Text1").text, "\\mine.mpq");
        EXPECT_EQ(questions.unscripted, 0);
    }
}

TEST_F(UnsavedWorkTest, TheWindowsCloseButtonAsksOnce) {
    form->editText("Text2", "\\b.mpq");
    // One answer for two ways of closing: the form remembers that the edits were given up, so the
    // exit below does not ask again.
    questions.answer(Answer::No);
    EXPECT_TRUE(form->queryClose());
    // Exit after the question was answered: the window closes without another.
    form->exit();
    EXPECT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(view.closed, std::optional<bool>(true));
}

TEST_F(UnsavedWorkTest, AFailedSaveKeepsTheWindowOpen) {
    form->editText("Text1", "\\mine.mpq");
    // Another program changed the file: the save writes nothing and says so.
    write("StarCraft.exe", BuiltinGameExe(0, {"\\theirs.mpq"}));
    questions.answer(Answer::Yes);
    // A save that failed counts as a reason to stay: closing now would lose the edit, which is in
    // neither the file nor anywhere else.
    EXPECT_FALSE(form->queryClose());
    // The first message is the question, the second says why nothing was written. The other
    // program's bytes are still in place afterwards.
    ASSERT_EQ(questions.messages.size(), 2u);
    EXPECT_EQ(questions.messages[1], messages::FileChanged(game));
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0, {"\\theirs.mpq"}));
}

TEST_F(UnsavedWorkTest, OpenAsksFirstAndCancelShowsNoDialog) {
    form->editText("Text3", "\\c.mpq");
    questions.answer(Answer::Cancel);
    form->open();
    expectAsked();
    // The question comes before the file dialog, so Cancel ends the command before the user has to
    // pick a file.
    EXPECT_TRUE(questions.dialogs.empty());
    EXPECT_EQ(control("Text3").text, "\\c.mpq");

    // No: the other file opens, the edit is gone.
    const std::string other = write("other.exe", BuiltinGameExe(1));
    // expectAsked wants a single message, and the one from the cancelled open is still in the
    // list.
    questions.messages.clear();
    questions.answer(Answer::No);
    questions.chooseFile(other);
    form->open();
    expectAsked();
    EXPECT_EQ(session.exe.file, other);
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0));
}

TEST_F(UnsavedWorkTest, ADroppedFileAsksAsOpenDoes) {
    form->editText("Text3", "\\c.mpq");
    questions.answer(Answer::Cancel);
    // Cancel has to stop the drop as well, although no dialog follows that could be left out.
    form->openDropped(write("other.exe", BuiltinGameExe(1)));
    expectAsked();
    EXPECT_EQ(session.exe.file, game);
}

TEST_F(UnsavedWorkTest, ARenamedFoundNameCounts) {
    // Does what a renaming in the name editor leaves in the session. The new name has 9 characters
    // and 4 zero bytes, 13 in all, the length of "\patch_rt.mpq", so it covers the old name
    // without leaving its tail.
    view.inNameEditor = [this] {
        session.exe.FoundNames = {B("\\mine.mpq\0\0\0\0")};
        // The name lies at the position of the first box, which still shows the old text and was
        // not edited. The saved file must have the new name, so the untouched box must not win
        // over it.
        session.exe.FoundOffsets = {session.exe.view.boxes[0].pos};
        // Takes the next number of the session's edit count, which marks the name as changed after
        // everything before it.
        session.exe.foundEdited = {++session.exe.edits};
    };
    form->editNames();
    questions.answer(Answer::Yes);
    form->exit();
    expectAsked();
    EXPECT_EQ(view.closed, std::optional<bool>(true));
    EXPECT_SAME_BYTES(read("StarCraft.exe"), BuiltinGameExe(0, {"\\mine.mpq"}));
}

}  // namespace
}  // namespace corvatel::forms
