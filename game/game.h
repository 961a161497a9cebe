// SPDX-License-Identifier: GPL-2.0-or-later
// The game in progress: the board, the falling piece and the score, as the
// game loop, the Experts list and the saved game share them.
#pragma once

#include <array>
#include <cstdint>

namespace game {

// Geometry of the well and the panels on the screen.
constexpr uint8_t zmax = 20;    // rows in use; a new piece's box starts on this row
constexpr uint8_t smax = 10;    // columns in use; a new piece starts at smax div 2
constexpr uint8_t zpix = 20;    // cell height in pixels
constexpr uint8_t spix = 20;    // cell width in pixels
constexpr uint16_t xmin = 180;  // screen x of column 1
constexpr uint16_t ymin = 50;   // screen y of the top of row zmax
constexpr uint16_t xpre = 10;   // screen x of the left-hand panels
constexpr uint16_t xhig = 410;  // screen x of the Experts panel
// The score fills the six columns of an Experts entry; like an arcade
// counter it stops at the largest number they hold.
constexpr int32_t max_score = 999'999;
constexpr uint8_t ncol = 7;  // shapes drawn at random below level 10

struct State {
    // field[row][column], both from 1; only rows 1..zmax and columns 1..smax are used.
    std::array<std::array<uint8_t, 21>, 31> field{};
    uint8_t s = 0, z = 0;                       // column and row of the current piece's box
    uint8_t col = 4;                            // shape of the current piece (1 to 8), also its colour
    uint8_t orient = 0;                         // orientation 1 to 4
    uint8_t olds = 0, oldz = 0, oldorient = 0;  // where it was last drawn; oldorient 0: not yet
    uint8_t nextcol = 1;                        // the next piece, shown in the Preview
    uint8_t level = 0;                          // 1 and up once a game runs
    uint8_t oldlevel = 0;                       // level when the last piece started
    uint8_t startlevel = 1;                     // level at which a new game begins
    int32_t high = 0;                           // score
    int32_t tim = 0;                            // fall timer (starttime / showtime)
    uint8_t aufsatz = 0;                        // cycles the piece could not move down; 2 settles it
    bool bumm = false;                          // a hard drop happened; the next cycle plays its sound
    uint8_t crashline = 0;                      // the row crashtest answered last
    bool play = true;                           // the game runs (false: paused)
    bool soundc = true;                         // sound effects on
    double ztim = 0.3;                          // base fall interval in seconds
};

extern State& st;

}  // namespace game
