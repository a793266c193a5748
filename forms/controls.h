// The controls of a window as data, for any view to draw: their names and
// kinds, captions, places in twips, focus order, menus, and the state a form
// keeps up to date (text, shown, enabled, maximum length, tooltip, items).
//
// Twips: 1440 to the inch, 15 to a pixel at 96 dpi. Captions mark their
// access key with '&' ("&Add"). A control's text is bytes, one character each
// (Latin-1): what the file holds and the captions; tooltips are UTF-8 (they
// may quote a path).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvatel::forms {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// What a view makes for a control.
enum class ControlKind {
    Label,         // a caption; Align and autoSize say how
    TextBox,       // a single-line text box with a maximum length
    Button,        // a push button; it may answer Enter (default) or Esc (cancel)
    ListBox,       // an unsorted list with one selection
    DropDownList,  // a list that drops down; no typing
};

// The colours a control takes: white text on black, or the system's own.
enum class Palette { WhiteOnBlack, System };
enum class Align { Left, Centre };

struct Control {
    std::string name;
    ControlKind kind = ControlKind::Label;
    Rect rect;  // twips, in the window's client area
    Palette palette = Palette::WhiteOnBlack;
    Align align = Align::Left;
    bool autoSize = false;       // a label that takes the size of its text, keeping its place
    bool wordWrap = false;       // a label whose text breaks into lines
    bool defaultButton = false;  // Enter presses it
    bool cancelButton = false;   // Esc presses it
    // A text box that takes no dropped file as text (the window opens it).
    bool acceptsDrops = true;
    // A text box whose text, when the form sets it, is shown from its first
    // character (the cursor before it), not its last.
    bool showStart = false;

    // The state the form keeps.
    std::string text;    // a label's or button's caption, a text box's text
    int maxLength = -1;  // text boxes: the most characters; -1 without a limit
    bool visible = true;
    bool enabled = true;
    std::string toolTip;  // UTF-8; empty: none
    // What a screen reader calls the control (bytes, as text): a box, list or
    // drop-down its label's caption, the others their own.
    std::string accessibleName;
    std::vector<std::string> items;  // list and drop-down items
    // Grows each time the items are replaced as a whole (the list is then
    // emptied and filled again, with no current row); otherwise items are
    // only appended or changed in place.
    int itemsGeneration = 0;
    int selected = -1;  // the selected item; -1 when none is

    bool operator==(const Control&) const = default;
};

// A key that runs a menu item without the menu: Ctrl (and Shift) with a letter.
struct Shortcut {
    bool ctrl = false;
    bool shift = false;
    char key = 0;  // 'A' to 'Z'; 0: none

    // "Ctrl+Shift+S"; empty for none.
    std::string text() const;
    bool operator==(const Shortcut&) const = default;
};

struct MenuItem {
    std::string name;
    std::string caption;  // empty for a separator
    bool separator = false;
    Shortcut shortcut;
    bool enabled = true;
    // A menu of the menu bar has items; a top-level item without them is a
    // command of its own on the bar (Run EXE).
    std::vector<MenuItem> items;

    bool operator==(const MenuItem&) const = default;
};

// A caption without its access key's '&' ("&&" is a '&' shown).
std::string WithoutAccessKey(std::string_view caption);

// A control of that name, kind, place and text, in the colours of its kind
// (buttons the system's, the others white on black), named for a screen
// reader by its caption.
Control MakeControl(std::string name, ControlKind kind, Rect rect, std::string text = {});
// A menu item, and a separator.
MenuItem MakeMenuItem(std::string name, std::string caption, Shortcut shortcut = {});
MenuItem MakeSeparator(std::string name);

// The window's frame.
enum class Border {
    FixedSingle,  // a main window: fixed size, a minimise button, no maximise button
    FixedTool,    // a tool window: fixed size, no minimise or maximise button, not in the task bar
};

struct WindowLayout {
    std::string name;
    std::string caption;
    Rect rect;  // twips: the place on the screen and the size of the client area
    Border border = Border::FixedSingle;
    Palette palette = Palette::WhiteOnBlack;
    bool modal = false;
    std::vector<Control> controls;
    // The keyboard focus moves in this order; hidden and disabled controls are
    // passed over.
    std::vector<std::string> tabOrder;
    std::vector<MenuItem> menus;
    // The control that has the focus when the window opens; empty: the view's choice.
    std::string initialFocus;

    // The control or the menu item of that name; the program stops on a name
    // the window does not have (a fault of the program, not of the user).
    Control& control(std::string_view controlName);
    const Control& control(std::string_view controlName) const;
    MenuItem& menuItem(std::string_view itemName);
    const MenuItem& menuItem(std::string_view itemName) const;
    const MenuItem* findMenuItem(std::string_view itemName) const;

    bool operator==(const WindowLayout&) const = default;
};

}  // namespace corvatel::forms
