// The main window (EXEEdit): the version and the name fields of the current
// file, the File menu, Run EXE, and the buttons of the archive and name
// commands. The form holds the window's state and does its commands; its
// view draws the controls and hands over what the user does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/edit/current_exe.h"
#include "forms/archive_commands.h"
#include "forms/archive_library.h"
#include "forms/controls.h"
#include "forms/questions.h"
#include "forms/view.h"

namespace corvatel::forms {

inline const std::string kExeFilter = "StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*";
inline const std::string kExeDefaultExt = "*.exe";

// The names of the five field boxes and their labels, in field order.
inline constexpr std::array<std::string_view, 5> kFieldBoxes{"Text1", "Text2", "Text3", "Text4",
                                                             "Text5"};
inline constexpr std::array<std::string_view, 5> kFieldLabels{"Label1", "Label2", "Label3",
                                                              "Label4", "Label5"};

// The window's controls and menus before any file is opened.
WindowLayout MainWindowLayout();

// What the main window's commands ask of the window beyond drawing it.
class MainView : public FormView {
public:
    // Shows the name editor on the session, modally, until it closes.
    virtual void showNameEditor() = 0;
    // Shows the Add Exe Data dialog for exePath (a core path), modally.
    virtual void showAddVersion(const std::string& exePath) = 0;
    // Run EXE: starts file (a core path) with its folder as the working
    // directory, without waiting; why it cannot be started when it cannot.
    virtual Status startProgram(const std::string& file) = 0;
};

// The summary of the appended archive (Label8's tooltip) to make off the
// window's thread: make() touches nothing but the file.
struct SummaryJob {
    std::uint64_t generation = 0;
    std::function<std::string()> make;
};

class MainForm {
public:
    // The session has been started (Startup) and may already hold a file:
    // the layout shows it. The view is not called before its first event.
    MainForm(Session& session, UserQuestions& questions, ArchiveLibrary& library, MainView& view);
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    const WindowLayout& layout() const { return layout_; }
    // The file dialog CD; its FileName is the current file.
    FileDialog& fileDialog() { return CD; }

    // Tells the user what went wrong at start, once each.
    void reportStartup(const StartupReport& report);
    // The file named at start was opened after the form was made
    // (OpenStartupFile, once the window is on the screen): the controls show
    // it, and Text1 is focused, as when the start opened it before.
    void startFileOpened();

    // The menus.
    void updateFileMenu();  // the File menu opens: Save and Save As follow the current file
    void open();            // mnuFOpen
    // A file dropped on the window (a core path): opened as Open opens the
    // file its dialog chose.
    void openDropped(const std::string& file);
    void save();        // mnuFSave
    void saveAs();      // mnuFSaveAs
    void addExeData();  // mnuFAdd
    void exit();        // mnuFExit: closes the window, which ends the program
    // The window is asked to close (its close button, Exit): true when it may.
    bool queryClose();
    void run();  // mnuRun

    // The buttons.
    void editNames();       // Command1: the name editor
    void importArchive();   // Command2
    void extractArchive();  // Command3
    void removeArchive();   // Command4

    // A field box's text (Text1 to Text5, bytes) changed: editText when the
    // user typed it, changeText otherwise.
    void editText(std::string_view box, std::string text);
    void changeText(std::string_view box, std::string text);

    // Label8 was asked for its tooltip: with an archive, the job that makes
    // its summary, unless it has been handed out already; the tooltip then
    // says that it is being made.
    std::optional<SummaryJob> summariseArchive();
    // The job's summary: shown unless the file changed meanwhile. True when shown.
    bool archiveSummarised(std::uint64_t generation, std::string summary);

private:
    // Runs a command guarded, then has the view show the new state.
    void command(const std::function<void()>& work);
    // Shows session.exe.view on the controls. With focusFields, Text1 gets
    // the keyboard focus (after an open).
    void applyView(bool focusFields);
    // Import while there is no archive, Extract and Remove while there is one.
    void showArchiveEnabling();
    // Forgets the summary of the archive shown before.
    void describeArchive();
    void enableFileMenu();
    // Copies the texts of Text1 to Text5 into session.exe.view.
    void storeTexts();
    // After a save: Text1 to Text5 show the fields as the file now holds them.
    void showSavedTexts();
    void openChosen(const std::string& file);
    // True when the boxes or the found names hold what the file does not: a
    // save would change it. When the file cannot be read, the user's edits
    // count.
    bool unsaved() const;
    // Whether the shown fields' texts and the found names differ from the
    // bytes of the file.
    Result<bool> differsFromFile() const;
    // Before the work shown is given up (the window closes, another file
    // opens): with unsaved work asks whether to save it. True when it may go:
    // nothing unsaved, saved, or the user said No.
    bool mayDiscard();
    void openCommand();
    // False when nothing was saved.
    bool saveCommand();
    void saveAsCommand();
    void runCommand();
    void archiveCommand(void (ArchiveCommands::*archiveRun)());
    // Shows the message for a failed write: the shared ones for an access
    // error and a full disk, otherwise one naming the file and the cause.
    void reportWriteError(const Error& error);
    std::size_t boxIndex(std::string_view box) const;

    Session& session_;
    UserQuestions& questions_;
    ArchiveLibrary& library_;
    MainView& view_;
    FileDialog CD;
    ArchiveCommands archive_{session_, CD, questions_, library_};
    WindowLayout layout_ = MainWindowLayout();
    std::string focus_;  // the control to focus once the command has ended
    // The archive summaries asked for: each describeArchive starts a new
    // one, and a summary made for an older one is dropped.
    std::uint64_t summaryGeneration_ = 0;
    bool summaryStarted_ = false;
    bool closeAgreed_ = false;  // the window may close: asked and answered
};

}  // namespace corvatel::forms
