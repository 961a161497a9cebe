// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar across the top of the screen and the pull-down menus below it.
// Bar lists use elements 1 to count (element 0 unused); sub-menu lists use
// elements 0 to count - 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "toolkit/controls/buttons.h"

namespace toolkit {

// F1 in the bar (topic: the bar caption) and in a pull-down menu (topic: the
// bar caption and the entry's caption). The help viewer installs it.
using HelpAction = void (*)(const std::string& topic);

// The toolkit's menu globals other than pmen, nmen, oldpme and xmen (SharedState).
struct MenuState {
    std::string pmenname;       // caption of the bar entry current when getmenu returned
    HelpAction help = nullptr;  // what F1 runs in the menus; none: F1 does nothing
};
extern MenuState& menus;

uint8_t menpos(std::span<const menuentry> entries, uint8_t index);
void setmenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current, uint8_t count);
void getmenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current, uint8_t count,
             int16_t& result);
void takemenu(std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current);
void setsubxy(int x, int y, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current,
              uint8_t& top, uint8_t count, uint8_t width);
void setsub(uint8_t column, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current,
            uint8_t& top, uint8_t count, uint8_t width);
void getsub(uint8_t column, std::span<const menuentry> entries, std::span<const bool> flags, uint8_t& current,
            uint8_t& top, uint8_t count, uint8_t width, int16_t& result);
void takesub();

void set_menu_help(HelpAction action);

}  // namespace toolkit
