/*
 * Passes the dialog's events on to the form by control name; names it does not know are ignored.
 * The form decides what each event means, and closeWindow ends the modal loop that run started,
 * whether or not the dialog was accepted.
 */
#include "win32/add_version_window.h"

namespace corvatel::win32 {

AddVersionWindow::AddVersionWindow(HINSTANCE instance, HWND owner, Session& session,
                                   forms::UserQuestions& questions, std::string exePath)
    : ModalWindow(session, questions, std::move(exePath)) {
    makeWindow(instance, owner);
}

void AddVersionWindow::run() { window_->runModal(); }

void AddVersionWindow::closeWindow(bool) { window_->endModal(); }

void AddVersionWindow::clicked(std::string_view button) {
    if (button == "cAdd") form_.add();
    if (button == "cCancel") form_.cancel();
}

void AddVersionWindow::textEdited(std::string_view box, std::string text) {
    if (box == "SVer") form_.typeVersion(std::move(text));
}

void AddVersionWindow::selectionChanged(std::string_view list, int row) {
    if (list == "ExeType") form_.selectKind(row);
}

// Closing the window counts as pressing cCancel.
void AddVersionWindow::closeAsked() { form_.cancel(); }

}  // namespace corvatel::win32
