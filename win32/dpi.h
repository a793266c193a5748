// Twips, the unit the windows are laid out in, and pixels at the DPI of the
// monitor a window is on: 1440 twips to the inch, 15 to a pixel at 96 DPI.
#pragma once

#include <windows.h>

namespace corvatel::win32 {

inline constexpr UINT kBaseDpi = 96;

// The DPI of the monitor window is on; the system's where Windows is older
// than Windows 10 (version 1607).
UINT WindowDpi(HWND window);
// twips as pixels at dpi, rounded to the nearest pixel.
int Pixels(int twips, UINT dpi);
// The window rectangle, at x, y on the screen, whose client area is width by
// height pixels, for a window of style and exStyle with or without a menu bar
// at dpi.
RECT OuterRect(int x, int y, int width, int height, DWORD style, DWORD exStyle, bool menu,
               UINT dpi);

}  // namespace corvatel::win32
