// The "Mpq Filename Editor" window (Mpq), modal over the main window: the
// name editor's form drawn by a FormWindow.
#pragma once

#include <windows.h>

#include <memory>

#include "forms/name_editor_form.h"
#include "win32/form_window.h"

namespace corvatel::win32 {

class NameEditorWindow : public forms::FormView, private FormEvents {
public:
    NameEditorWindow(HINSTANCE instance, HWND owner, Session& session,
                     forms::UserQuestions& questions);
    NameEditorWindow(const NameEditorWindow&) = delete;
    NameEditorWindow& operator=(const NameEditorWindow&) = delete;
    ~NameEditorWindow() override;

    // Shows the window until it closes; when the current file cannot be
    // read, says so and shows nothing.
    void run();

    // forms::FormView
    void refresh() override;
    void focus(std::string_view control) override;
    void closeWindow(bool accepted) override;

private:
    // FormEvents
    void clicked(std::string_view button) override;
    void textEdited(std::string_view box, std::string text) override;
    void selectionChanged(std::string_view list, int row) override;
    void closeAsked() override;
    bool entersDefault(std::string_view focused) override;

    forms::NameEditorForm form_;
    std::unique_ptr<FormWindow> window_;
};

}  // namespace corvatel::win32
