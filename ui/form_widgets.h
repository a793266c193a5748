// The widgets of a form's controls and menus: made from the form's layout,
// named as its controls, and set again from their state on each refresh.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/controls.h"

class QAction;
class QMenuBar;
class QWidget;

namespace corvatel::ui {

class FormWidgets {
public:
    // Makes a widget for each control of layout as a child of parent, in the
    // layout's order, and sets the focus order.
    FormWidgets(QWidget* parent, const forms::WindowLayout& layout);

    // The widget of a control; the program stops on a name the layout lacks.
    QWidget* widget(std::string_view name) const;
    template <class T>
    T* get(std::string_view name) const {
        return static_cast<T*>(widget(name));
    }

    // Makes the menus of layout on bar.
    void makeMenus(QMenuBar* bar, const forms::WindowLayout& layout);
    QAction* action(std::string_view name) const;

    // Sets every widget and menu item from its control's state.
    void apply(const forms::WindowLayout& layout);
    // True while apply runs: what a widget reports then is not the user's doing.
    bool applying() const { return applying_; }

private:
    void applyControl(const forms::Control& control, QWidget* widget);
    void applyMenu(const forms::MenuItem& item);

    std::vector<std::pair<std::string, QWidget*>> widgets_;
    std::vector<std::pair<std::string, QAction*>> actions_;
    bool applying_ = false;
};

}  // namespace corvatel::ui
