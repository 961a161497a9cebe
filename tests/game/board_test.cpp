// SPDX-License-Identifier: GPL-2.0-or-later
// The board model: the shape table and the rules for fitting, roofing over a
// hole, settling and finding and removing full rows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/game.h"

namespace {

using namespace game;

// Checks the board rules on the game's global state alone, with no screen or machine; every test
// starts from a fresh state and sets up the cells it needs. Row 1 is the bottom and column 1 the
// left edge. A piece is placed by the top left corner of its 4 x 4 box, so box cell (i, j) lands
// in column c + i - 1, row r - j + 1, and the corner itself may lie outside the grid when that
// part of the box is empty.
class Board : public ::testing::Test {
protected:
    void SetUp() override { st = State{}; }
    static void fill_row(int r) {
        for (int c = 1; c <= smax; ++c) st.field[r][c] = 1;
    }
};

// The pieces as the game's documentation draws them.
const char* const shape_table = R"(
| 1 | 4 | .#.. / .#.. / .#.. / .#.. | .... / #### / .... / .... | .#.. / .#.. / .#.. / .#.. | .... / #### / .... / .... |
| 2 | 4 | ##.. / ##.. / .... / .... | ##.. / ##.. / .... / .... | ##.. / ##.. / .... / .... | ##.. / ##.. / .... / .... |
| 3 | 4 | ###. / .#.. / .... / .... | .#.. / .##. / .#.. / .... | .#.. / ###. / .... / .... | .#.. / ##.. / .#.. / .... |
| 4 | 4 | #... / #... / ##.. / .... | ..#. / ###. / .... / .... | ##.. / .#.. / .#.. / .... | ###. / #... / .... / .... |
| 5 | 4 | .#.. / .#.. / ##.. / .... | ###. / ..#. / .... / .... | ##.. / #... / #... / .... | #... / ###. / .... / .... |
| 6 | 4 | #... / ##.. / .#.. / .... | .##. / ##.. / .... / .... | #... / ##.. / .#.. / .... | .##. / ##.. / .... / .... |
| 7 | 4 | .#.. / ##.. / #... / .... | ##.. / .##. / .... / .... | .#.. / ##.. / #... / .... | ##.. / .##. / .... / .... |
| 8 | 2 | .##. / .... / .... / .... | .#.. / .#.. / .... / .... | .##. / .... / .... / .... | .#.. / .#.. / .... / .... |
)";

TEST_F(Board, shapeTableMatchesTheDrawings) {
    std::istringstream lines(shape_table);
    std::string line;
    int rows_seen = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cols;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            auto a = part.find_first_not_of(' '), b = part.find_last_not_of(' ');
            // The text before a line's first bar is empty and is dropped here, which leaves six
            // columns: shape, cell count and four drawings.
            if (a != std::string::npos) cols.push_back(part.substr(a, b - a + 1));
        }
        // Stops the test at a malformed line, since the code below indexes all six columns.
        ASSERT_EQ(cols.size(), 6u) << line;
        int s = std::stoi(cols[0]), cells = std::stoi(cols[1]);
        for (int o = 1; o <= 4; ++o) {
            std::string pic = cols[1 + o];
            int counted = 0;
            for (int j = 1; j <= 4; ++j)
                for (int i = 1; i <= 4; ++i) {
                    // A row takes seven characters with its separator, so box cell (2, 3) is at 2
                    // x 7 + 1 = 15.
                    char ch = pic[(j - 1) * 7 + (i - 1)];  // "xxxx / " per row
                    EXPECT_EQ(ashape[s][o][j][i], ch == '#' ? 1 : 0) << "shape " << s << " orient " << o;
                    counted += ch == '#';
                }
            EXPECT_EQ(counted, cells) << "shape " << s << " orient " << o;
        }
        ++rows_seen;
    }
    // Without this count an empty table would pass, as the loop would check nothing.
    EXPECT_EQ(rows_seen, 8);
}

TEST_F(Board, barFitsAtColumnZeroButNotMinusOne) {
    // The upright bar fills box column 2 only: a box at column 0 puts it in column 1, a box at -1
    // in column 0, outside the grid.
    EXPECT_TRUE(testshape(0, 20, 1, 1));
    EXPECT_FALSE(testshape(-1, 20, 1, 1));
}

TEST_F(Board, nothingStandsAboveTheTopRow) {
    for (uint8_t s = 1; s <= nshapes; ++s)
        for (uint8_t o = 1; o <= 4; ++o) {
            bool top_filled = false;
            for (int i = 1; i <= 4; ++i) top_filled |= ashape[s][o][1][i] != 0;
            // Orientations with an empty top box row are left out, because their cells would start
            // one row lower: the lying bar in a box at row 21 is on row 20.
            if (top_filled) {
                EXPECT_FALSE(testshape(3, 21, s, o)) << int(s) << "/" << int(o);
                EXPECT_TRUE(testshape(3, 20, s, o)) << int(s) << "/" << int(o);
            }
        }
}

TEST_F(Board, squareDoesNotFitBelowTheFloor) {
    // The square takes the box's row and the one below, so a box at row 1 would need row 0.
    EXPECT_FALSE(testshape(5, 1, 2, 1));
    EXPECT_TRUE(testshape(5, 2, 2, 1));
}

TEST_F(Board, settledCellsBlockAPiece) {
    st.field[2][5] = 3;
    EXPECT_FALSE(testshape(5, 2, 2, 1));
    EXPECT_TRUE(testshape(6, 2, 2, 1));
    EXPECT_FALSE(testshape(10, 5, 2, 1)) << "the right column of the square would be column 11";
}

TEST_F(Board, testlostFalseOnTheFloorAndOnAFlatSurface) {
    EXPECT_FALSE(testlost(5, 2, 2, 1)) << "square on the floor";
    EXPECT_FALSE(testlost(3, 2, 1, 2)) << "lying bar on the floor";
    fill_row(1);
    fill_row(2);
    EXPECT_FALSE(testlost(5, 4, 2, 1)) << "square flat on a full surface";
    EXPECT_FALSE(testlost(2, 4, 1, 2)) << "lying bar on a full surface";
}

TEST_F(Board, testlostTrueForABridgedGap) {
    // A surface of row 1 with a notch at column 5 and a hole at column 4.
    fill_row(1);
    st.field[1][4] = 0;
    st.field[1][5] = 0;
    // T, stem down, in the notch at column 5, its left arm over the hole at 4.
    ASSERT_TRUE(testshape(4, 2, 3, 1));
    // The arms are on row 2 and the stem on row 1, the floor. Column 6 is filled under the right
    // arm, but row 1 of column 4 is empty under the left one, and that one cell makes the answer
    // true.
    EXPECT_TRUE(testlost(4, 2, 3, 1));
    // The same notch with column 4 filled: nothing is roofed over.
    st.field[1][4] = 1;
    EXPECT_FALSE(testlost(4, 2, 3, 1));
}

TEST_F(Board, testlostLooksBelowEachColumnsLowestCellOnly) {
    // The upright bar covers its own cells; only the cell under its foot counts.
    st.field[1][6] = 1;
    EXPECT_FALSE(testlost(5, 5, 1, 1)) << "bar standing on column 6, row 1";
    // The bar now takes rows 6 to 3, so row 2 is the gap; the filled cell in row 1 below it does
    // not help.
    EXPECT_TRUE(testlost(5, 6, 1, 1)) << "one empty cell under its foot";
}

TEST_F(Board, crashtestFindsTheTopmostFullRow) {
    EXPECT_EQ(crashtest(), 0);
    fill_row(3);
    fill_row(5);
    // Marks in the rows that are not full, unlike the 1s of fill_row, show where each row ends up
    // after a removal.
    st.field[6][2] = 7;
    st.field[4][1] = 6;
    EXPECT_EQ(crashtest(), 5);
    removeline(5);
    EXPECT_EQ(st.field[5][2], 7) << "old row 6 is row 5";
    EXPECT_EQ(st.field[4][1], 6);
    // Row 3 lies below the removed row and keeps its number; going from the top down, a removal
    // never shifts the full rows still to be found.
    EXPECT_EQ(crashtest(), 3);
    removeline(3);
    EXPECT_EQ(st.field[3][1], 6);
    EXPECT_EQ(st.field[4][2], 7);
    EXPECT_EQ(crashtest(), 0);
}

TEST_F(Board, removalEmptiesTheTopRow) {
    for (int r = 1; r <= zmax; ++r) fill_row(r);
    removeline(1);
    for (int c = 1; c <= smax; ++c) {
        // Nothing lies above the top row to move into it, so it has to be emptied; otherwise the
        // full grid would still look full after the removal.
        EXPECT_EQ(st.field[zmax][c], 0) << c;
        EXPECT_EQ(st.field[zmax - 1][c], 1) << c;
    }
}

TEST_F(Board, putshapeOfTheTwoCellPiece) {
    putshape(4, 10, 8, 2);
    int filled = 0;
    // The scan takes in the margins round the playing area, so a cell written outside the grid
    // would be counted too.
    for (int r = 0; r < 31; ++r)
        for (int c = 0; c < 21; ++c) filled += st.field[r][c] != 0;
    EXPECT_EQ(filled, 2);
    // The cell value is the shape number, 8, and box column 2 of a box at column 4 is column 5.
    EXPECT_EQ(st.field[10][5], 8);
    EXPECT_EQ(st.field[9][5], 8);
}

TEST_F(Board, clearfieldEmptiesTheGrid) {
    for (int r = 1; r <= zmax; ++r) fill_row(r);
    clearfield();
    EXPECT_EQ(crashtest(), 0);
    EXPECT_TRUE(testshape(5, 20, 1, 2));
    EXPECT_TRUE(testshape(1, 2, 1, 2));
}

}  // namespace
