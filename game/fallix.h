// SPDX-License-Identifier: GPL-2.0-or-later
// Play mode: the loop that makes the current piece fall, reads the player's
// keys, settles pieces, removes full rows, scores and raises the level; a
// new game; and the help panel that stands on the screen while a game is
// paused.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace game {

// The permanent panels, numbered by the order in which the screen opens
// them, and the help panel of a paused game above them.
constexpr uint8_t score_window = 1, level_window = 2, preview_window = 3, experts_window = 4;
constexpr uint8_t playground_window = 5, help_window = 6;

constexpr uint8_t max_chosen_level = 100;  // "+", "-" and the menu stay within 1 to this
constexpr uint8_t max_level = 255;         // the automatic rise stops here: level is a byte

// The help panel's place and the check mark of its sound line on the screen.
constexpr int help_x = 10, help_y = 188, help_width = 150, help_height = 111;
constexpr int sound_mark_x = 126, sound_mark_y = 258;
constexpr char check_mark = static_cast<char>(0xFB);

constexpr std::string_view paused_caption = "Game paused - press key";
constexpr std::string_view running_caption = "       Playground       ";

struct Loop {
    std::mt19937 random{};  // the piece generator, seeded from the clock at start-up
    uint64_t settled = 0;   // pieces settled since start-up
    bool over = false;      // the game has ended: its board is no game to keep
};

extern Loop& gameloop;

void seedrandom(uint32_t seed);
// A shape by the level: 1 to 7, or 1 to 8 with the two-cell piece from level 10.
uint8_t randomshape();
// Seconds a piece waits on each row: 0.3 / sqrt(level).
double fallinterval();
// Points of one removed row at the current level.
int32_t rowpoints();

void fallix();
void initgame();
void puthelp();
void takehelp();

// The "+" and "-" keys and the File menu's Level up and Level down; they
// answer whether the level changed (and the score panels were redrawn).
bool levelup();
bool leveldown();

// The orderly end from the game: the keyboard rate of the desktop back, the
// sound card off, then the toolkit's farewell.
[[noreturn]] void quitgame();

}  // namespace game
