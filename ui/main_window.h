// The main window: the version and the name fields of the current file, the
// File menu, Run EXE, and the buttons of the archive and name commands. It
// draws the main form's controls (forms/main_form.h) and hands it what the
// user does.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "core/edit/current_exe.h"
#include "forms/main_form.h"
#include "mpq/forms_library.h"
#include "ui/form_widgets.h"
#include "ui/questions.h"

namespace corvatel::ui {

class EXEEdit : public QMainWindow, private forms::MainView {
    Q_OBJECT
public:
    // The session has been started (Startup) and may already hold a file.
    EXEEdit(Session& session, UserQuestions& questions, QWidget* parent = nullptr);

    // The file dialog CD; its FileName is the current file.
    FileDialog& fileDialog() { return form_.fileDialog(); }
    // Tells the user what went wrong at start, once each.
    void reportStartup(const StartupReport& report) { form_.reportStartup(report); }
    // The start as corvatel-edit makes it: shows the window on a session
    // started without the file named at start (argument, a core path), and
    // opens that file once the event loop runs, so that the window is on the
    // screen before the file is scanned; the program's icon is given then
    // too, unless it has one. Then tells what went wrong at start,
    // a start stopped by an exception (stopped) last; a start stopped before
    // the file was opened opens none.
    void showAndOpen(std::string argument, StartupReport report,
                     std::optional<QString> stopped = std::nullopt);

protected:
    void showEvent(QShowEvent* event) override;
    // One local file that is not a folder may be dropped; it is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // With work not saved, the form asks first; the window stays on Cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    // forms::MainView
    void refresh() override;
    void focus(std::string_view control) override;
    void closeWindow(bool accepted) override;
    void showNameEditor() override;
    void showAddVersion(const std::string& exePath) override;
    Status startProgram(const std::string& file) override;

    void connectControls();
    // Label8 was asked for its tooltip: the form's summary is made on a
    // worker thread, its result shown when it comes.
    void summariseArchive();

    Session& session_;
    UserQuestions& questions_;
    mpq::FormsLibrary library_;
    forms::MainForm form_;
    std::unique_ptr<FormWidgets> widgets_;
    QString pendingFocus_;  // given when the window is first shown
};

}  // namespace corvatel::ui
