// A window of the forms shown modally over the main window (the name editor,
// the Add Exe Data dialog): its form, the FormWindow that draws it, and the
// form's refresh and focus handed to that window. Each window adds the
// handlers of its own controls.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>
#include <utility>

#include "core/edit/current_exe.h"
#include "forms/questions.h"
#include "forms/view.h"
#include "win32/form_window.h"

namespace corvatel::win32 {

template <class Form>
class ModalWindow : public forms::FormView, protected FormEvents {
public:
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;
    ~ModalWindow() override = default;

    // forms::FormView
    void refresh() override { window_->refresh(); }
    void focus(std::string_view control) override { window_->focus(control); }

protected:
    // The form of session and questions, with this window as its view and
    // then the arguments of its own.
    template <class... Rest>
    explicit ModalWindow(Session& session, forms::UserQuestions& questions, Rest&&... rest)
        : form_(session, questions, *this, std::forward<Rest>(rest)...) {}

    // Makes the window over owner. Called by the constructor of the window
    // itself, once its handlers are its own: the window may hand it the
    // user's doings while it is being made.
    void makeWindow(HINSTANCE instance, HWND owner) {
        window_ = std::make_unique<FormWindow>(instance, form_.layout(),
                                               static_cast<FormEvents&>(*this), owner);
    }

    Form form_;
    std::unique_ptr<FormWindow> window_;
};

}  // namespace corvatel::win32
