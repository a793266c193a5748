#include "win32/main_window.h"

#include "win32/dpi.h"

namespace corvatel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"CorvatelEditMain";
constexpr wchar_t kTitle[] = L"Corvatel Edit";
// Fixed single border: a caption, the system menu and a minimise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
// The described place and client area, in twips.
constexpr int kLeft = 2010, kTop = 2475, kWidth = 4920, kHeight = 2280;

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
    black_ = ::CreateSolidBrush(RGB(0, 0, 0));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MainWindow::Procedure;
    wc.hInstance = instance_;
    wc.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = black_;
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);
    // Made at the described place at the system's DPI, then fitted to the
    // DPI of the monitor it is on.
    const UINT dpi = WindowDpi(nullptr);
    const RECT r = OuterRect(Pixels(kLeft, dpi), Pixels(kTop, dpi), Pixels(kWidth, dpi),
                             Pixels(kHeight, dpi), kStyle, kExStyle, false, dpi);
    window_ =
        ::CreateWindowExW(kExStyle, kClassName, kTitle, kStyle, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, nullptr, nullptr, instance_, this);
    if (!window_) return;
    // Said to the window too, so that other programs asking it find them.
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
    fit(WindowDpi(window_));
}

MainWindow::~MainWindow() {
    if (window_) ::DestroyWindow(window_);
    if (black_) ::DeleteObject(black_);
}

void MainWindow::show(int how) {
    ::ShowWindow(window_, how);
    ::UpdateWindow(window_);
}

void MainWindow::fit(UINT dpi) {
    RECT now{};
    ::GetWindowRect(window_, &now);
    const RECT r = OuterRect(now.left, now.top, Pixels(kWidth, dpi), Pixels(kHeight, dpi), kStyle,
                             kExStyle, ::GetMenu(window_) != nullptr, dpi);
    ::SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        auto* self = static_cast<MainWindow*>(create->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, w, l);
    return self->handleMessage(message, w, l);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_DPICHANGED: {
            // Windows proposes the place; the size follows from the twips.
            const auto* proposed = reinterpret_cast<const RECT*>(l);
            ::SetWindowPos(window_, nullptr, proposed->left, proposed->top, 0, 0,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
            fit(HIWORD(w));
            return 0;
        }
        case WM_DESTROY:
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            ::PostQuitMessage(0);
            return 0;
        default: return ::DefWindowProcW(window_, message, w, l);
    }
}

}  // namespace corvatel::win32
