#include "win32/add_version_window.h"

namespace corvatel::win32 {

AddVersionWindow::AddVersionWindow(HINSTANCE instance, HWND owner, Session& session,
                                   forms::UserQuestions& questions, std::string exePath)
    : form_(session, questions, *this, std::move(exePath)) {
    window_ = std::make_unique<FormWindow>(instance, form_.layout(),
                                           static_cast<FormEvents&>(*this), owner);
}

AddVersionWindow::~AddVersionWindow() = default;

void AddVersionWindow::run() { window_->runModal(); }

void AddVersionWindow::refresh() { window_->refresh(); }

void AddVersionWindow::focus(std::string_view control) { window_->focus(control); }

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

void AddVersionWindow::closeAsked() { form_.cancel(); }

}  // namespace corvatel::win32
