// The main window of corvatel-edit.exe: caption "Corvatel Edit", a fixed
// single border with a minimise button and no maximise button, the
// program's icon, black, its client area 4920 x 2280 twips at 2010, 2475
// twips on the screen, scaled to the DPI of its monitor.
#pragma once

#include <windows.h>

namespace corvatel::win32 {

class MainWindow {
public:
    explicit MainWindow(HINSTANCE instance);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    HWND handle() const { return window_; }
    void show(int how);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handleMessage(UINT message, WPARAM w, LPARAM l);
    // Sizes the window for dpi, keeping its place on the screen.
    void fit(UINT dpi);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HBRUSH black_ = nullptr;
};

}  // namespace corvatel::win32
