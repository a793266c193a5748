// probe.exe: drives a window of another program from outside, as a user's
// tools would, through window messages only. It reads one command a line on
// its standard input and writes what it finds, one line each, on its
// standard output (UTF-8); a command that fails writes "error: ..." and ends
// the probe with status 1.
//
//   start COMMAND LINE   starts a program (CreateProcessW), not waiting
//   window TITLE         waits up to 20 s for a shown window of that title
//                        (of the started program, when there is one)
//   title | client | place | style
//                        the window's caption, client size ("W H"), place on
//                        the screen ("X Y") and frame ("caption sysmenu ...")
//   icons FILE           how many icons a program file holds (wine answers
//                        no other process's WM_GETICON)
//   control NAME         the control that the window names NAME (the window
//                        property "CorvatelName" holds it as a global atom)
//   text | rect | state | limit
//                        the control's text, its place in the window's client
//                        area ("X Y W H"), "shown|hidden enabled|disabled",
//                        a text box's most characters
//   set-text TEXT        WM_SETTEXT, as a program would
//   type TEXT            the characters one by one (WM_CHAR), as keys would
//   click                BM_CLICK
//   menu NAME            WM_COMMAND of the main window's menu item of that
//                        name (mnuFSave), as the menu or its key sends it
//   items                a list's or drop-down list's items, one a line
//   select ROW           selects a list's row as a click does (the list's
//                        window is told)
//   focus                the name of the control that has the keyboard focus
//   key KEY              a key pressed on the focused control (tab, return,
//                        escape, up, down, space)
//   close                WM_CLOSE to the window
//   wait-exit            waits up to 20 s for the started program to end and
//                        writes its exit status
//   sleep MS             waits, for what a window does after a message
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "forms/main_form.h"
#include "win32/form_window.h"

namespace {

constexpr DWORD kWaitMs = 20000;

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                          SMTO_ABORTIFHUNG, kWaitMs, &copied);
    text.resize(copied);
    return text;
}

// The name a control is given by its window, or empty.
std::string NameOf(HWND control) {
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(control, L"CorvatelName")));
    if (atom == 0) return {};
    wchar_t name[256];
    const UINT n = ::GlobalGetAtomNameW(atom, name, 256);
    return Utf8(std::wstring(name, n));
}

struct Search {
    std::wstring title;
    DWORD process = 0;
    HWND found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<Search*>(l);
    if (!::IsWindowVisible(window)) return TRUE;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (search->process && process != search->process) return TRUE;
    if (TextOf(window) != search->title) return TRUE;
    search->found = window;
    return FALSE;
}

struct ChildSearch {
    std::string name;
    HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<ChildSearch*>(l);
    if (NameOf(window) != search->name) return TRUE;
    search->found = window;
    return FALSE;
}

class Probe {
public:
    Probe() = default;
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    // A program started and not seen to end is ended, so that a failed
    // run leaves nothing behind.
    ~Probe() {
        if (!process_.hProcess) return;
        ::TerminateProcess(process_.hProcess, 99);
        ::WaitForSingleObject(process_.hProcess, kWaitMs);
        ::CloseHandle(process_.hProcess);
    }

    // Runs one command; false when it failed (the error is written).
    bool run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        if (command.empty() || command.front() == '#') return true;
        if (command == "start") return start(rest);
        if (command == "window") return findWindow(rest);
        if (command == "sleep") {
            ::Sleep(static_cast<DWORD>(std::stoul(rest)));
            return true;
        }
        if (command == "wait-exit") return waitExit();
        if (command == "icons")
            return say(
                std::to_string(::ExtractIconExW(Wide(rest).c_str(), -1, nullptr, nullptr, 0)));
        if (!window_) return fail("no window yet");
        if (command == "title") return say(Utf8(TextOf(window_)));
        if (command == "client") {
            RECT r{};
            ::GetClientRect(window_, &r);
            return say(std::to_string(r.right) + " " + std::to_string(r.bottom));
        }
        if (command == "place") {
            RECT r{};
            ::GetWindowRect(window_, &r);
            return say(std::to_string(r.left) + " " + std::to_string(r.top));
        }
        if (command == "style") return say(styleOf(window_));
        if (command == "close") {
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
            return true;
        }
        if (command == "menu") {
            const auto ids = corvatel::win32::MenuItemIds(corvatel::forms::MainWindowLayout());
            const auto id = ids.find(rest);
            if (id == ids.end()) return fail("no menu item " + rest);
            ::PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id->second, 0), 0);
            return true;
        }
        if (command == "focus") return say(focusName());
        if (command == "key") return key(rest);
        if (command == "control") return findControl(rest);
        if (!control_) return fail("no control yet");
        if (command == "text") return say(Utf8(TextOf(control_)));
        if (command == "rect") return say(rectOf(control_));
        if (command == "state")
            return say(std::string(::IsWindowVisible(control_) ? "shown" : "hidden") +
                       (::IsWindowEnabled(control_) ? " enabled" : " disabled"));
        if (command == "limit") {
            DWORD_PTR limit = 0;
            ::SendMessageTimeoutW(control_, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, kWaitMs,
                                  &limit);
            return say(std::to_string(limit));
        }
        if (command == "set-text") {
            const std::wstring text = Wide(rest);
            DWORD_PTR done = 0;
            ::SendMessageTimeoutW(control_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                  SMTO_ABORTIFHUNG, kWaitMs, &done);
            return true;
        }
        if (command == "type") {
            for (wchar_t c : Wide(rest)) ::PostMessageW(control_, WM_CHAR, c, 1);
            return true;
        }
        if (command == "items") return items();
        if (command == "select") return select(std::stoi(rest));
        if (command == "click") {
            ::PostMessageW(control_, BM_CLICK, 0, 0);
            return true;
        }
        return fail("unknown command " + command);
    }

private:
    bool say(const std::string& text) {
        std::cout << text << '\n' << std::flush;
        return true;
    }
    bool fail(const std::string& why) {
        std::cout << "error: " << why << '\n' << std::flush;
        return false;
    }

    bool start(const std::string& commandLine) {
        std::wstring line = Wide(commandLine);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &process_))
            return fail("cannot start " + commandLine);
        ::CloseHandle(process_.hThread);
        ::WaitForInputIdle(process_.hProcess, kWaitMs);
        return true;
    }

    bool findWindow(const std::string& title) {
        Search search{Wide(title), process_.dwProcessId, nullptr};
        const DWORD until = ::GetTickCount() + kWaitMs;
        while (!search.found && ::GetTickCount() < until) {
            ::EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&search));
            if (!search.found) ::Sleep(50);
        }
        if (!search.found) return fail("no window \"" + title + "\"");
        window_ = search.found;
        control_ = nullptr;
        return true;
    }

    bool findControl(const std::string& name) {
        ChildSearch search{name, nullptr};
        ::EnumChildWindows(window_, &FindChild, reinterpret_cast<LPARAM>(&search));
        if (!search.found) return fail("no control " + name);
        control_ = search.found;
        return true;
    }

    bool isCombo() const {
        wchar_t name[64]{};
        ::GetClassNameW(control_, name, 64);
        return std::wstring(name) == L"ComboBox";
    }

    bool items() {
        const bool combo = isCombo();
        DWORD_PTR count = 0;
        ::SendMessageTimeoutW(control_, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG,
                              kWaitMs, &count);
        for (DWORD_PTR i = 0; i < count; ++i) {
            DWORD_PTR length = 0;
            ::SendMessageTimeoutW(control_, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0,
                                  SMTO_ABORTIFHUNG, kWaitMs, &length);
            std::wstring text(length + 1, L'\0');
            DWORD_PTR copied = 0;
            ::SendMessageTimeoutW(control_, combo ? CB_GETLBTEXT : LB_GETTEXT, i,
                                  reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, kWaitMs,
                                  &copied);
            text.resize(length);
            say(Utf8(text));
        }
        return true;
    }

    bool select(int row) {
        const bool combo = isCombo();
        DWORD_PTR done = 0;
        ::SendMessageTimeoutW(control_, combo ? CB_SETCURSEL : LB_SETCURSEL,
                              static_cast<WPARAM>(row), 0, SMTO_ABORTIFHUNG, kWaitMs, &done);
        const auto id = static_cast<WORD>(::GetDlgCtrlID(control_));
        // CBN_SELCHANGE and LBN_SELCHANGE are the one code.
        ::PostMessageW(::GetParent(control_), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(control_));
        return true;
    }

    bool waitExit() {
        if (!process_.hProcess) return fail("nothing started");
        if (::WaitForSingleObject(process_.hProcess, kWaitMs) != WAIT_OBJECT_0)
            return fail("the program is still running");
        DWORD status = 0;
        ::GetExitCodeProcess(process_.hProcess, &status);
        ::CloseHandle(process_.hProcess);
        process_ = {};
        return say("exit " + std::to_string(status));
    }

    std::string styleOf(HWND window) const {
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
        std::string words;
        auto add = [&](bool on, const char* word) {
            if (!on) return;
            if (!words.empty()) words += ' ';
            words += word;
        };
        add((style & WS_CAPTION) == WS_CAPTION, "caption");
        add(style & WS_SYSMENU, "sysmenu");
        add(style & WS_MINIMIZEBOX, "minimizebox");
        add(style & WS_MAXIMIZEBOX, "maximizebox");
        add(style & WS_THICKFRAME, "thickframe");
        add(exStyle & WS_EX_TOOLWINDOW, "toolwindow");
        add(exStyle & WS_EX_APPWINDOW, "appwindow");
        return words;
    }

    std::string rectOf(HWND control) const {
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
    }

    HWND focused() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        const DWORD thread = ::GetWindowThreadProcessId(window_, nullptr);
        if (!::GetGUIThreadInfo(thread, &info)) return nullptr;
        return info.hwndFocus;
    }

    std::string focusName() const {
        HWND focus = focused();
        if (!focus) return "(none)";
        // A drop-down list's text box belongs to the list.
        for (HWND w = focus; w && w != window_; w = ::GetParent(w)) {
            std::string name = NameOf(w);
            if (!name.empty()) return name;
        }
        return "(unnamed)";
    }

    bool key(const std::string& name) {
        struct Key {
            const char* name;
            WPARAM code;
        } keys[] = {{"tab", VK_TAB},   {"return", VK_RETURN}, {"escape", VK_ESCAPE},
                    {"down", VK_DOWN}, {"up", VK_UP},         {"space", VK_SPACE}};
        HWND focus = focused();
        if (!focus) return fail("nothing has the focus");
        for (const Key& k : keys) {
            if (name != k.name) continue;
            ::PostMessageW(focus, WM_KEYDOWN, k.code, 1);
            ::PostMessageW(focus, WM_KEYUP, k.code, static_cast<LPARAM>(0xC0000001u));
            return true;
        }
        return fail("unknown key " + name);
    }

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    HWND control_ = nullptr;
};

}  // namespace

int main() {
    Probe probe;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!probe.run(line)) return 1;
    }
    return 0;
}
