/*
 * Turns a forms::WindowLayout into a native window with menus, controls and tooltips, and turns
 * what the user does into calls on FormEvents. The constructor makes menus, window and controls in
 * that order; layOut then sizes them for a DPI and refresh copies texts, items and states from the
 * layout. The other way, procedure passes messages to handleMessage, and command sorts out clicks,
 * edits and choices. The flag refreshing_ joins both paths: while it is set, notices from controls
 * are swallowed, so the program's own writes do not return as user input. RunMessages and runModal
 * supply the message loops.
 */
#include "win32/form_window.h"

// After windows.h, whose types they use.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "forms/messages.h"
#include "win32/dpi.h"
#include "win32/text.h"

namespace corvatel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"CorvatelEditForm";
constexpr wchar_t kNameProperty[] = L"CorvatelName";
// Above IDOK (1) and IDCANCEL (2), so that command can tell the ids of Enter and Esc from those of
// the controls.
constexpr UINT kFirstControlId = 100;
constexpr UINT kFirstMenuId = 1000;
// The default font of the windows: the dialog font of Windows at 8 points.
constexpr int kFontPoints = 8;
constexpr wchar_t kFontFace[] = L"MS Shell Dlg 2";

// Zero until the first FormWindow registers the class; all later ones share it, and RunMessages
// knows a form window by it.
ATOM g_formClass = 0;

using forms::ControlKind;

DWORD FrameStyle(forms::Border border) {
    // Fixed borders: a caption and the system menu, no sizing frame; the
    // main window has a minimise button.
    if (border == forms::Border::FixedSingle)
        return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // Every border other than FixedSingle gets this popup frame, without a minimise button.
    return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD FrameExStyle(forms::Border border) {
    // A tool window is not shown in the task bar.
    return (border == forms::Border::FixedTool ? WS_EX_TOOLWINDOW : 0) | WS_EX_CONTROLPARENT;
}

// The window class and styles of a control of kind.
const wchar_t* ControlClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label: return L"STATIC";
        case ControlKind::TextBox: return L"EDIT";
        case ControlKind::Button: return L"BUTTON";
        case ControlKind::ListBox: return L"LISTBOX";
        case ControlKind::DropDownList: return L"COMBOBOX";
    }
    return L"STATIC";
}

DWORD ControlStyle(const forms::Control& c, bool tabStop) {
    // WS_VISIBLE is left out: a control stays hidden until refreshControl shows it. WS_TABSTOP is
    // what IsDialogMessageW looks for when Tab moves the focus.
    DWORD style = WS_CHILD | (tabStop ? WS_TABSTOP : 0);
    switch (c.kind) {
        case ControlKind::Label:
            // The texts are bytes of the file: '&' is a character, not an access
            // key. SS_NOTIFY lets the tooltip see the mouse.
            style |= SS_NOPREFIX | SS_NOTIFY;
            // A centred label ignores wordWrap. Of the others, the one kind kept from wrapping is
            // an autoSize label without wordWrap, whose window placeControl makes as wide as its
            // text.
            if (c.align == forms::Align::Centre)
                style |= SS_CENTER;
            else
                style |= c.wordWrap || !c.autoSize ? SS_LEFT : SS_LEFTNOWORDWRAP;
            break;
        case ControlKind::TextBox: style |= WS_BORDER | ES_AUTOHSCROLL | ES_LEFT; break;
        case ControlKind::Button:
            style |= c.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            break;
        case ControlKind::ListBox:
            // No LBS_SORT here, nor CBS_SORT below: added strings stay in the order of c.items, so
            // an index in the window is an index in the layout. LBS_NOINTEGRALHEIGHT keeps the
            // height asked for instead of cutting it to whole rows.
            style |= WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
            break;
        case ControlKind::DropDownList: style |= CBS_DROPDOWNLIST | WS_VSCROLL; break;
    }
    return style;
}

std::wstring MenuCaption(const forms::MenuItem& item) {
    std::wstring caption = FromBytes(item.caption);
    const std::string keys = item.shortcut.text();
    // The tab makes Windows set the keys in a column of their own, to the right of the captions.
    if (!keys.empty()) caption += L"\t" + FromUtf8(keys);
    return caption;
}

std::wstring TextOf(HWND window) {
    // The length leaves out the closing null, hence the extra place in the buffer. The text is
    // then cut to what was really copied; an empty text and a failed call both give an empty
    // string.
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

}  // namespace

void NameWindow(HWND window, const std::string& name) {
    // The name is kept as a global atom in a window property, so that another process can find a
    // window or control by it too. Windows takes at most 255 characters for an atom.
    const ATOM atom = ::GlobalAddAtomW(FromUtf8(name).c_str());
    ::SetPropW(window, kNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
}

FormWindow::FormWindow(HINSTANCE instance, const forms::WindowLayout& layout, FormEvents& events,
                       HWND owner)
    : instance_(instance), layout_(layout), events_(events), owner_(owner) {
    black_ = ::CreateSolidBrush(RGB(0, 0, 0));
    // Icon resource 1 in its two sizes. They are loaded without LR_SHARED, so the destructor has
    // to destroy them; a missing one is null and is left out below.
    icon_ = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                            ::GetSystemMetrics(SM_CXICON),
                                            ::GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
    // A class can be registered once per process, so later windows use the one already there. No
    // instance is tied to it: procedure finds the object through the pointer passed to
    // CreateWindowExW.
    if (!g_formClass) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &FormWindow::procedure;
        wc.hInstance = instance_;
        wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        wc.lpszClassName = kClassName;
        g_formClass = ::RegisterClassExW(&wc);
    }
    style_ = FrameStyle(layout_.border);
    exStyle_ = FrameExStyle(layout_.border);
    // Before the window: both the outer size and CreateWindowExW need to know whether there is a
    // menu bar.
    makeMenus();
    // Made at the described place at the system's DPI, then laid out for the
    // DPI of the monitor it is on.
    const UINT dpi = WindowDpi(nullptr);
    const forms::Rect& r = layout_.rect;
    const RECT outer = OuterRect(Pixels(r.x, dpi), Pixels(r.y, dpi), Pixels(r.width, dpi),
                                 Pixels(r.height, dpi), style_, exStyle_, menuBar_ != nullptr, dpi);
    // Messages arrive before this call returns. The last argument lets procedure set window_ at
    // WM_NCCREATE, so handleMessage can already run here, while there are no controls or tooltips
    // yet.
    window_ = ::CreateWindowExW(exStyle_, kClassName, FromUtf8(layout_.caption).c_str(), style_,
                                outer.left, outer.top, outer.right - outer.left,
                                outer.bottom - outer.top, owner_, menuBar_, instance_, this);
    // Without a window the object stays empty: refresh returns at once and the destructor just
    // frees what was made above.
    if (!window_) return;
    NameWindow(window_, layout_.name);
    if (icon_) ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    if (smallIcon_)
        ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    makeControls();
    // The order matters: layOut needs the controls, and refresh shows them after they have a font
    // and a place. The focus comes last; as the window is still hidden, it is stored and show sets
    // it.
    layOut(WindowDpi(window_));
    refresh();
    if (!layout_.initialFocus.empty()) focus(layout_.initialFocus);
}

FormWindow::~FormWindow() {
    // Clears the flag for a runModal loop. The window goes before the font and the brush, because
    // its controls use both until they are destroyed.
    if (modal_) endModal();
    if (window_) ::DestroyWindow(window_);
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    if (font_) ::DeleteObject(font_);
    if (black_) ::DeleteObject(black_);
    if (icon_) ::DestroyIcon(icon_);
    if (smallIcon_) ::DestroyIcon(smallIcon_);
}

// Numbers the menu items in layout order from 1000; separators inside a menu and headings that
// open one get no number. File with Open, a separator and Exit, followed by a bare Help, gives
// Open 1000, Exit 1001 and Help 1002. makeMenus takes its ids from here, so a caller with the same
// layout gets the ids the window uses.
std::map<std::string, UINT, std::less<>> MenuItemIds(const forms::WindowLayout& layout) {
    std::map<std::string, UINT, std::less<>> ids;
    UINT next = kFirstMenuId;
    for (const forms::MenuItem& top : layout.menus) {
        if (top.items.empty()) ids[top.name] = next++;
        for (const forms::MenuItem& item : top.items)
            if (!item.separator) ids[item.name] = next++;
    }
    return ids;
}

void FormWindow::makeMenus() {
    // menuBar_ then stays null, which leaves the menu out of the frame's size and of refresh.
    if (layout_.menus.empty()) return;
    menuBar_ = ::CreateMenu();
    std::vector<ACCEL> keys;
    const auto ids = MenuItemIds(layout_);
    auto add = [&](HMENU menu, const forms::MenuItem& item) {
        if (item.separator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            return;
        }
        // The find needs no check as long as MenuItemIds and the loop below walk the layout alike:
        // an item that gets this far has been numbered there. Change the two together.
        const UINT id = ids.find(item.name)->second;
        menuNames_[id] = item.name;
        ::AppendMenuW(menu, MF_STRING, id, MenuCaption(item).c_str());
        // A key of 0 means no shortcut. Control is part of every shortcut, Shift an extra; the
        // accelerator sends the same id as the menu item, so command need not tell them apart.
        if (item.shortcut.key) {
            BYTE flags = FVIRTKEY | FCONTROL;
            if (item.shortcut.shift) flags |= FSHIFT;
            keys.push_back({flags, static_cast<WORD>(item.shortcut.key), static_cast<WORD>(id)});
        }
    };
    for (const forms::MenuItem& top : layout_.menus) {
        if (top.items.empty()) {
            add(menuBar_, top);
            continue;
        }
        HMENU popup = ::CreatePopupMenu();
        // WM_INITMENUPOPUP gives just the menu's handle; this finds the name to report for it.
        popupNames_[popup] = top.name;
        for (const forms::MenuItem& item : top.items) add(popup, item);
        ::AppendMenuW(menuBar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                      FromBytes(top.caption).c_str());
    }
    if (!keys.empty())
        accelerators_ = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void FormWindow::makeControls() {
    // The focus moves in the order of the windows: those of the tab order
    // first, in it, then the rest. A box's label comes just before it: a
    // screen reader names a box by the label in front of it, and a label
    // takes no focus, so the tab order stays as it is.
    std::vector<const forms::Control*> order;
    // Compares addresses, not names. It keeps a label that has already been put before one box
    // from being made a second time, for another box or in the loop over the rest.
    auto listed = [&](const forms::Control* c) {
        return std::find(order.begin(), order.end(), c) != order.end();
    };
    for (const std::string& name : layout_.tabOrder) {
        const forms::Control& c = layout_.control(name);
        for (const forms::Control& label : layout_.controls) {
            // A label belongs to a box if its text without the access key equals the box's
            // accessible name. Buttons are passed over, since they carry their own caption, and
            // the first match not yet placed wins.
            const bool names = label.kind == ControlKind::Label && !c.accessibleName.empty() &&
                               forms::WithoutAccessKey(label.text) == c.accessibleName;
            if (names && c.kind != ControlKind::Button && !listed(&label)) {
                order.push_back(&label);
                break;
            }
        }
        order.push_back(&c);
    }
    for (const forms::Control& c : layout_.controls)
        if (!listed(&c)) order.push_back(&c);
    const auto inTabOrder = [&](const forms::Control* c) {
        return std::find(layout_.tabOrder.begin(), layout_.tabOrder.end(), c->name) !=
               layout_.tabOrder.end();
    };
    items_.reserve(order.size());
    for (const forms::Control* c : order) {
        const bool tabStop = inTabOrder(c);
        // The id is 100 plus the place in items_, and itemById turns it back into an index: the
        // third control made gets 102. items_ must therefore keep its order and lose no entry.
        const UINT id = kFirstControlId + static_cast<UINT>(items_.size());
        // Made empty and without size; layOut gives it font and place, refresh its text, items and
        // visibility.
        HWND w =
            ::CreateWindowExW(0, ControlClass(c->kind), L"", ControlStyle(*c, tabStop), 0, 0, 0, 0,
                              window_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                              instance_, nullptr);
        NameWindow(w, c->name);
        Item item;
        // Points into layout_.controls: that vector must not grow or move its elements while the
        // window lives.
        item.layout = c;
        item.window = w;
        items_.push_back(std::move(item));
        // Every control may show a tooltip; its text is asked for when shown.
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes the control's handle the tool's id, by which WM_NOTIFY finds the
        // item. TTF_SUBCLASS lets the tooltip watch the control's mouse messages by itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(w);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Paths and summaries run over several lines.
    ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
}

namespace {

HFONT MakeDialogFont(int halfPoints, UINT dpi) {
    LOGFONTW lf{};
    // Half points to pixels: a point is 1/72 inch, a half point 1/144. At 96 DPI, 16 half points
    // give 10.67, rounded to 11. The minus sign asks for that height of the characters, without
    // the leading of the line.
    lf.lfHeight = -::MulDiv(halfPoints, static_cast<int>(dpi), 144);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcscpy_s(lf.lfFaceName, kFontFace);
    return ::CreateFontIndirectW(&lf);
}

// The width of text in font, an access key's '&' not counted.
int TextWidth(HDC dc, HFONT font, std::wstring text, bool accessKey) {
    if (accessKey) {
        std::wstring shown;
        // An '&' is skipped and the character after it taken as it is: "&Open" is measured as
        // "Open", "&&" as one '&'. An '&' at the very end has nothing to mark and counts.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'&' && i + 1 < text.size()) ++i;
            shown.push_back(text[i]);
        }
        text = std::move(shown);
    }
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, old);
    return extent.cx;
}

}  // namespace

void FormWindow::makeFont() {
    // The controls still hold the old handle until layOut sends them the new font, so that must
    // follow directly.
    if (font_) ::DeleteObject(font_);
    // The layouts were drawn for a small 8-point face: the dialog font is
    // taken at the largest size, in half points down to 6, at which every
    // button's caption fits inside its frame and every label of a fixed
    // size on one line inside its width (the others take their text's size).
    HDC dc = ::GetDC(window_);
    for (int halfPoints = kFontPoints * 2; halfPoints >= 12; --halfPoints) {
        font_ = MakeDialogFont(halfPoints, dpi_);
        bool fits = true;
        for (const forms::Control& c : layout_.controls) {
            const bool button = c.kind == ControlKind::Button;
            const bool fixedLabel = c.kind == ControlKind::Label && !c.wordWrap && !c.autoSize;
            if (!(button || fixedLabel) || c.text.empty()) continue;
            // A button loses 120 twips of its width to the frame. One 1200 twips wide at 96 DPI
            // has 80 - 8 = 72 pixels for its caption.
            const int room = Pixels(c.rect.width, dpi_) - (button ? Pixels(120, dpi_) : 0);
            fits = fits && TextWidth(dc, font_, FromBytes(c.text), button) <= room;
        }
        // Tries 16, 15, 14, 13 and 12 half points. The last is taken even if a text is too wide,
        // so font_ is set when the loop ends; a size that was turned down is deleted before the
        // next is made.
        if (fits || halfPoints == 12) break;
        ::DeleteObject(font_);
    }
    ::ReleaseDC(window_, dc);
}

// Sizes the window, font and controls for dpi from the twips of the layout, not from the present
// pixels, so that moving back and forth between monitors adds up no rounding errors. The window
// keeps its top left corner.
void FormWindow::layOut(UINT dpi) {
    dpi_ = dpi;
    makeFont();
    RECT now{};
    ::GetWindowRect(window_, &now);
    const RECT outer =
        OuterRect(now.left, now.top, Pixels(layout_.rect.width, dpi_),
                  Pixels(layout_.rect.height, dpi_), style_, exStyle_, menuBar_ != nullptr, dpi_);
    ::SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left,
                   outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The menu bar may take more or less room than reckoned (a bar that
    // wraps, one drawn at another DPI): the client area is made exact.
    RECT client{};
    ::GetClientRect(window_, &client);
    // What the client area lacks is added to the outer size. If a menu bar wraps and takes 20
    // pixels more than reckoned, dh is 20 and the window grows by 20.
    const int dw = Pixels(layout_.rect.width, dpi_) - client.right;
    const int dh = Pixels(layout_.rect.height, dpi_) - client.bottom;
    if (dw != 0 || dh != 0)
        ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + dw,
                       outer.bottom - outer.top + dh, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // The font goes first, since placeControl depends on it for the size of autoSize labels and
    // drop-down lists. Nothing is redrawn for each control; the whole window is invalidated once
    // at the end.
    for (Item& item : items_) {
        ::SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        placeControl(item);
    }
    ::InvalidateRect(window_, nullptr, TRUE);
}

void FormWindow::placeControl(const Item& item) {
    const forms::Control& c = *item.layout;
    int width = Pixels(c.rect.width, dpi_);
    int height = Pixels(c.rect.height, dpi_);
    if (c.kind == ControlKind::Label && c.autoSize) {
        // As wide and high as its text, at its place.
        HDC dc = ::GetDC(item.window);
        HGDIOBJ old = ::SelectObject(dc, font_);
        SIZE extent{};
        const std::wstring text = FromBytes(c.text);
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(item.window, dc);
        // The height comes from the font and not from the text, so that an empty label has no
        // width but still the height of a line.
        width = extent.cx;
        height = metrics.tmHeight;
    }
    const int x = Pixels(c.rect.x, dpi_), y = Pixels(c.rect.y, dpi_);
    if (c.kind == ControlKind::DropDownList) {
        // The height given is the closed list's; the window's height also
        // holds the list that drops down.
        ::SetWindowPos(item.window, nullptr, x, y, width, height * 8,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        RECT shown{};
        ::GetWindowRect(item.window, &shown);
        // The closed height follows from the font, so it is corrected through the height of the
        // selection field, item -1. If 21 pixels are wanted, 23 are shown and the field has 15,
        // fix is -2 and the field becomes 13. A correction that would leave no field is not made.
        const auto field = static_cast<int>(
            ::SendMessageW(item.window, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        const int fix = height - (shown.bottom - shown.top);
        if (fix != 0 && field + fix > 0)
            ::SendMessageW(item.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + fix);
        return;
    }
    ::SetWindowPos(item.window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// For names known to be in the layout; an unknown one ends the program rather than returning null.
HWND FormWindow::control(std::string_view name) const {
    for (const Item& item : items_)
        if (item.layout->name == name) return item.window;
    std::abort();  // a name the layout does not have: a fault of the program
}

UINT FormWindow::menuId(std::string_view item) const {
    for (const auto& [id, name] : menuNames_)
        if (name == item) return id;
    // Zero stands for no such item; it cannot be a real id, as those start at 1000.
    return 0;
}

void FormWindow::refresh() {
    if (!window_) return;
    // Writing to a text box makes it send EN_CHANGE during the call itself; command drops such
    // notices while this is set. Nothing between here and the reset may return early, or user
    // input would stay ignored.
    refreshing_ = true;
    const std::wstring caption = FromUtf8(layout_.caption);
    if (TextOf(window_) != caption) ::SetWindowTextW(window_, caption.c_str());
    for (Item& item : items_) refreshControl(item);
    if (menuBar_) {
        refreshMenus(layout_.menus, menuBar_);
        ::DrawMenuBar(window_);
    }
    refreshing_ = false;
}

void FormWindow::refreshControl(Item& item) {
    const forms::Control& c = *item.layout;
    HWND w = item.window;
    switch (c.kind) {
        case ControlKind::ListBox:
        case ControlKind::DropDownList: {
            // List boxes and drop-down lists take the same steps with different messages, chosen
            // here once for the code below.
            const bool list = c.kind == ControlKind::ListBox;
            const UINT reset = list ? LB_RESETCONTENT : CB_RESETCONTENT;
            const UINT add = list ? LB_ADDSTRING : CB_ADDSTRING;
            const UINT remove = list ? LB_DELETESTRING : CB_DELETESTRING;
            const UINT insert = list ? LB_INSERTSTRING : CB_INSERTSTRING;
            const UINT getText = list ? LB_GETTEXT : CB_GETLBTEXT;
            const UINT getLength = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
            const UINT select = list ? LB_SETCURSEL : CB_SETCURSEL;
            const UINT current = list ? LB_GETCURSEL : CB_GETCURSEL;
            // A new generation means another list altogether: it is emptied, and with shownItems
            // at 0 the first loop does nothing and the second adds every item. In the same
            // generation what is there stays: with three shown, five wanted and the second
            // changed, index 1 is replaced and 3 and 4 are added.
            if (item.generation != c.itemsGeneration) {
                ::SendMessageW(w, reset, 0, 0);
                item.shownItems = 0;
                item.generation = c.itemsGeneration;
            }
            // Items changed in place, then those appended.
            for (std::size_t i = 0; i < item.shownItems && i < c.items.size(); ++i) {
                const std::wstring want = FromBytes(c.items[i]);
                const auto length = ::SendMessageW(w, getLength, i, 0);
                std::wstring shown(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
                ::SendMessageW(w, getText, i, reinterpret_cast<LPARAM>(shown.data()));
                shown.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
                if (shown == want) continue;
                // Deleting the selected string loses the selection, so it is noted first and set
                // again on the new string.
                const auto selected = ::SendMessageW(w, current, 0, 0);
                ::SendMessageW(w, remove, i, 0);
                ::SendMessageW(w, insert, i, reinterpret_cast<LPARAM>(want.c_str()));
                if (selected == static_cast<LRESULT>(i)) ::SendMessageW(w, select, i, 0);
            }
            for (std::size_t i = item.shownItems; i < c.items.size(); ++i)
                ::SendMessageW(w, add, 0, reinterpret_cast<LPARAM>(FromBytes(c.items[i]).c_str()));
            item.shownItems = c.items.size();
            // The current index is -1 when nothing is selected, and setting -1 clears the
            // selection, so a selected of -1 needs no case of its own.
            if (::SendMessageW(w, current, 0, 0) != c.selected)
                ::SendMessageW(w, select, static_cast<WPARAM>(c.selected), 0);
            break;
        }
        default: {
            // A button's caption marks its access key; a label's and a text
            // box's text is the file's bytes.
            const std::wstring text = FromBytes(c.text);
            if (text != item.text || TextOf(w) != text) {
                ::SetWindowTextW(w, text.c_str());
                item.text = text;
                // Such a label's size follows from its text, so new text needs a new place.
                if (c.kind == ControlKind::Label && c.autoSize) placeControl(item);
                if (c.kind == ControlKind::TextBox && c.showStart)
                    ::SendMessageW(w, EM_SETSEL, 0, 0);
            }
            // A limit of 0 asks Windows for the largest it allows. The limit holds for typing and
            // pasting, not for text set by the program.
            if (c.kind == ControlKind::TextBox)
                ::SendMessageW(w, EM_LIMITTEXT,
                               c.maxLength > 0 ? static_cast<WPARAM>(c.maxLength) : 0, 0);
            break;
        }
    }
    const std::wstring tip = FromUtf8(c.toolTip);
    if (tip != item.tip) {
        item.tip = tip;
        // A tooltip on show asks again; one shown now is drawn anew.
        ::SendMessageW(tips_, TTM_UPDATE, 0, 0);
    }
    if ((::IsWindowEnabled(w) != FALSE) != c.enabled) ::EnableWindow(w, c.enabled);
    if ((::IsWindowVisible(w) != FALSE) != c.visible)
        ::ShowWindow(w, c.visible ? SW_SHOWNA : SW_HIDE);
}

void FormWindow::refreshMenus(const std::vector<forms::MenuItem>& items, HMENU menu) {
    for (const forms::MenuItem& item : items) {
        if (item.separator) continue;
        if (!item.items.empty()) {
            // The bar itself is passed down again, as MF_BYCOMMAND also searches the menus that
            // open from it. The heading of a menu is left as it is; its enabled field is not used.
            refreshMenus(item.items, menu);
            continue;
        }
        const UINT id = menuId(item.name);
        const UINT state = item.enabled ? MF_ENABLED : MF_GRAYED;
        if (id) ::EnableMenuItem(menu, id, MF_BYCOMMAND | state);
    }
}

void FormWindow::focus(std::string_view name) {
    // A hidden window cannot show a focus, so the name is kept for show. A later call before that
    // replaces it.
    if (!::IsWindowVisible(window_)) {
        pendingFocus_ = std::string(name);
        return;
    }
    HWND w = control(name);
    if (::IsWindowVisible(w) && ::IsWindowEnabled(w)) {
        ::SetFocus(w);
        // A control that reports DLGC_HASSETSEL is a text box; its whole text is selected, as it
        // is when Tab reaches it.
        if (::SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            ::SendMessageW(w, EM_SETSEL, 0, -1);
    }
}

void FormWindow::show(int how) {
    ::ShowWindow(window_, how);
    ::UpdateWindow(window_);
    if (!pendingFocus_.empty()) {
        // Emptied before the call, because focus stores the name again if the window is still
        // hidden, as after SW_HIDE.
        const std::string name = std::move(pendingFocus_);
        pendingFocus_.clear();
        focus(name);
    }
}

// Shows the window and returns once endModal has been called or the program is quitting. The loop
// serves all windows of the thread, so the disabled owner still paints; it translates no
// accelerators, so menu shortcuts do nothing meanwhile.
void FormWindow::runModal() {
    modal_ = true;
    if (owner_) ::EnableWindow(owner_, FALSE);
    show();
    MSG message;
    bool quit = false;
    while (modal_) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            quit = true;
            break;
        }
        if (::IsDialogMessageW(window_, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    modal_ = false;
    // The owner takes input again before this window goes, so that it is
    // the one activated.
    if (owner_) ::EnableWindow(owner_, TRUE);
    ::ShowWindow(window_, SW_HIDE);
    if (owner_) ::SetActiveWindow(owner_);
    // This loop took the WM_QUIT meant for the whole program; it is posted again with its exit
    // code so that the loop outside ends as well.
    if (quit) ::PostQuitMessage(static_cast<int>(message.wParam));
}

// Does not close anything by itself: runModal sees the flag when the message at hand has been
// dealt with, then enables the owner and hides the window.
void FormWindow::endModal() { modal_ = false; }

FormWindow::Item* FormWindow::itemById(UINT id) {
    if (id < kFirstControlId || id >= kFirstControlId + items_.size()) return nullptr;
    return &items_[id - kFirstControlId];
}

FormWindow::Item* FormWindow::itemByWindow(HWND window) {
    for (Item& item : items_)
        if (item.window == window) return &item;
    return nullptr;
}

// Reports one WM_COMMAND to events_ and returns whether it was dealt with; on false, handleMessage
// leaves it to Windows. A null from means a menu, an accelerator or a dialog key, otherwise it is
// the control that sent the notice.
bool FormWindow::command(UINT id, UINT code, HWND from) {
    if (!from) {
        // A menu item or its accelerator; IDOK and IDCANCEL from the keys.
        if (id == IDCANCEL || id == IDOK) {
            if (id == IDOK) {
                // On IDOK the focused control is asked first: if events_ says it does not enter
                // the default, the key counts as handled and no button is clicked.
                const Item* focused = itemByWindow(::GetFocus());
                if (focused && !events_.entersDefault(focused->layout->name)) return true;
            }
            for (const Item& item : items_) {
                const bool match =
                    id == IDOK ? item.layout->defaultButton : item.layout->cancelButton;
                // A button that is disabled or hidden cannot be reached by key either.
                if (match && ::IsWindowEnabled(item.window) && ::IsWindowVisible(item.window)) {
                    events_.clicked(item.layout->name);
                    return true;
                }
            }
            // Esc closes a window without a cancel button, but the main one.
            if (id == IDCANCEL && owner_) events_.closeAsked();
            return true;
        }
        auto name = menuNames_.find(id);
        if (name == menuNames_.end()) return false;
        events_.menuChosen(name->second);
        return true;
    }
    Item* item = itemById(id);
    if (!item) {
        // Enter and Esc arrive with the focused control as their sender.
        if (id == IDOK || id == IDCANCEL) return command(id, code, nullptr);
        return false;
    }
    // Caused by refresh or takeBytesOnly and not by the user: handled, but not reported.
    if (refreshing_) return true;
    const std::string& name = item->layout->name;
    switch (item->layout->kind) {
        case ControlKind::Button:
            if (code == BN_CLICKED) events_.clicked(name);
            break;
        case ControlKind::TextBox:
            if (code == EN_CHANGE) events_.textEdited(name, ToBytes(takeBytesOnly(item->window)));
            break;
        case ControlKind::ListBox:
            if (code == LBN_SELCHANGE)
                events_.selectionChanged(name,
                                         static_cast<int>(
                                             ::SendMessageW(item->window, LB_GETCURSEL, 0, 0)));
            break;
        case ControlKind::DropDownList:
            if (code == CBN_SELCHANGE)
                events_.selectionChanged(name,
                                         static_cast<int>(
                                             ::SendMessageW(item->window, CB_GETCURSEL, 0, 0)));
            break;
        case ControlKind::Label: break;
    }
    return true;
}

// Returns the box's text without characters above 0xFF, so that ToBytes gets one byte's worth per
// character. If there were none, the box is left untouched, with its caret and selection.
std::wstring FormWindow::takeBytesOnly(HWND box) {
    std::wstring text = TextOf(box);
    std::wstring kept;
    for (wchar_t c : text)
        if (c <= 0xFF) kept.push_back(c);
    if (kept.size() == text.size()) return text;
    // A character no byte holds is not taken (typed or pasted): the box
    // keeps the others, beeps and says why.
    DWORD caret = 0;
    ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    const DWORD dropped = static_cast<DWORD>(text.size() - kept.size());
    // Setting the text sends another EN_CHANGE, which must not be reported: the command call now
    // running passes on the returned text, so the edit is reported once.
    refreshing_ = true;
    ::SetWindowTextW(box, kept.c_str());
    refreshing_ = false;
    // The caret moves back by what was dropped. With a euro sign typed between b and c of "abc" it
    // stands at 3, one character goes, and it is put at 2, after the b again.
    const DWORD at = caret > dropped ? caret - dropped : 0;
    ::SendMessageW(box, EM_SETSEL, at, at);
    ::MessageBeep(MB_OK);
    const std::wstring why = FromUtf8(forms::messages::kLatin1OnlyTip);
    EDITBALLOONTIP tip{sizeof tip, L"", why.c_str(), TTI_NONE};
    ::SendMessageW(box, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
    return kept;
}

LRESULT FormWindow::colour(HDC dc, HWND control) {
    const Item* item = itemByWindow(control);
    // A drop-down list's own list is a window of its own.
    if (!item) item = itemByWindow(::GetParent(control));
    // A control goes by its own palette; a window that belongs to no item goes by the form's.
    const bool black = item ? item->layout->palette == forms::Palette::WhiteOnBlack
                            : layout_.palette == forms::Palette::WhiteOnBlack;
    // Zero tells handleMessage to let Windows choose the colours. Otherwise the brush returned
    // stays the form's, and Windows does not free it.
    if (!black) return 0;
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(black_);
}

LRESULT CALLBACK FormWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        auto* self = static_cast<FormWindow*>(create->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // A few messages come before WM_NCCREATE, and so before the pointer is stored; Windows handles
    // those.
    if (!self) return ::DefWindowProcW(window, message, w, l);
    return self->handleMessage(message, w, l);
}

LRESULT FormWindow::handleMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            if (command(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l))) return 0;
            break;
        // IsDialogMessageW asks for this when Enter is pressed. The id goes in the low word,
        // DC_HASDEFID in the high one; 0 means there is no default button.
        case DM_GETDEFID:
            for (const Item& item : items_)
                if (item.layout->defaultButton)
                    return MAKELRESULT(::GetDlgCtrlID(item.window), DC_HASDEFID);
            return 0;
        case WM_INITMENUPOPUP: {
            auto name = popupNames_.find(reinterpret_cast<HMENU>(w));
            if (name != popupNames_.end()) {
                // The handler goes first, so that the states it sets in the layout are copied to
                // the menu before it appears.
                events_.menuOpening(name->second);
                refresh();
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            if (LRESULT brush = colour(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l)))
                return brush;
            break;
        case WM_ERASEBKGND: {
            if (layout_.palette != forms::Palette::WhiteOnBlack) break;
            RECT r{};
            ::GetClientRect(window_, &r);
            ::FillRect(reinterpret_cast<HDC>(w), &r, black_);
            // Tells Windows that the background is done.
            return 1;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(l);
            if (header->hwndFrom == tips_ && header->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
                Item* item = itemByWindow(reinterpret_cast<HWND>(info->hdr.idFrom));
                if (!item) return 0;
                // The handler may bring the tooltip's text up to date, so it is read after this
                // call. The tooltip gets a pointer and not a copy: the text has to live on in the
                // item.
                events_.toolTipShowing(item->layout->name);
                item->tip = FromUtf8(item->layout->toolTip);
                info->lpszText = item->tip.data();
                return 0;
            }
            break;
        }
        case WM_DROPFILES: {
            auto* drop = reinterpret_cast<HDROP>(w);
            // Index 0xFFFFFFFF asks for the number of files. The lengths given leave out the
            // closing null, hence the extra place below. The name must be copied out before
            // DragFinish frees the drop.
            const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            std::string file;
            if (count == 1) {
                const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
                std::wstring name(length + 1, L'\0');
                ::DragQueryFileW(drop, 0, name.data(), length + 1);
                name.resize(length);
                file = ToUtf8(name);
            }
            ::DragFinish(drop);
            // One file opens; several, or a folder, are not taken.
            if (!file.empty() &&
                !(::GetFileAttributesW(FromUtf8(file).c_str()) & FILE_ATTRIBUTE_DIRECTORY))
                events_.fileDropped(file);
            return 0;
        }
        case WM_DPICHANGED: {
            // Windows proposes the place; the size follows from the twips.
            const auto* proposed = reinterpret_cast<const RECT*>(l);
            ::SetWindowPos(window_, nullptr, proposed->left, proposed->top, 0, 0,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
            // After the move, because layOut starts from the window's present place. The high word
            // holds the new DPI.
            layOut(HIWORD(w));
            return 0;
        }
        // Asks only; the window stays until its owner in the program destroys it.
        case WM_CLOSE: events_.closeAsked(); return 0;
        case WM_DESTROY:
            if (endsProgram_) ::PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            // The handle is dead from here on. Cleared, it keeps the destructor from destroying
            // the window twice and makes refresh do nothing; the tooltip window, owned by this
            // one, has gone with it.
            window_ = nullptr;
            tips_ = nullptr;
            return 0;
        default:
            // The range Windows leaves to programs for their own messages. The answer is always 0,
            // so a sender learns nothing from it.
            if (message >= WM_APP && message <= 0xBFFF) {
                events_.posted(message, w, l);
                return 0;
            }
            break;
    }
    return ::DefWindowProcW(window_, message, w, l);
}

// Runs until WM_QUIT and returns its exit code. Accelerators are tried first, or the dialog keys
// could take a shortcut, and their commands go to main whichever window of the thread has the
// focus.
int RunMessages(FormWindow& main) {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (main.accelerators() && main.handle() &&
            ::TranslateAcceleratorW(main.handle(), main.accelerators(), &message))
            continue;
        // Dialog keys work in the form window the message belongs to, not just in main; windows of
        // other classes are left out by the class atom.
        HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root && static_cast<ATOM>(::GetClassLongPtrW(root, GCW_ATOM)) == g_formClass &&
            ::IsDialogMessageW(root, &message))
            continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace corvatel::win32
