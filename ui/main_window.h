// The main window: the version and the name fields of the current file, the
// File menu, Run EXE, and the buttons of the archive and name commands.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "core/current_exe.h"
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
    Session& session() { return session_; }
    UserQuestions& questions() { return questions_; }

    // Shows session.exe.view on the controls. With focusFields, Text1 gets
    // the keyboard focus (after an open).
    void applyView(bool focusFields = true);
    // Copies the texts of Text1 to Text5 into session.exe.view.
    void storeTexts();
    // Tells the user what went wrong at start, once each.
    void reportStartup(const StartupReport& report);

    // The controls, for the commands that other files wire to them.
    QLineEdit* textBox(int n) const { return texts_[static_cast<std::size_t>(n - 1)]; }  // 1..5
    QLabel* fieldLabel(int n) const { return labels_[static_cast<std::size_t>(n - 1)]; }  // 1..5
    QPushButton* commandButton(int n) const { return commands_[static_cast<std::size_t>(n - 1)]; }  // 1..4
    QLabel* versionLabel() const { return SVersion; }
    QLabel* archiveLabel() const { return Label8; }
    QMenu* fileMenu() const { return mnuFile; }
    QAction* openAction() const { return mnuFOpen; }
    QAction* saveAction() const { return mnuFSave; }
    QAction* saveAsAction() const { return mnuFSaveAs; }
    QAction* addExeDataAction() const { return mnuFAdd; }
    QAction* exitAction() const { return mnuFExit; }
    QAction* runAction() const { return mnuRun; }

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

protected:
    void showEvent(QShowEvent* event) override;
    // One local file that is not a folder may be dropped; it is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void connectButtons();
    // A slot that runs command guarded: no exception leaves it.
    std::function<void()> guarded(std::function<void()> command);
    // Runs an archive command, then shows the enabling of its three buttons.
    void archiveCommand(void (ArchiveCommands::*command)());
    // The archive's summary as the tooltip of Label8.
    void describeArchive();
    // Shows the message for a failed write: the shared ones for an access
    // error and a full disk, otherwise one naming the file and the cause.
    void reportWriteError(const Error& error);

    Session& session_;
    UserQuestions& questions_;
    FileDialog CD;
    ArchiveCommands archive_{session_, CD, questions_, this};
    bool focusPending_ = false;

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
