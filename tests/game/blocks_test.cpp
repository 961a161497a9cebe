// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing cells and pieces, the flicker-free move, the preview and the
// colour registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/board.h"
#include "game/game.h"
#include "pc/graph.h"
#include "tests/support/rig.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
using test::Rig;

// Draws cells and pieces on the test machine's screen and judges the result by reading pixels
// back. The fixture paints the screen in a colour that no cell uses, so whatever still shows it
// was not drawn over; a cell whose middle is 7 was blanked, and one with another colour was drawn.
// The helpers turn grid columns and rows into pixels, with rows counting upwards while y grows
// downwards. The last two tests look at the colour registers instead of the picture.
constexpr int untouched = 13;  // a colour no cell is ever drawn in

class Blocks : public Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        toolkit::activewindow(0);
        toolkit::boxcol(0, 0, 639, 479, untouched);
    }
    // Columns left of the grid work too: with column 1 at 180 and cells 20 pixels wide, column -5
    // starts at 180 - 6 x 20 = 60, the left edge of the preview box.
    static int cell_x(int c) { return xmin + spix * (c - 1); }
    static int cell_y(int r) { return ymin + zpix * (zmax - r); }
    // The colour in the middle of a cell: its fill, whatever the bevel.
    static int centre(int c, int r) { return pixel(cell_x(c) + 10, cell_y(r) + 10); }

    struct Change {
        int drawn = 0, blanked = 0;
    };
    // Counts cells of columns -6..15, rows -4..24 that were drawn or blanked.
    static Change changes() {
        Change ch;
        for (int r = -4; r <= 24; ++r)
            for (int c = -6; c <= 15; ++c) {
                int x = cell_x(c) + 10, y = cell_y(r) + 10;
                // Cells whose middle is off the screen are skipped: row 24 gives y = -30 + 10 =
                // -20 and row -1 gives 470 + 10 = 480, so rows 0 to 23 are counted.
                if (x < 0 || x > 639 || y < 0 || y > 479) continue;
                int p = pixel(x, y);
                if (p == 7) ++ch.blanked;
                else if (p != untouched) ++ch.drawn;
            }
        return ch;
    }
};

TEST_F(Blocks, blockColoursAndBevels) {
    struct Case {
        uint8_t value;
        int fill;
        bool bevel;
    };
    // Value 7 is filled with 8, which keeps that piece distinct from a blank cell's 7; value 0 is
    // the blank cell and has no bevel.
    for (Case k : {Case{0, 7, false}, Case{7, 8, true}, Case{8, 0, true}, Case{3, 3, true}}) {
        toolkit::boxcol(0, 0, 639, 479, untouched);
        block(1, 20, k.value);
        int x = cell_x(1), y = cell_y(20);
        EXPECT_EQ(x, 180);
        EXPECT_EQ(y, 50);
        EXPECT_EQ(count(x + 1, y + 1, x + 18, y + 18, k.fill), 18 * 18) << int(k.value);
        EXPECT_EQ(count(x, y, x + 18, y, 15), k.bevel ? 19 : 0) << "light top edge, value " << int(k.value);
        EXPECT_EQ(count(x, y, x, y + 18, 15), k.bevel ? 19 : 0) << "light left edge, value " << int(k.value);
        EXPECT_EQ(count(x + 1, y + 19, x + 19, y + 19, k.bevel ? 8 : k.fill), 19) << "bottom edge";
        if (!k.bevel) {
            EXPECT_EQ(count(x, y, x + 19, y + 19, 7), 400);
        }
        // The square is the cell with a frame one pixel wide: 484 - 400 = 84 pixels must keep the
        // paint.
        EXPECT_EQ(count(x - 1, y - 1, x + 20, y + 20, untouched), 22 * 22 - 400) << "nothing outside the cell";
    }
}

TEST_F(Blocks, shapedWithoutAMoveDrawsNothing) {
    for (uint8_t s = 1; s <= nshapes; ++s)
        for (uint8_t o = 1; o <= 4; ++o) shaped(4, 15, 4, 15, s, o, o);
    Change ch = changes();
    EXPECT_EQ(ch.drawn, 0);
    EXPECT_EQ(ch.blanked, 0);
}

TEST_F(Blocks, barMovedDownDrawsOneCellAndBlanksOne) {
    // The new place comes first, then the old one. The bar stands in box column 2, here column 5,
    // and goes from rows 15-12 to rows 14-11; the three shared rows are left alone.
    shaped(4, 14, 4, 15, 1, 1, 1);
    Change ch = changes();
    EXPECT_EQ(ch.drawn, 1);
    EXPECT_EQ(ch.blanked, 1);
    EXPECT_EQ(centre(5, 11), 1) << "the new bottom cell";
    EXPECT_EQ(centre(5, 15), 7) << "the old top cell";
}

TEST_F(Blocks, barMovedSidewaysRedrawsFourAndBlanksFour) {
    shaped(5, 15, 4, 15, 1, 1, 1);
    Change ch = changes();
    EXPECT_EQ(ch.drawn, 4);
    EXPECT_EQ(ch.blanked, 4);
    for (int r = 12; r <= 15; ++r) {
        EXPECT_EQ(centre(6, r), 1);
        EXPECT_EQ(centre(5, r), 7);
    }
}

TEST_F(Blocks, squareTurnedInPlaceDrawsNothing) {
    // The new orientation is the one after o, with 4 wrapping round to 1. The square has the same
    // cells in all four, so there is nothing to draw or blank.
    for (uint8_t o = 1; o <= 4; ++o) shaped(4, 15, 4, 15, 2, o % 4 + 1, o);
    Change ch = changes();
    EXPECT_EQ(ch.drawn + ch.blanked, 0);
}

TEST_F(Blocks, turningTheTTouchesOnlyTheCellsThatChange) {
    // Orientation 1 "###. / .#.." and orientation 2 ".#.. / .##. / .#.." share
    // box cells (2,1) and (2,2); two cells of each differ.
    shaped(4, 15, 4, 15, 3, 2, 1);
    Change ch = changes();
    EXPECT_EQ(ch.drawn, 2);
    EXPECT_EQ(ch.blanked, 2);
    EXPECT_EQ(centre(6, 14), 3);
    EXPECT_EQ(centre(5, 13), 3);
    EXPECT_EQ(centre(4, 15), 7);
    EXPECT_EQ(centre(6, 15), 7);
}

TEST_F(Blocks, shapeLeftOfTheGridIsThePreviewPlace) {
    shape(preview_column, preview_row, 2, 1, true);
    EXPECT_EQ(count(60, 70, 99, 109, 2) + count(60, 70, 99, 109, 15) + count(60, 70, 99, 109, 8), 40 * 40);
    // The empty box cells right of and below the square keep the paint: a piece draws its own
    // cells and does not clear its box.
    EXPECT_EQ(count(100, 70, 139, 149, untouched), 40 * 80);
    EXPECT_EQ(count(60, 110, 99, 149, untouched), 40 * 40);
}

TEST_F(Blocks, blankBoxCoversAllSixteenCells) {
    for (uint8_t o = 1; o <= 4; ++o) {
        toolkit::boxcol(0, 0, 639, 479, untouched);
        shape(preview_column, preview_row, 0, o, false);
        EXPECT_EQ(count(60, 70, 139, 149, 7), 80 * 80) << int(o);
        // The same count over the whole screen shows that no blank pixel lies outside the box.
        EXPECT_EQ(count(0, 0, 639, 479, 7), 80 * 80) << int(o);
    }
}

TEST_F(Blocks, showpreviewBlanksTheBoxThenDrawsTheNextPiece) {
    // Box cell (i, j) of the preview, by its middle pixel.
    auto box = [](int i, int j) { return centre(preview_column + i - 1, preview_row - j + 1); };
    auto picture = [&] {
        std::string p;
        // Reads the box row by row from the top, so each group of four characters is one row; a
        // '?' would be a cell that was neither blanked nor drawn.
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 4; ++i) p += box(i, j) == 7 ? '.' : box(i, j) == untouched ? '?' : '#';
        return p;
    };
    st.nextcol = 1;
    showpreview();
    EXPECT_EQ(picture(), ".#...#...#...#..");
    EXPECT_EQ(box(2, 1), 1);
    EXPECT_EQ(count(60, 70, 139, 149, untouched), 0);
    st.nextcol = 8;
    showpreview();
    EXPECT_EQ(picture(), ".##.............") << "the old piece is gone";
    EXPECT_EQ(box(2, 1), 0);
}

TEST_F(Blocks, dimmBlendsTwoColours) {
    struct Case {
        double f;
        uint8_t r, g, b;
    };
    // Halfway, 63 and 0 give 31.5, which is stored as 31: the fraction is dropped.
    for (Case k : {Case{0.0, 63, 0, 10}, Case{1.0, 0, 63, 40}, Case{0.5, 31, 31, 25}}) {
        dimm(62, 63, 0, 10, 0, 63, 40, k.f);
        // No case expects 99, so a getrgb that wrote nothing would fail here.
        uint8_t r = 99, g = 99, b = 99;
        getrgb(62, r, g, b);
        EXPECT_EQ(r, k.r) << k.f;
        EXPECT_EQ(g, k.g) << k.f;
        EXPECT_EQ(b, k.b) << k.f;
    }
}

TEST_F(Blocks, setrgbIsWhatGetrgbReadsAndColour14FollowsRegister62) {
    setrgb(62, 12, 34, 56);
    uint8_t r = 0, g = 0, b = 0;
    getrgb(62, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{12, 34, 56}));
    EXPECT_EQ(pc::getpalette()[14], 62);
}

}  // namespace
