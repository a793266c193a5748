/*
 * Builds the plain data that describes a window's controls and menus, and finds parts of it by
 * name. Lookups return references into the layout itself, so a form changes a control in place. A
 * name that is not there throws, except in findMenuItem, which returns null.
 */
#include "forms/controls.h"

#include <stdexcept>
#include <utility>

namespace corvatel::forms {

std::string Shortcut::text() const {
    // Key 0 means no shortcut, whatever the modifiers say.
    if (key == 0) return {};
    std::string s;
    if (ctrl) s += "Ctrl+";
    if (shift) s += "Shift+";
    s += key;
    return s;
}

std::string WithoutAccessKey(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Drops the '&' and takes the next character as it is: "&Add" gives "Add", "A && B" gives
        // "A & B". A '&' at the very end stays.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

Control MakeControl(std::string name, ControlKind kind, Rect rect, std::string text) {
    Control c;
    // Has to come before text is moved from below.
    c.accessibleName = WithoutAccessKey(text);
    c.name = std::move(name);
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    if (kind == ControlKind::Button) c.palette = Palette::System;
    return c;
}

MenuItem MakeMenuItem(std::string name, std::string caption, Shortcut shortcut) {
    MenuItem m;
    m.name = std::move(name);
    m.caption = std::move(caption);
    m.shortcut = shortcut;
    return m;
}

MenuItem MakeSeparator(std::string name) {
    MenuItem m;
    m.name = std::move(name);
    m.separator = true;
    return m;
}

Control& WindowLayout::control(std::string_view controlName) {
    // as_const selects the const overload; without it this would call itself endlessly. Casting
    // const away is allowed because this layout is not const.
    return const_cast<Control&>(std::as_const(*this).control(controlName));
}

const Control& WindowLayout::control(std::string_view controlName) const {
    for (const Control& c : controls)
        if (c.name == controlName) return c;
    throw std::logic_error("no control " + std::string(controlName) + " in " + name);
}

namespace {

const MenuItem* Find(const std::vector<MenuItem>& items, std::string_view name) {
    for (const MenuItem& item : items) {
        // Unnamed items never match, not even a search for an empty name. An item is tried before
        // its submenu, so of two equal names the first in menu order wins.
        if (item.name == name && !item.name.empty()) return &item;
        if (const MenuItem* inner = Find(item.items, name)) return inner;
    }
    return nullptr;
}

}  // namespace

const MenuItem* WindowLayout::findMenuItem(std::string_view itemName) const {
    return Find(menus, itemName);
}

MenuItem& WindowLayout::menuItem(std::string_view itemName) {
    return const_cast<MenuItem&>(std::as_const(*this).menuItem(itemName));
}

const MenuItem& WindowLayout::menuItem(std::string_view itemName) const {
    if (const MenuItem* item = findMenuItem(itemName)) return *item;
    throw std::logic_error("no menu item " + std::string(itemName) + " in " + name);
}

}  // namespace corvatel::forms
