// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/board.h"

#include <string_view>

#include "game/game.h"

namespace game {

namespace {

// The pieces as they look, one string per orientation: box rows top to
// bottom, "#" filled; built into ashape at compile time.
constexpr std::string_view pictures[nshapes][4] = {
    {".#.. .#.. .#.. .#..", ".... #### .... ....", ".#.. .#.. .#.. .#..", ".... #### .... ...."},
    {"##.. ##.. .... ....", "##.. ##.. .... ....", "##.. ##.. .... ....", "##.. ##.. .... ...."},
    {"###. .#.. .... ....", ".#.. .##. .#.. ....", ".#.. ###. .... ....", ".#.. ##.. .#.. ...."},
    {"#... #... ##.. ....", "..#. ###. .... ....", "##.. .#.. .#.. ....", "###. #... .... ...."},
    {".#.. .#.. ##.. ....", "###. ..#. .... ....", "##.. #... #... ....", "#... ###. .... ...."},
    {"#... ##.. .#.. ....", ".##. ##.. .... ....", "#... ##.. .#.. ....", ".##. ##.. .... ...."},
    {".#.. ##.. #... ....", "##.. .##. .... ....", ".#.. ##.. #... ....", "##.. .##. .... ...."},
    {".##. .... .... ....", ".#.. .#.. .... ....", ".##. .... .... ....", ".#.. .#.. .... ...."},
};

// Each picture row takes five characters, four cells and a space, so box row 2, column 3 is
// character 5 + 2 = 7. A picture must keep this spacing exactly.
constexpr ShapeTable build_shapes() {
    // Zero-filled, so the unused index 0 of every dimension reads as empty.
    ShapeTable t{};
    for (int s = 1; s <= nshapes; ++s)
        for (int o = 1; o <= 4; ++o)
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 4; ++i)
                    t[s][o][j][i] = pictures[s - 1][o - 1][(j - 1) * 5 + (i - 1)] == '#' ? 1 : 0;
    return t;
}

bool filled(uint8_t shapeno, uint8_t orientation, int j, int i) {
    if (shapeno > nshapes || orientation > 4) return false;  // no such piece: no cells
    return ashape[shapeno][orientation][j][i] != 0;
}

// Guards field accesses, so it has to stand before them in a condition; rows and columns count
// from 1.
bool on_grid(int c, int r) { return c >= 1 && c <= smax && r >= 1 && r <= zmax; }

bool row_full(int r) {
    for (int c = 1; c <= smax; ++c)
        if (st.field[r][c] == 0) return false;
    return true;
}

}  // namespace

// constinit makes the compiler reject a table that would need building at run time, so it is ready
// before any dynamic initialisation.
constinit const ShapeTable ashape = build_shapes();

// Fails at the first filled cell that is off the grid, above the top included, or on an occupied
// one. Empty box cells do not count: shape 1 upright fits at column 0, because its cells are in
// box column 2 and so in grid column 1. A shape without cells always fits.
bool testshape(int column, int row, uint8_t shapeno, uint8_t orientation) {
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            if (!filled(shapeno, orientation, j, i)) continue;
            int c = column + i - 1, r = row - j + 1;
            if (!on_grid(c, r) || st.field[r][c] != 0) return false;
        }
    return true;
}

// True if at least one empty grid cell lies directly under the piece at this place. Looking below
// upper cells too would mistake the piece's own cells, not yet in the field, for holes.
bool testlost(int column, int row, uint8_t shapeno, uint8_t orientation) {
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            if (!filled(shapeno, orientation, j, i)) continue;
            // Only the lowest filled cell of each run looks below itself.
            if (j < 4 && filled(shapeno, orientation, j + 1, i)) continue;
            // The cell is in row - j + 1, so the one beneath is row - j: with row 5 and j = 2,
            // cell 4 and below 3. Under the bottom row this gives 0, which is off the grid and no
            // hole.
            int c = column + i - 1, below = row - j;
            if (on_grid(c, below) && st.field[below][c] == 0) return true;
        }
    return false;
}

// Stores the shape number rather than a mere flag, so a settled cell can still be drawn in its
// piece's colour.
void putshape(int column, int row, uint8_t shapeno, uint8_t orientation) {
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            int c = column + i - 1, r = row - j + 1;
            // The caller has tested the place; the guard only keeps the
            // write inside the array should it not have.
            if (filled(shapeno, orientation, j, i) && on_grid(c, r)) st.field[r][c] = shapeno;
        }
}

// Returns the highest full row, or 0 for none, as later finds replace earlier ones. Removing from
// the top down leaves the numbers of lower full rows valid: with 2 and 4 full, taking out 4 does
// not move 2.
uint8_t crashtest() {
    uint8_t found = 0;
    for (int r = 1; r <= zmax; ++r)
        if (row_full(r)) found = static_cast<uint8_t>(r);
    return found;
}

void removeline(uint8_t r) {
    if (r < 1 || r > zmax) return;
    for (int c = 1; c <= smax; ++c) {
        // k must rise, so that each cell is copied before it is overwritten. For the top row the
        // loop does nothing and only the clearing below remains.
        for (int k = r + 1; k <= zmax; ++k) st.field[k - 1][c] = st.field[k][c];
        st.field[zmax][c] = 0;
    }
}

void clearfield() {
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) st.field[r][c] = 0;
}

}  // namespace game
