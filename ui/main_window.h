// The main window: the version and the name fields of the current file, the
// File menu, Run EXE, and the buttons of the archive and name commands.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "core/edit/current_exe.h"
#include "ui/archive_commands.h"
#include "ui/questions.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace corvatel::ui {

class EXEEdit : public QMainWindow {
    Q_OBJECT
public:
    // The session has been started (Startup) and may already hold a file.
    EXEEdit(Session& session, UserQuestions& questions, QWidget* parent = nullptr);

    // The file dialog CD; its FileName is the current file.
    FileDialog& fileDialog() { return CD; }
    // Tells the user what went wrong at start, once each.
    void reportStartup(const StartupReport& report);

protected:
    void showEvent(QShowEvent* event) override;
    // One local file that is not a folder may be dropped; it is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Shows session.exe.view on the controls. With focusFields, Text1 gets
    // the keyboard focus (after an open).
    void applyView(bool focusFields);
    // Import while there is no archive, Extract and Remove while there is one.
    void showArchiveEnabling();
    // Copies the texts of Text1 to Text5 into session.exe.view.
    void storeTexts();
    // After a save: Text1 to Text5 show the fields as the file now holds them.
    void showSavedTexts();

    // The commands of the menus.
    void openCommand();
    // Opens file as Open does once its dialog has chosen it: a file dropped
    // on the window.
    void openChosen(const QString& file);
    void saveCommand();
    void saveAsCommand();
    void runCommand();
    // Enables Save and Save As when there is a current file (as the File menu opens).
    void updateFileMenu();

    void buildControls();
    void buildMenus();
    void connectButtons();
    // A slot that runs command guarded: no exception leaves it.
    std::function<void()> guarded(std::function<void()> command);
    // Runs an archive command, then shows the enabling of its three buttons.
    void archiveCommand(void (ArchiveCommands::*command)());
    // Forgets the summary of the archive shown before: the next tooltip of
    // Label8 makes the current file's.
    void describeArchive();
    // Label8 was asked for its tooltip: with an archive, the summary's
    // making starts on a worker thread, unless it has started already.
    void summariseArchive();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the message for a failed write: the shared ones for an access
    // error and a full disk, otherwise one naming the file and the cause.
    void reportWriteError(const Error& error);

    Session& session_;
    UserQuestions& questions_;
    FileDialog CD;
    ArchiveCommands archive_{session_, CD, questions_, this};
    bool focusPending_ = false;
    // The archive summaries asked for: each describeArchive starts a new
    // one, and a summary made for an older one is dropped.
    std::uint64_t summaryGeneration_ = 0;
    bool summaryStarted_ = false;

    QLabel* SVersion = nullptr;
    QLabel* Label8 = nullptr;
    std::array<QLabel*, 5> labels_{};
    std::array<QLineEdit*, 5> texts_{};
    std::array<QPushButton*, 4> commands_{};
    QMenu* mnuFile = nullptr;
    QAction* mnuFOpen = nullptr;
    QAction* mnuFSave = nullptr;
    QAction* mnuFSaveAs = nullptr;
    QAction* mnuFAdd = nullptr;
    QAction* mnuFExit = nullptr;
    QAction* mnuRun = nullptr;
};

// Run EXE: starts file detached with its folder as the working directory; a
// Windows program ("MZ") through wine on the PATH when not on Windows.
// False when it cannot be started.
bool StartProgram(const QString& file);

}  // namespace corvatel::ui
