// A window of the forms drawn with the Windows API: its frame, controls and
// menus made from the form's layout (twips at 15 to a pixel at 96 DPI,
// scaled to the monitor's DPI), kept showing the layout's state on refresh,
// and the user's doings handed back by control and menu item name.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"

namespace corvatel::win32 {

// What a window hands to its form. Nothing is handed back for what the window
// does itself while it shows the layout.
class FormEvents {
public:
    virtual ~FormEvents() = default;
    virtual void clicked(std::string_view /*button*/) {}
    virtual void menuChosen(std::string_view /*item*/) {}
    // A menu of the menu bar is about to open.
    virtual void menuOpening(std::string_view /*menu*/) {}
    // A text box's text changed other than by the form (bytes).
    virtual void textEdited(std::string_view /*box*/, std::string /*text*/) {}
    // A list's or drop-down list's selection changed; -1 for none.
    virtual void selectionChanged(std::string_view /*list*/, int /*row*/) {}
    // The close box, Alt+F4, or Esc in a window without a cancel button.
    virtual void closeAsked() {}
    // One file was dropped on the window (a UTF-8 path).
    virtual void fileDropped(const std::string& /*file*/) {}
    // The control's tooltip is about to be shown: the form may make it now.
    virtual void toolTipShowing(std::string_view /*control*/) {}
    // A message the form's view posted to its window (WM_APP and above).
    virtual void posted(UINT /*message*/, WPARAM /*w*/, LPARAM /*l*/) {}
    // Enter pressed with the focus on that control: true when it presses the
    // default button (everywhere but where the view says otherwise).
    virtual bool entersDefault(std::string_view /*focused*/) { return true; }
};

class FormWindow {
public:
    // The window of layout, owned by owner (none for the main window), for
    // events. The layout stays the form's; it is read at each refresh.
    FormWindow(HINSTANCE instance, const forms::WindowLayout& layout, FormEvents& events,
               HWND owner = nullptr);
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    ~FormWindow();

    HWND handle() const { return window_; }
    // The control of that name; the program stops on a name the layout lacks.
    HWND control(std::string_view name) const;
    // The menu item's command identifier, as WM_COMMAND carries it; 0 for none.
    UINT menuId(std::string_view item) const;
    // The accelerators of the menus' shortcuts; none when there are none.
    HACCEL accelerators() const { return accelerators_; }
    // The DPI the window is laid out for.
    UINT dpi() const { return dpi_; }
    // The tooltip window of the controls.
    HWND toolTips() const { return tips_; }

    // Every control and menu item shows its state in the layout again.
    void refresh();
    // The control gets the keyboard focus, now or once the window is shown.
    void focus(std::string_view name);
    void show(int how = SW_SHOWNORMAL);
    // Shows the window modally: its owner takes no input until endModal.
    void runModal();
    void endModal();
    bool modalRunning() const { return modal_; }
    // Lays the window and its controls out again for dpi.
    void layOut(UINT dpi);
    // The program ends when this window is closed (the main window).
    void endsProgram() { endsProgram_ = true; }

private:
    struct Item {
        const forms::Control* layout = nullptr;  // its entry in the form's layout
        HWND window = nullptr;
        std::wstring text;    // what the control shows now
        std::wstring tip;     // the tooltip it shows now
        int generation = -1;  // the items' generation shown
        std::size_t shownItems = 0;
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handleMessage(UINT message, WPARAM w, LPARAM l);
    void makeControls();
    void makeMenus();
    void refreshControl(Item& item);
    void refreshMenus(const std::vector<forms::MenuItem>& items, HMENU menu);
    void placeControl(const Item& item);
    // The control under id or window; null for none.
    Item* itemById(UINT id);
    Item* itemByWindow(HWND window);
    bool command(UINT id, UINT code, HWND from);
    LRESULT colour(HDC dc, HWND control);
    // The box's text without the characters above 255, which it refuses.
    std::wstring takeBytesOnly(HWND box);
    void makeFont();

    HINSTANCE instance_;
    const forms::WindowLayout& layout_;
    FormEvents& events_;
    HWND owner_;
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH black_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HMENU menuBar_ = nullptr;
    HACCEL accelerators_ = nullptr;
    UINT dpi_ = 96;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    std::vector<Item> items_;
    std::map<UINT, std::string> menuNames_;    // command identifier -> item name
    std::map<HMENU, std::string> popupNames_;  // a menu of the bar -> its name
    std::string pendingFocus_;
    bool refreshing_ = false;
    bool modal_ = false;
    bool endsProgram_ = false;
};

// The command identifiers the window gives the items of layout's menus, by
// name, as WM_COMMAND carries them.
std::map<std::string, UINT, std::less<>> MenuItemIds(const forms::WindowLayout& layout);

// Runs the thread's messages until WM_QUIT, handing keys to the window that
// is active (IsDialogMessage: Tab, Enter, Esc, access keys) and the main
// window's accelerators to it.
int RunMessages(FormWindow& main);

// Adds name to the window as the property "CorvatelName" (a global atom), by
// which other programs (tools that drive windows) find a control.
void NameWindow(HWND window, const std::string& name);

}  // namespace corvatel::win32
