// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/blocks.h"

#include "game/board.h"
#include "game/game.h"
#include "pc/graph.h"
#include "toolkit/screen/draw.h"

namespace game {

namespace {

// Draws board cells and pieces in screen coordinates and changes DAC colour registers. A piece
// goes from its 4 x 4 box through the shared shape table to single cells, which block alone turns
// into pixels. shape paints or blanks a whole box, while shaped compares two positions of one
// piece and touches just the cells that differ. The grid itself is never changed here, so callers
// must keep st.field in step with the picture.
constexpr uint8_t empty_colour = 7;

// Only the upper bounds need a test: the table leaves index 0 empty, so shape 0 or orientation 0
// has no cells. j and i are not checked and must lie in 0 to 4.
bool filled(uint8_t shapeno, uint8_t orientation, int j, int i) {
    if (shapeno > nshapes || orientation > 4) return false;
    return ashape[shapeno][orientation][j][i] != 0;
}

bool inside_box(int i, int j) { return i >= 1 && i <= 4 && j >= 1 && j <= 4; }

// Whether box cell (i, j) of a piece at (column, row) is also a filled cell
// of the same piece in the other orientation at (othercolumn, otherrow).
bool covered_by(int i, int j, int column, int row, int othercolumn, int otherrow, uint8_t shapeno,
                uint8_t otherorientation) {
    // Both boxes must name the same grid cell, so the offsets are the differences of their
    // corners. Rows count upwards but box rows downwards, hence the swapped sign: falling from row
    // 10 to 9, new box row 1 lies on old box row 1 + 10 - 9 = 2.
    int oi = i + column - othercolumn, oj = j + otherrow - row;
    // The box test must come first, because filled would index past the table with a shifted oi or
    // oj.
    return inside_box(oi, oj) && filled(shapeno, otherorientation, oj, oi);
}

// The limits are tested before the cast, since converting a double outside the range of uint8_t is
// undefined.
uint8_t clamp_intensity(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);  // truncation towards zero
}

}  // namespace

uint8_t cellcolour(uint8_t value) {
    // Value 7 would vanish in the empty colour, so it moves on to 8, and 8 to 0.
    constexpr uint8_t colours[9] = {7, 1, 2, 3, 4, 5, 6, 8, 0};
    return value <= 8 ? colours[value] : value;
}

void block(int column, int row, uint8_t value) {
    int x = xmin + spix * (column - 1);
    // Row zmax is at the top, where y is ymin; each lower row adds zpix. Columns and rows are not
    // clipped, which lets the preview use a negative column.
    int y = ymin + zpix * (zmax - row);
    uint8_t c = cellcolour(value);
    toolkit::boxcol(x, y, spix - 1, zpix - 1, c);
    if (c != empty_colour) toolkit::boxup(x, y, spix - 1, zpix - 1);
}

void shape(int column, int row, uint8_t shapeno, uint8_t orientation, bool draw) {
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            if (shapeno == 0 || filled(shapeno, orientation, j, i))
                block(column + i - 1, row - j + 1, draw ? shapeno : 0);
}

void shaped(int newcolumn, int newrow, int oldcolumn, int oldrow, uint8_t shapeno, uint8_t neworientation,
            uint8_t oldorientation) {
    // New cells first, then the old ones blanked: the piece never shows a gap,
    // and cells both images cover are left alone, so nothing flashes.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            if (filled(shapeno, neworientation, j, i) &&
                !covered_by(i, j, newcolumn, newrow, oldcolumn, oldrow, shapeno, oldorientation))
                block(newcolumn + i - 1, newrow - j + 1, shapeno);
    // With shape 1 upright and falling one row, the first pass paints just the new bottom cell and
    // this one blanks just the old top cell.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            if (filled(shapeno, oldorientation, j, i) &&
                !covered_by(i, j, oldcolumn, oldrow, newcolumn, newrow, shapeno, neworientation))
                block(oldcolumn + i - 1, oldrow - j + 1, 0);
}

void showpreview() {
    // Blanking all 16 cells first removes parts of the former piece that the next one does not
    // cover.
    shape(preview_column, preview_row, 0, 1, false);
    shape(preview_column, preview_row, st.nextcol, 1, true);
}

void getrgb(uint8_t reg, uint8_t& red, uint8_t& green, uint8_t& blue) {
    pc::Rgb rgb = pc::dac_read(reg);
    red = rgb[0];
    green = rgb[1];
    blue = rgb[2];
}

void setrgb(uint8_t reg, uint8_t red, uint8_t green, uint8_t blue) { pc::dac_write(reg, {red, green, blue}); }

void dimm(uint8_t reg, uint8_t red1, uint8_t green1, uint8_t blue1, uint8_t red2, uint8_t green2, uint8_t blue2,
          double f) {
    // f = 0 gives the first colour and f = 1 the second. Outside that range the sum can leave a
    // byte: 200 and 100 with f = -1 give 300, clamped to 255.
    auto blend = [f](uint8_t c1, uint8_t c2) { return clamp_intensity(c1 * (1.0 - f) + c2 * f); };
    setrgb(reg, blend(red1, red2), blend(green1, green2), blend(blue1, blue2));
}

}  // namespace game
