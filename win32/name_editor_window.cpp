#include "win32/name_editor_window.h"

namespace corvatel::win32 {

NameEditorWindow::NameEditorWindow(HINSTANCE instance, HWND owner, Session& session,
                                   forms::UserQuestions& questions)
    : ModalWindow(session, questions) {
    makeWindow(instance, owner);
}

void NameEditorWindow::run() {
    if (!form_.open()) return;
    window_->runModal();
}

void NameEditorWindow::closeWindow(bool) {
    form_.close();
    window_->endModal();
}

void NameEditorWindow::clicked(std::string_view button) {
    if (button == "Command1") form_.add();
    if (button == "Command2") form_.loadList();
    if (button == "Command3") form_.saveList();
}

void NameEditorWindow::textEdited(std::string_view box, std::string text) {
    if (box == "AddText")
        form_.typeSearch(std::move(text));
    else if (box == "NameText")
        form_.typeName(std::move(text));
}

void NameEditorWindow::selectionChanged(std::string_view list, int row) {
    if (list == "MpqList") form_.select(row);
}

void NameEditorWindow::closeAsked() { closeWindow(false); }

// Enter runs Add from the search box only: in the list and the rename box it
// would search again for what is typed above.
bool NameEditorWindow::entersDefault(std::string_view focused) { return focused == "AddText"; }

}  // namespace corvatel::win32
