// SPDX-License-Identifier: GPL-2.0-or-later
// The board model: the shape table and the four rules the game loop applies
// to a piece (does it fit, does it roof over a hole, settle it, find a full
// row), plus the row removal. Nothing here draws.
#pragma once

#include <array>
#include <cstdint>

namespace game {

// ashape[shape][orientation][box row][box column], all from 1 (index 0 unused);
// box rows run top to bottom, box columns left to right; 1 filled, 0 empty.
using ShapeTable = std::array<std::array<std::array<std::array<uint8_t, 5>, 5>, 5>, 9>;
extern const ShapeTable ashape;

constexpr uint8_t nshapes = 8;

// Column and row are those of the top-left corner of the piece's 4 x 4 box;
// they are signed because a piece may stand partly outside the grid.
bool testshape(int column, int row, uint8_t shapeno, uint8_t orientation);
bool testlost(int column, int row, uint8_t shapeno, uint8_t orientation);
void putshape(int column, int row, uint8_t shapeno, uint8_t orientation);
uint8_t crashtest();

// Removes full row r: everything above moves down one row, the top row empties.
void removeline(uint8_t r);
// Empties every used cell of the grid (a new game).
void clearfield();

}  // namespace game
