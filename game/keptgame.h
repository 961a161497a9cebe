// SPDX-License-Identifier: GPL-2.0-or-later
// The game in progress kept for a screen that may go away without a word
// (a browser tab hidden, frozen, discarded or closed): tumblox.run, in the
// saved game's format, beside the player's own tumblox.sav, which it never
// touches. The next start resumes it, paused. A game that ended, or that the
// player quit, leaves none behind.
#pragma once

#include <string>

namespace game {

inline const std::string kept_file = "tumblox.run";

// Writes the running game to tumblox.run at once, without drawing or
// waiting (the host calls it in the middle of one of the program's waits);
// false, and no file, when no game runs, the running one has ended, or it
// has not begun (an empty board and no points).
bool keepgame();
// Removes tumblox.run: the game it held is over.
void dropkept();
// At the start, once a new game waits: the kept game takes its place,
// still paused; true when there was one. A damaged file is removed and
// changes nothing.
bool resumegame();

}  // namespace game
