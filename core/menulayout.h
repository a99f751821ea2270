#pragma once

#include <span>

namespace zuv {

// Where each menu item of the main window stands. The captions, check marks, enabled and
// visible states are the command table's: every named row is a command of that name.
struct MenuLayoutRow {
    enum class Kind { Item, Check, Radio, Submenu, Separator };
    // The menu the row belongs to: "MainMenu1" for the menu bar's menus; empty for a pop-up
    // menu of its own.
    const char *parent;
    const char *name = nullptr; // none for a separator
    Kind kind = Kind::Item;
    const char *group = nullptr; // the exclusive group of a radio item
};

// Menus before their items, items in the order they show.
std::span<const MenuLayoutRow> menuLayout();

} // namespace zuv
