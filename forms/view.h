// What a form asks of the window that shows it. The form keeps the state of
// every control in its layout; the view draws it again on refresh.
#pragma once

#include <string_view>

namespace corvatel::forms {

class FormView {
public:
    virtual ~FormView() = default;
    // The form's state has changed: every control and menu item shows its
    // state in the form's layout again. What the view sets while doing so is
    // not the user's typing: it is not handed back to the form.
    virtual void refresh() = 0;
    // The control of that name gets the keyboard focus (once the window is
    // shown, when it is not yet).
    virtual void focus(std::string_view control) = 0;
    // Closes the window; accepted tells a dialog whose work was done (Add)
    // from one cancelled.
    virtual void closeWindow(bool accepted) = 0;
};

}  // namespace corvatel::forms
