// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/state.h"

namespace game {

GameState game_state;

// Bound to members of a static object, so bound before any code runs
// (constant initialisation), whatever order the files start in.
State& st = game_state.st;
Experts& experts = game_state.experts;
ResultBox& result_box = game_state.result_box;
Sound& sounds = game_state.sounds;
Loop& gameloop = game_state.gameloop;
MainLoop& mainloop = game_state.mainloop;
GameMenus& gamemenus = game_state.gamemenus;

void reset() { game_state = GameState{}; }

}  // namespace game
