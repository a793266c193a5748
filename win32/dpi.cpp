#include "win32/dpi.h"

namespace corvatel::win32 {
namespace {

// The per-monitor calls of Windows 10, looked up so that the program starts
// on older systems too.
template <typename Function>
Function User32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    // A function pointer of the type Windows documents for name.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

}  // namespace

UINT WindowDpi(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return dpi;
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

int Pixels(int twips, UINT dpi) { return ::MulDiv(twips, static_cast<int>(dpi), 1440); }

RECT OuterRect(int x, int y, int width, int height, DWORD style, DWORD exStyle, bool menu,
               UINT dpi) {
    using AdjustFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustFunction>("AdjustWindowRectExForDpi");
    RECT r{x, y, x + width, y + height};
    if (!adjustForDpi || !adjustForDpi(&r, style, menu, exStyle, dpi))
        ::AdjustWindowRectEx(&r, style, menu, exStyle);
    // The frame grows outwards; the window keeps its place.
    const int dx = x - r.left, dy = y - r.top;
    ::OffsetRect(&r, dx, dy);
    return r;
}

}  // namespace corvatel::win32
