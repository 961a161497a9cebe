// SPDX-License-Identifier: GPL-2.0-or-later
// The board on the screen: one cell, a whole piece or a blank 4 x 4 box, the
// flicker-free move of a drawn piece, the preview, and the DAC colour
// registers the About box fades with. All in screen coordinates: the caller
// has made the whole screen the current window (activewindow(0)).
#pragma once

#include <cstdint>

namespace game {

// Drawing colour of a grid value or shape number (0 to 8); others unchanged.
uint8_t cellcolour(uint8_t value);

void block(int column, int row, uint8_t value);
// shapeno 0 stands for all 16 cells of the box; draw false paints them empty.
void shape(int column, int row, uint8_t shapeno, uint8_t orientation, bool draw);
void shaped(int newcolumn, int newrow, int oldcolumn, int oldrow, uint8_t shapeno, uint8_t neworientation,
            uint8_t oldorientation);

// The Preview panel: blanks the box at column smax div 2 - 10, row 19 and
// draws st.nextcol there in orientation 1.
constexpr int preview_column = 10 / 2 - 10;
constexpr int preview_row = 19;
void showpreview();

void getrgb(uint8_t reg, uint8_t& red, uint8_t& green, uint8_t& blue);
void setrgb(uint8_t reg, uint8_t red, uint8_t green, uint8_t blue);
// Sets reg to trunc(c1 * (1 - f) + c2 * f) for each of red, green, blue.
void dimm(uint8_t reg, uint8_t red1, uint8_t green1, uint8_t blue1, uint8_t red2, uint8_t green2, uint8_t blue2,
          double f);

}  // namespace game
