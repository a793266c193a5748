/*
 * Routes the user's doings from the window to the form by control and menu item name, and the
 * form's requests back to the window. A command given to form_ may come back to this same object
 * as refresh, focus, closeWindow or a dialog to show. The archive summary is made on another
 * thread: toolTipShowing starts it and posted takes the result on the window's thread.
 */
#include "win32/main_window.h"

// After windows.h, whose types it uses.
#include <shellapi.h>

#include <thread>

#include "win32/add_version_window.h"
#include "win32/name_editor_window.h"
#include "win32/program.h"

namespace corvatel::win32 {
namespace {

// The summary of the appended archive is made: wParam its generation,
// lParam the std::string made, for the window to take.
constexpr UINT kSummaryMade = WM_APP + 1;

}  // namespace

// form_ gets this object as its view while window_ is still null, so the form's constructor must
// not call refresh, focus or closeWindow.
MainWindow::MainWindow(HINSTANCE instance, Session& session, forms::UserQuestions& questions,
                       forms::ArchiveLibrary& library)
    : instance_(instance),
      session_(session),
      questions_(questions),
      form_(session, questions, library, *this) {
    // The window keeps a reference to the form's layout, so form_ must be built before it and
    // outlive it, which the members' declaration order ensures. The cast is made here because
    // make_unique cannot convert to a private base.
    window_ =
        std::make_unique<FormWindow>(instance_, form_.layout(), static_cast<FormEvents&>(*this));
    // One file dropped on the window opens.
    ::DragAcceptFiles(window_->handle(), TRUE);
}

MainWindow::~MainWindow() = default;

void MainWindow::refresh() { window_->refresh(); }

void MainWindow::focus(std::string_view control) { window_->focus(control); }

// DestroyWindow sends no WM_CLOSE, so closeAsked does not run the form's exit again.
void MainWindow::closeWindow(bool) { ::DestroyWindow(window_->handle()); }

void MainWindow::showNameEditor() {
    NameEditorWindow editor(instance_, window_->handle(), session_, questions_);
    editor.run();
}

void MainWindow::showAddVersion(const std::string& exePath) {
    AddVersionWindow dialog(instance_, window_->handle(), session_, questions_, exePath);
    dialog.run();
}

Status MainWindow::startProgram(const std::string& file) { return StartProgram(file); }

void MainWindow::clicked(std::string_view button) {
    if (button == "Command1") form_.editNames();
    if (button == "Command2") form_.importArchive();
    if (button == "Command3") form_.extractArchive();
    if (button == "Command4") form_.removeArchive();
}

void MainWindow::menuChosen(std::string_view item) {
    if (item == "mnuFOpen") form_.open();
    if (item == "mnuFSave") form_.save();
    if (item == "mnuFSaveAs") form_.saveAs();
    if (item == "mnuFAdd") form_.addExeData();
    if (item == "mnuFExit") form_.exit();
    if (item == "mnuRun") form_.run();
}

void MainWindow::menuOpening(std::string_view menu) {
    if (menu == "mnuFile") form_.updateFileMenu();
}

void MainWindow::textEdited(std::string_view box, std::string text) {
    form_.editText(box, std::move(text));
}

void MainWindow::closeAsked() { form_.exit(); }

void MainWindow::fileDropped(const std::string& file) { form_.openDropped(file); }

void MainWindow::toolTipShowing(std::string_view control) {
    if (control != "Label8") return;
    std::optional<forms::SummaryJob> job = form_.summariseArchive();
    if (!job) return;
    // Made off the window's thread; the window takes it when it is made, or
    // it goes with a window closed meanwhile.
    HWND window = window_->handle();
    std::thread([window, generation = job->generation, make = std::move(job->make)] {
        auto summary = std::make_unique<std::string>(make());
        // A successful post hands the string to the window; after a failed one the unique_ptr
        // still frees it.
        if (::PostMessageW(window, kSummaryMade, static_cast<WPARAM>(generation),
                           reinterpret_cast<LPARAM>(summary.get())))
            (void)summary.release();
    }).detach();
}

void MainWindow::posted(UINT message, WPARAM w, LPARAM l) {
    if (message != kSummaryMade) return;
    // Owned before the form is asked, so the string is freed even when the form turns it down.
    std::unique_ptr<std::string> summary(reinterpret_cast<std::string*>(l));
    if (form_.archiveSummarised(static_cast<std::uint64_t>(w), std::move(*summary)))
        window_->refresh();
}

}  // namespace corvatel::win32
