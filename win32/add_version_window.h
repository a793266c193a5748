// The "Add Exe Data" dialog (AddVer), modal over the main window: the form of
// Add EXE Data drawn by a FormWindow.
#pragma once

#include <windows.h>

#include <string>

#include "forms/add_version_form.h"
#include "win32/modal_window.h"

namespace corvatel::win32 {

class AddVersionWindow : public ModalWindow<forms::AddVersionForm> {
public:
    // exePath: the file to capture (a UTF-8 path).
    AddVersionWindow(HINSTANCE instance, HWND owner, Session& session,
                     forms::UserQuestions& questions, std::string exePath);

    // Shows the dialog until it closes.
    void run();

    // forms::FormView
    void closeWindow(bool accepted) override;

private:
    // FormEvents
    void clicked(std::string_view button) override;
    void textEdited(std::string_view box, std::string text) override;
    void selectionChanged(std::string_view list, int row) override;
    void closeAsked() override;
};

}  // namespace corvatel::win32
