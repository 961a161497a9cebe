// SPDX-License-Identifier: GPL-2.0-or-later
// Everything the game keeps between two calls, in one place: each part's
// state under the name its procedures use (`st`, `experts`, `sounds`, ...),
// and one reset that gives all of it the values the program starts with. A
// new part with a state of its own adds its struct here and gets the reset
// with it.
#pragma once

#include "game/entry.h"
#include "game/experts.h"
#include "game/fallix.h"
#include "game/game.h"
#include "game/menus.h"
#include "game/sound.h"

namespace game {

struct GameState {
    State st;
    Experts experts;
    ResultBox result_box;
    Sound sounds;
    Loop gameloop;
    MainLoop mainloop;
    GameMenus gamemenus;
};

// The one object; the names in the parts' headers refer into it.
extern GameState game_state;

// Every part of the game as a new run of the program finds it.
void reset();

}  // namespace game
