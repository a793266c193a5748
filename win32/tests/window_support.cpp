/*
 * Drives real windows from a test on a single thread. The fixture builds the main window, sends it
 * the messages that input would cause and pumps the queue after most of them, so that posted work
 * is done before a test looks at the result. A modal window blocks the sender, so an action for it
 * is queued beforehand in a shared list, which a thread timer polls from inside the modal loop.
 */
#include "win32/tests/window_support.h"

#include <ostream>
#include <utility>
#include <vector>

#include "win32/text.h"

namespace corvatel::win32::test {
namespace {

constexpr UINT kWatchdogMs = 10000;

struct Waiting {
    std::wstring title;
    std::function<void(HWND)> action;
    DWORD since = 0;
};
// Used without a lock: the timer callback runs on the test's thread, when a message loop
// dispatches it.
std::vector<Waiting> g_waiting;
UINT_PTR g_timer = 0;

struct ChildSearch {
    std::string name;
    HWND found = nullptr;
};

// The property holds a global atom, not a string. A child without it compares as an empty name,
// and returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindNamed(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<ChildSearch*>(l);
    const auto atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(window, L"CorvatelName")));
    wchar_t name[256];
    const UINT n = atom ? ::GlobalGetAtomNameW(atom, name, 256) : 0;
    if (ToUtf8(std::wstring_view(name, n)) != search->name) return TRUE;
    search->found = window;
    return FALSE;
}

void CALLBACK Check(HWND, UINT, UINT_PTR, DWORD) {
    for (std::size_t i = 0; i < g_waiting.size(); ++i) {
        HWND found = ::FindWindowW(nullptr, g_waiting[i].title.c_str());
        if (found && ::IsWindowVisible(found) && ::IsWindowEnabled(found)) {
            // Taken out of the list before it runs, because the action may open another modal loop
            // that enters Check again, or call WhenShown and move the elements.
            auto action = std::move(g_waiting[i].action);
            g_waiting.erase(g_waiting.begin() + static_cast<std::ptrdiff_t>(i));
            action(found);
            return;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
        // 512 ms.
        if (::GetTickCount() - g_waiting[i].since > kWatchdogMs) {
            ADD_FAILURE() << "no window \"" << ToUtf8(g_waiting[i].title) << "\" came";
            g_waiting.erase(g_waiting.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

std::wstring TextOf(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.x << ", " << p.y << ", " << p.width << ", " << p.height;
}

Place PlaceOf(HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    // The rectangle was mapped as two points from screen to parent client coordinates, so width
    // and height are differences of its corners.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool Shown(HWND window) { return ::IsWindowVisible(window) != FALSE; }
bool Enabled(HWND window) { return ::IsWindowEnabled(window) != FALSE; }

void WhenShown(const std::wstring& title, std::function<void(HWND)> action) {
    g_waiting.push_back({title, std::move(action), ::GetTickCount()});
    // With no window, the timer's messages go to the thread's queue, so a modal loop's own
    // dispatch calls Check. One timer serves all later calls.
    if (!g_timer) g_timer = ::SetTimer(nullptr, 0, 20, &Check);
}

HWND Named(HWND window, std::string_view name) {
    ChildSearch search{std::string(name), nullptr};
    ::EnumChildWindows(window, &FindNamed, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void NativeWindowTest::SetUp() {
    TempDir::SetUp();
    (void)Startup(session, path("app"), "");
    makeWindow();
}

void NativeWindowTest::TearDown() {
    window.reset();
    Pump();
    EXPECT_TRUE(g_waiting.empty()) << "a window waited for did not come";
    // Cleared even after a failure, so that a leftover action can't fire in the next test.
    g_waiting.clear();
    EXPECT_EQ(questions.unscripted, 0) << "a question had no scripted answer";
    TempDir::TearDown();
}

void NativeWindowTest::makeWindow() {
    // The old window goes first; assignment alone would build the new one while the old still
    // exists.
    window.reset();
    window = std::make_unique<MainWindow>(::GetModuleHandleW(nullptr), session, questions, library);
    window->show(SW_SHOWNORMAL);
    ::SetForegroundWindow(main());
    Pump();
}

bool NativeWindowTest::menuEnabled(std::string_view item) const {
    const UINT state =
        ::GetMenuState(::GetMenu(main()), window->window().menuId(item), MF_BYCOMMAND);
    // 0xFFFFFFFF means the menu has no such item, which counts as not enabled.
    return state != 0xFFFFFFFF && !(state & (MF_GRAYED | MF_DISABLED));
}

void NativeWindowTest::openFileMenu() {
    ::SendMessageW(main(), WM_INITMENUPOPUP,
                   reinterpret_cast<WPARAM>(::GetSubMenu(::GetMenu(main()), 0)), 0);
}

void NativeWindowTest::choose(std::string_view item) {
    ::SendMessageW(main(), WM_COMMAND, MAKEWPARAM(window->window().menuId(item), 0), 0);
    Pump();
}

void NativeWindowTest::click(std::string_view button) {
    ::SendMessageW(control(button), BM_CLICK, 0, 0);
    Pump();
}

void NativeWindowTest::type(std::string_view box, const std::wstring& text) {
    ::SendMessageW(control(box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Pump();
}

void NativeWindowTest::open(const std::string& file) {
    // The answer must be in place first, since choose returns only after the command has been
    // handled.
    questions.chooseFile(file);
    choose("mnuFOpen");
}

}  // namespace corvatel::win32::test
