// SPDX-License-Identifier: GPL-2.0-or-later
// The program's main body, run once the toolkit has started: the game
// screen, then play mode and menu mode in turn until a quit command ends
// the program.
#pragma once

#include <array>
#include <cstdint>

#include "game/game.h"
#include "toolkit/controls/buttons.h"

namespace game {

constexpr int64_t memory_needed = 37936;  // bytes of heap the game needs at start

struct MainLoop {
    bool editflag = true;                                        // play mode next; the program starts in it
    std::array<toolkit::menuentry, 3> menu{"", "File", "Help"};  // the bar; element 0 unused
    std::array<bool, 3> menuact{false, true, true};
};

extern MainLoop& mainloop;

// A panel of the game screen, in the order the screen opens them.
struct Panel {
    const char* caption;
    int x, y, width, height;
    uint8_t bar;      // caption bar colour
    bool keep_image;  // the saved background is kept (the others are never needed)
};

// The playground holds the board and a frame around it.
constexpr int playground_width = spix * smax + 19, playground_height = zpix * zmax + 35;

constexpr std::array<Panel, 5> panels{{
    {"Score", xpre, 308, 150, 70, 8, false},
    {"Level", xpre, 393, 150, 70, 8, false},
    {"Preview", xpre, ymin - 22, 150, 150, 8, false},
    {"Experts", xhig, ymin - 22, 220, 435, 8, false},
    {"Playground", xmin - 6, ymin - 22, playground_width, playground_height, 3, true},
}};

// Everything up to the first game: the memory check, the screen, the
// Experts list, the random generator, sound, key rate, menu bar, new game.
void setupgame();
// One pass of menu mode's bar and the menu chosen from it.
void menumode();

[[noreturn]] void entry();

}  // namespace game
