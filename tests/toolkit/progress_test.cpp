// SPDX-License-Identifier: GPL-2.0-or-later
// The progress strip: squares and percentage for a fraction, and the caller's
// window staying current throughout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pc/fonts/fonts.h"
#include "pc/graph.h"
#include "tests/support/rig.h"
#include "toolkit/controls/progress.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;

constexpr int strip_y = 458;

class Progress : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 3);
        savewindow(100, 100, 200, 100, true);
        saveprogress("Printing Text ...");
        setprogress();
    }

    // Pixels of the squares' colour inside the bar frame.
    static int square_pixels() { return count(241, strip_y + 6, 476, strip_y + 15, 1); }

    // The screen shows text in the 8 x 8 font from (x, y) on, every cell
    // pixel by pixel: ink in the outline colour on the window colour.
    static bool shows_text(int x, int y, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = pc::glyph8x8(static_cast<uint8_t>(text[i]));
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    const bool ink = rows[r] & (0x80 >> c);
                    if (pixel(x + 8 * static_cast<int>(i) + c, y + r) != (ink ? cfg.cframe : cfg.cwindow)) return false;
                }
        }
        return true;
    }
    // The percentage field, right-aligned in three places before " %".
    static bool shows_percent(const std::string& field) { return shows_text(592, strip_y + 8, field + " %"); }
};

TEST_F(Progress, theStripShowsTitleFrameAndZero) {
    EXPECT_EQ(wins.win[progress.progwin].y, strip_y);
    EXPECT_EQ(pixel(0, strip_y), cfg.cframe) << "outline";
    EXPECT_EQ(pixel(0, strip_y + 10), cfg.cedge1) << "raised edge";
    EXPECT_GT(count(8, strip_y + 8, 140, strip_y + 15, cfg.cframe), 0) << "title";
    EXPECT_EQ(count(240, strip_y + 5, 476, strip_y + 5, cfg.cedge2), 237) << "sunken bar frame";
    EXPECT_EQ(square_pixels(), 0);
    EXPECT_TRUE(shows_percent("  0"));
}

struct FractionCase {
    double fraction;
    int squares;
    const char* percent;  // the field as it reads
};

class ProgressFractions : public Progress, public ::testing::WithParamInterface<FractionCase> {};

TEST_P(ProgressFractions, showSquaresAndPercentage) {
    const FractionCase& c = GetParam();
    showprogress(c.fraction);
    EXPECT_EQ(square_pixels(), c.squares * 64);
    EXPECT_TRUE(shows_percent(c.percent));
}

// Out of 0 to 1 the strip shows the nearest end instead of running past its frame.
INSTANTIATE_TEST_SUITE_P(Fractions, ProgressFractions,
                         ::testing::Values(FractionCase{0.5, 13, " 50"}, FractionCase{1, 26, "100"},
                                           FractionCase{0.03, 0, "  3"}, FractionCase{0.04, 1, "  4"},
                                           FractionCase{1.5, 26, "100"}, FractionCase{-0.5, 0, "  0"}),
                         [](const auto& info) {
                             const int percent = static_cast<int>(std::lround(info.param.fraction * 100));
                             return (percent < 0 ? "minus" + std::to_string(-percent) : std::to_string(percent)) +
                                    "percent";
                         });

TEST_F(Progress, theLastSquareEndsAtX474) {
    showprogress(1);
    EXPECT_EQ(count(467, strip_y + 7, 474, strip_y + 14, 1), 64);
    EXPECT_EQ(count(475, strip_y + 6, 476, strip_y + 15, 1), 0);
    EXPECT_EQ(count(242, strip_y + 7, 249, strip_y + 14, 1), 64) << "the first square";
}

TEST_F(Progress, aFallingFractionRemovesNoSquares) {
    showprogress(0.5);
    showprogress(0.2);
    EXPECT_EQ(square_pixels(), 13 * 64);
    EXPECT_TRUE(shows_percent(" 20"));
}

TEST_F(Progress, theCallersWindowStaysCurrent) {
    uint8_t caller = progress.progold;
    EXPECT_EQ(wins.pwin, caller);
    showprogress(0.5);
    EXPECT_EQ(wins.pwin, caller);
    pc::putpixel(0, 0, 13);
    EXPECT_EQ(pixel(100, 100), 13) << "drawing is still relative to the caller's window";
}

TEST_F(Progress, takeprogressPutsTheScreenBack) {
    showprogress(0.7);
    takeprogress();
    EXPECT_EQ(count(0, strip_y, 639, 479, 3), 640 * 22);
    EXPECT_EQ(wins.pwin, 1) << "the caller's window is on top again";
    EXPECT_EQ(wins.nwin, 1);
}

}  // namespace
