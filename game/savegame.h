// SPDX-License-Identifier: GPL-2.0-or-later
// The saved game tumblox.sav: level, score, the current and next shape and
// the 200 grid cells, one decimal number per CR LF line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

// What tumblox.sav holds, checked against the ranges a game can use.
struct Saved {
    uint8_t level = 1;
    int32_t high = 0;
    uint8_t col = 1, nextcol = 1;
    std::array<std::array<uint8_t, 11>, 21> cells{};  // cells[row][column], from 1
};

// Writes the current game; a failed write leaves any previous file whole
// and says "Game not saved".
void savegame();
// The write alone: whether the game is in tumblox.sav now.
bool writegame();
// Tells the player that a file was not written, in the toolkit's message
// box on the whole screen; the caller's window is current again afterwards.
void notsaved(std::string_view message);
// Replaces the current game by the saved one and redraws it; a missing or
// damaged file changes nothing.
void loadgame();

// Makes g the current game on the screen, its piece at its starting place.
void usegame(const Saved& g);

// The file's text for the current game, and the check of a file's text.
std::string savetext();
std::optional<Saved> parsesave(std::string_view text);

}  // namespace game
