// SPDX-License-Identifier: GPL-2.0-or-later
// Menu mode's two pull-down menus, File and Help, the Options dialog that
// chooses the events with sound, and the About box.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "toolkit/controls/buttons.h"
#include "toolkit/screen/windows.h"

namespace game {

// Where a pull-down menu stands; kept between openings, so a menu reopens on
// the entry last used.
struct MenuPlace {
    uint8_t current = 1;  // highlighted row of the visible window
    uint8_t top = 0;      // rows scrolled away
    int16_t result = 1;   // what getsub answered last
};

constexpr uint8_t file_count = 9, file_menu_width = 11;
constexpr uint8_t help_count = 2, help_menu_width = 7;

struct GameMenus {
    std::array<toolkit::menuentry, file_count> filecaps{
        "New Game",    "Load Game", "Save Game",  std::string(11, '\xC4'),
        "Options    ", "Level up",  "Level down", std::string(11, '\xC4'),
        "Quit"};
    std::array<bool, file_count> fileflags{true, true, true, true, true, true, true, true, true};
    MenuPlace file;
    std::array<toolkit::menuentry, help_count> helpcaps{"Help", "About"};
    std::array<bool, help_count> helpflags{true, true};
    MenuPlace help;
};

extern GameMenus& gamemenus;

// File menu rows.
enum FileRow : uint8_t {
    row_new = 1,
    row_load = 2,
    row_save = 3,
    row_options = 5,
    row_levelup = 6,
    row_leveldown = 7,
    row_quit = 9
};
enum HelpRow : uint8_t { row_help = 1, row_about = 2 };

// The About box draws in colour 62: on the screen that is colour 14, which
// the toolkit's palette shows through colour register 62, the one that fades.
constexpr uint8_t about_register = 62;
constexpr std::array<std::string_view, 5> maker_lines{"(c) 1995, 2026 Tumblox project", "Made for the 640 x 480",
                                                      "16-colour VGA screen, with a", "window toolkit of its own.",
                                                      "Free to play and to share."};

void filemenu();
void helpmenu();
void optionmenu();
void about();
// The Help menu's "Help": the help text over the whole screen.
void helpentry();

// Runs fn with the record of the whole screen in place of the topmost
// window's, so that windows opened meanwhile belong to the screen; the
// topmost record is put back afterwards. The record is held off the stack,
// since windows opened meanwhile may reach any spare slot.
template <class Fn>
void with_screen_on_top(Fn fn) {
    auto& w = toolkit::wins;
    const uint8_t n = w.nwin;
    toolkit::Window kept = std::move(w.win[n]);
    w.win[n] = w.win[0];
    fn();
    w.win[n] = std::move(kept);
}

}  // namespace game
