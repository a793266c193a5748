// What the tests of the native windows share: the main window on a session
// of a test folder with scripted questions, its controls read and driven
// with the messages a user's input gives, and modal windows driven from
// inside their own message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"
#include "forms/tests/scripted_questions.h"
#include "mpq/forms_library.h"
#include "win32/main_window.h"

namespace corvatel::win32::test {

// Handles the messages waiting for this thread's windows.
void Pump();

std::wstring TextOf(HWND window);
// The control's place in its window's client area: x, y, width, height.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Place& p);
Place PlaceOf(HWND control);
bool Shown(HWND window);
bool Enabled(HWND window);

// Runs action on the window of that title once a modal loop is running (the
// name editor, the Add Exe Data dialog); a window still open 10 s later is
// closed and the test fails. Arm it, then do what opens the window.
void WhenShown(const std::wstring& title, std::function<void(HWND)> action);
// The control of that name in window (the property the windows give their
// controls); null when there is none.
HWND Named(HWND window, std::string_view name);

class NativeWindowTest : public corvatel::test::TempDir {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new main window on the session as it is now.
    void makeWindow();
    HWND main() const { return window->window().handle(); }
    HWND control(std::string_view name) const { return window->window().control(name); }
    // The menu item's state in the menu bar.
    bool menuEnabled(std::string_view item) const;
    // The File menu opens, as the user opens it.
    void openFileMenu();
    // What the user's choices send.
    void choose(std::string_view item);  // a menu item
    void click(std::string_view button);
    void type(std::string_view box, const std::wstring& text);  // replaces the text
    // File > Open on file, chosen in the scripted dialog.
    void open(const std::string& file);

    Session session;
    forms::test::ScriptedQuestions questions;
    mpq::FormsLibrary library;
    std::unique_ptr<MainWindow> window;
};

}  // namespace corvatel::win32::test
