// The "Mpq Filename Editor" window (Mpq), modal over the main window: the
// name editor's form drawn by a FormWindow.
#pragma once

#include <windows.h>

#include "forms/name_editor_form.h"
#include "win32/modal_window.h"

namespace corvatel::win32 {

class NameEditorWindow : public ModalWindow<forms::NameEditorForm> {
public:
    NameEditorWindow(HINSTANCE instance, HWND owner, Session& session,
                     forms::UserQuestions& questions);

    // Shows the window until it closes; when the current file cannot be
    // read, says so and shows nothing.
    void run();

    // forms::FormView
    void closeWindow(bool accepted) override;

private:
    // FormEvents
    void clicked(std::string_view button) override;
    void textEdited(std::string_view box, std::string text) override;
    void selectionChanged(std::string_view list, int row) override;
    void closeAsked() override;
    bool entersDefault(std::string_view focused) override;
};

}  // namespace corvatel::win32
