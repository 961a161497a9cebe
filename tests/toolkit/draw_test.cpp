// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing primitives and text output of the toolkit.
#include <gtest/gtest.h>

#include "pc/graph.h"
#include "tests/support/rig.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
using test::Rig;

// Draws with the toolkit, then reads the result back from the machine's screen, pixel by pixel or
// as counts and bounding boxes of one colour. The two number tests compare strings and need no
// screen. The others run on a fixture that starts the toolkit and fills the screen with colour 1,
// which then stands for "not drawn on". Tests that draw several times refill the screen in between
// where earlier pixels would spoil the next measurement. Viewport, text style and colour are
// drawing state that outlasts a call, so they are set before the drawing that depends on them.
TEST(Numbers, xstrFormatsAsTheListsAndTheEditorExpect) {
    struct Case {
        double x;
        int w, n;
        const char* want;
    };
    // The width w decides when the exponent form is used: 999999 just fits 6 characters, 1234567
    // does not and becomes 1e6. Digits are cut, not rounded, so 1.99 with n = 2 gives 1.9. In a
    // width of 2, 1e20 loses even its mantissa and still takes three characters.
    for (auto c : std::initializer_list<Case>{
             {0, 6, 0, "0"},
             {12345, 6, 0, "12345"},
             {1234567, 6, 0, "1e6"},
             {-2.5, 6, 2, "-2.5"},
             {0.00123, 6, 3, "1.2e-3"},
             {100, 3, 3, "100"},
             {1.99, 6, 2, "1.9"},
             {1e20, 2, 3, "e20"},
             {999999, 6, 0, "999999"},
             {500, 6, 0, "500"},
         }) {
        EXPECT_EQ(xstr(c.x, static_cast<uint8_t>(c.w), static_cast<uint8_t>(c.n)), c.want) << c.x;
    }
}

TEST(Numbers, leftRemovesLeadingBlanksOnly) {
    // Blanks inside and at the end stay, a string of blanks only becomes empty, and an empty one
    // is left as it is.
    for (auto [in, want] : std::initializer_list<std::pair<std::string, std::string>>{
             {"   42", "42"}, {"a b ", "a b "}, {"    ", ""}, {"", ""}}) {
        std::string s = in;
        left(s);
        EXPECT_EQ(s, want);
    }
}

class Draw : public Rig {
protected:
    // The fill comes last, so each test begins on an even background whatever the start has drawn.
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 1);  // a background unlike every colour drawn below
    }
    // Bounding box of the pixels of colour c.
    struct Box {
        // Start values beyond the screen on both sides, so the first matching pixel sets all four.
        // If the colour is absent they remain, and a width taken from them is -1 - 9999 + 1 =
        // -9999, which no expected width matches.
        int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
    };
    static Box extent(int c) {
        Box b;
        // The whole screen is searched, so a stray pixel far from the drawing widens the box and
        // fails the test.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) == c) {
                    b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
                    b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
                }
        return b;
    }
};

// An image goes back as it was taken, every byte kept to the sixteen
// colours, whatever its width, and only within the viewport when it clips.
TEST_F(Draw, putimageKeepsSixteenColoursAndTheViewportsClip) {
    struct Case {
        int width, x, clip_right;  // clip_right < 0: the whole screen
    };
    // Widths lie on and around multiples of 8, at even and odd columns. Width 12 at 632 would end
    // at 643, past the last column 639. With the clip at 60, width 23 at 50 keeps 11 of its
    // columns; with the clip at 8, width 16 at 8 keeps one.
    for (auto c : std::initializer_list<Case>{{1, 0, -1},
                                              {7, 3, -1},
                                              {8, 5, -1},
                                              {12, 632, -1},
                                              {17, 101, -1},
                                              {220, 410, -1},
                                              {23, 50, 60},
                                              {16, 8, 8}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.x << ", clip " << c.clip_right);
        // The case before may have left a narrow clipping viewport, which would keep the fill from
        // reaching the whole screen.
        pc::setviewport(0, 0, 639, 479, true);
        boxcol(0, 0, 639, 479, 1);
        pc::setviewport(0, 0, c.clip_right < 0 ? 639 : c.clip_right, 479, c.clip_right >= 0);
        const int h = 3;
        std::vector<uint8_t> image(pc::imagesize(0, 0, c.width - 1, h - 1));
        pc::getimage(0, 0, c.width - 1, h - 1, image.data());  // for its header
        // The image holds one byte per pixel, so whatever exceeds width times height is the
        // header. It must stay as getimage wrote it, because putimage gets no other word of the
        // size.
        const size_t header = image.size() - static_cast<size_t>(c.width * h);
        // The low four bits step by 5 modulo 16, so any sixteen bytes in a row hold all sixteen
        // colours. The upper bits vary as well, which shows whether putimage drops them.
        for (size_t i = header; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 0x50);
        pc::putimage(c.x, 10, image.data());
        const int right = c.clip_right < 0 ? 639 : c.clip_right;
        // Rows 9 and 13 lie just above and below the three image rows and must still be
        // background.
        for (int y = 9; y <= 10 + h; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = y >= 10 && y < 10 + h && x >= c.x && x < c.x + c.width && x <= right;
                // Outside the image this index may wrap around to a huge value; it is used only
                // where inside is true.
                const size_t i = header + static_cast<size_t>((y - 10) * c.width + (x - c.x));
                ASSERT_EQ(pixel(x, y), inside ? (image[i] & 15) : 1) << "at " << x << ", " << y;
            }
    }
    pc::setviewport(0, 0, 639, 479, true);
}

TEST_F(Draw, boxcolFillsBothEndsAndNothingForAZeroExtent) {
    boxcol(10, 10, 0, 5, 4);
    boxcol(10, 10, 5, 0, 4);
    EXPECT_EQ(count(0, 0, 639, 479, 4), 0);
    // The extents are distances to the far edge, which is filled too: 1 by 1 covers columns 10 and
    // 11 of rows 10 and 11, four pixels.
    boxcol(10, 10, 1, 1, 4);
    EXPECT_EQ(count(0, 0, 639, 479, 4), 4);
    EXPECT_EQ(pixel(11, 11), 4);
}

TEST_F(Draw, raisedAndSunkenEdgesSwapTheirColours) {
    // Left and top edges lie at 10, the right one at 10 + 20 = 30 and the bottom one at 10 + 10 =
    // 20.
    boxup(10, 10, 20, 10);
    EXPECT_EQ(pixel(10, 15), cfg.cedge1);
    EXPECT_EQ(pixel(20, 10), cfg.cedge1);
    EXPECT_EQ(pixel(30, 15), cfg.cedge2);
    EXPECT_EQ(pixel(20, 20), cfg.cedge2);
    boxdn(100, 10, 20, 10);
    EXPECT_EQ(pixel(100, 15), cfg.cedge2);
    EXPECT_EQ(pixel(120, 15), cfg.cedge1);
    EXPECT_EQ(pixel(15, 15), 1) << "the inside is not filled";
}

TEST_F(Draw, textBarsCoverTheirFieldWidth) {
    outstr(100, 100, "abc", 0, 16);
    EXPECT_EQ(count(100, 100, 123, 107, 7), 0) << "no background with bg 16";
    outstr(100, 100, "abc", 0, 7);
    EXPECT_EQ(extent(7).x1, 100);
    // Three characters of 8 pixels: 100 + 24 - 1 = 123.
    EXPECT_EQ(extent(7).x2, 123);
    EXPECT_EQ(extent(7).y2 - extent(7).y1 + 1, 8);

    boxcol(0, 0, 639, 479, 1);
    // The field of 5 gives a bar of 40 pixels, and 42 stands at its right end, in the cells from
    // 200 + 3 * 8 = 224 on.
    outint(200, 200, 42, 5, 0, 2);
    Box b = extent(2);
    EXPECT_EQ(b.x2 - b.x1 + 1, 40);
    EXPECT_EQ(count(200, 200, 223, 207, 0), 0) << "three blanks first";
    EXPECT_GT(count(224, 200, 239, 207, 0), 0);

    boxcol(0, 0, 639, 479, 1);
    loutint(200, 200, 42, 5, 0, 2);
    EXPECT_EQ(extent(2).x2 - extent(2).x1 + 1, 40);
    EXPECT_GT(count(200, 200, 215, 207, 0), 0) << "42 starts at x";

    boxcol(0, 0, 639, 479, 1);
    outint(300, 300, 123456, 3, 0, 16);
    // A number wider than its field is not cut: the sixth digit has its cell at 300 + 5 * 8 = 340.
    EXPECT_GT(count(340, 300, 347, 307, 0), 0) << "all six digits shown";
}

TEST_F(Draw, strokedTextBarStandsLower) {
    pc::settextstyle(pc::small_font, 0, 0);
    outstr(100, 100, "ab", 0, 7);
    Box b = extent(7);
    // For this font the bar begins 3 pixels below the given y and is 9 rows high.
    EXPECT_EQ(b.y1, 103);
    EXPECT_EQ(b.y2, 111);
}

// The editor's grid of stroked characters draws the pixels their strokes
// cover: inside the viewport, cut by its edge, and at the screen's last
// pixels, for every character code and in two sizes.
TEST_F(Draw, textOnAGridEqualsEachCharacterDrawnAlone) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    struct Place {
        int vx1, vy1, vx2, vy2, x, y;
    };
    // Characters are 6 or 10 pixels apart. The second place starts left of and above its viewport.
    // From column 280, 64 characters run past the right edge in both sizes, and the fourth row, at
    // 452 + 30 = 482, lies below the screen.
    for (int size : {0, 2})
        for (Place p :
             {Place{0, 0, 639, 479, 3, 5}, Place{100, 50, 300, 120, -4, -3}, Place{0, 0, 639, 479, 280, 452}}) {
            std::vector<uint8_t> alone, grid;
            for (bool on_grid : {false, true}) {
                // The fill must cover the whole screen before each pass, since the two screens are
                // compared complete, outside the viewport too.
                pc::setviewport(0, 0, 639, 479, true);
                boxcol(0, 0, 639, 479, 1);
                pc::setviewport(p.vx1, p.vy1, p.vx2, p.vy2, true);
                pc::settextstyle(pc::small_font, 0, size);
                pc::setcolor(14);
                for (int row = 0; row < 4; ++row) {
                    // The 255 codes make three rows of 64 and a last one of 63, where substr stops
                    // at the end of the string.
                    const std::string_view line = std::string_view(all).substr(row * 64, 64);
                    if (on_grid) pc::outtextgrid(p.x, p.y + 10 * row, line, 6 + size * 2);
                    // With a blank after it, a character is stroked, not copied.
                    for (size_t k = 0; !on_grid && k < line.size(); ++k)
                        pc::outtextxy(p.x + static_cast<int>(k) * (6 + size * 2), p.y + 10 * row,
                                      std::string(1, line[k]) + " ");
                }
                (on_grid ? grid : alone) = pc::machine().gfx.screen;
            }
            EXPECT_EQ(grid, alone) << "size " << size << " at " << p.x << ", " << p.y;
        }
}

TEST_F(Draw, winframeBarSpansTheWindowWidthLessItsMargins) {
    savewindow(100, 100, 200, 100, true);
    winframe("Hi", 4);
    Box b = extent(4);
    EXPECT_EQ(b.x1, 106);
    EXPECT_EQ(b.x2, 100 + 200 - 14);
    EXPECT_EQ(b.y1, 106);
    EXPECT_EQ(b.y2, 119);
    EXPECT_EQ(pixel(150, 120), cfg.cedge2);
    EXPECT_EQ(pixel(150, 121), cfg.cedge1);
    // The title is centred: ((200 - 20) - 16) / 2 + 6 = 88.
    EXPECT_GT(count(188, 109, 203, 116, 15), 0);
    EXPECT_EQ(count(106, 109, 187, 116, 15), 0);
}

TEST_F(Draw, menutextMarksTheHotKey) {
    auto underlined = [](int x, int y, int chars) {
        std::vector<bool> marks;
        // The mark is looked for in the row just below the 8-pixel glyph, at column 3 of each
        // character cell.
        for (int i = 0; i < chars; ++i) marks.push_back(pixel(x + 8 * i + 3, y + 8) == 0);
        return marks;
    };
    menutext(100, 100, "New Game", 0);
    EXPECT_EQ(underlined(100, 100, 8), (std::vector<bool>{true, false, false, false, false, false, false, false}));

    boxcol(0, 0, 639, 479, 1);
    menutext(100, 150, "print", 0);
    EXPECT_EQ(underlined(100, 150, 5), std::vector<bool>(5, false));

    boxcol(0, 0, 639, 479, 1);
    menutext(100, 200, "eXit", 0);
    EXPECT_EQ(underlined(100, 200, 4), (std::vector<bool>{false, true, false, false}));
    // Shown as "Exit": the capital is drawn in lower case and the first letter capitalised.
    boxcol(0, 0, 639, 479, 1);
    menutext(100, 250, "eXit", 0);
    boxcol(100, 258, 40, 3, 1);  // leave only the letters
    std::vector<int> shown;
    // Black pixels are counted cell by cell, then compared with those of a plain "Exit" drawn at
    // the same place after a refill.
    for (int i = 0; i < 4; ++i) shown.push_back(count(100 + 8 * i, 250, 107 + 8 * i, 257, 0));
    boxcol(0, 0, 639, 479, 1);
    pc::setcolor(0);
    pc::outtextxy(100, 250, "Exit");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i], count(100 + 8 * i, 250, 107 + 8 * i, 257, 0)) << i;
}

TEST_F(Draw, aSeparatorIsAnEtchedLineBeyondItsCaption) {
    menutext(100, 100, std::string(11, separator_char), 0);
    Box dark = extent(cfg.cedge2), light = extent(cfg.cedge1);
    EXPECT_EQ(dark.x1, 94);
    // Eleven characters take 88 pixels, and the line goes 6 beyond them at either end: 100 - 6 =
    // 94 to 100 + 88 + 6 = 194.
    EXPECT_EQ(dark.x2, 194);
    EXPECT_EQ(dark.y1, 104);
    EXPECT_EQ(light.y1, 105);
    EXPECT_EQ(count(0, 0, 639, 479, 0), 0) << "no glyphs";
}

TEST_F(Draw, framestrDrawsOnlyWhileTheWindowIsFresh) {
    // The flag is set by hand, as no window is opened here; only its value differs between the two
    // identical calls.
    wins.first = false;
    framestr(50, 50, 100, 60, "group");
    EXPECT_EQ(count(0, 0, 639, 479, cfg.cedge2), 0);
    wins.first = true;
    framestr(50, 50, 100, 60, "group");
    EXPECT_EQ(pixel(40, 60), cfg.cedge2) << "frame starts 10 pixels above and left";
    EXPECT_EQ(pixel(41, 61), cfg.cedge1);
    EXPECT_GT(count(50, 37, 89, 44, cfg.cedge2), 0) << "caption on the top edge";
}

}  // namespace
