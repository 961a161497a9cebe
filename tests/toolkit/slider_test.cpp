// SPDX-License-Identifier: GPL-2.0-or-later
// The scroll bar: thumb geometry, the arrows' bounds, clicks on the track,
// and when it draws at all.
#include <gtest/gtest.h>

#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/slider.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;

// The menus' slider: 15 x 157 at (12, 4) of a window at screen (100, 100).
constexpr int wx = 100, wy = 100, sx = 12, sy = 4, sw = 15, sh = 157;

class Slider : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 3);
        savewindow(wx, wy, 200, 200, false);
    }

    // One call of the menus' slider with the event `code` at window (x, y).
    bool call(int16_t& position, uint16_t total, int16_t code = ev_none, int x = 0, int y = 0) {
        in.key = code;
        in.mouse_clicked_x = static_cast<uint16_t>(wx + x);
        in.mouse_clicked_y = static_cast<uint16_t>(wy + y);
        return slider(sx, sy, sw, sh, position, 11, total, 1);
    }

    // A drawn slider, so that later calls are ordinary passes.
    void drawn(int16_t position, uint16_t total) {
        wins.first = true;
        call(position, total);
        wins.first = false;
    }

    static std::vector<uint8_t> screen() { return pc::machine().gfx.screen; }

    // Pixels of colour c in a column of the window, rows y1 to y2.
    static int column(int x, int y1, int y2, int c) { return count(wx + x, wy + y1, wx + x, wy + y2, c); }
};

TEST_F(Slider, theFirstCallDrawsFrameArrowsAndThumbAndReportsNoChange) {
    int16_t position = 5;
    wins.first = true;
    EXPECT_FALSE(call(position, 22));
    EXPECT_EQ(pixel(wx + sx, wy + sy + 80), cfg.cframe) << "frame";
    EXPECT_EQ(pixel(wx + sx + sw - 1, wy + sy + 80), cfg.cframe);
    EXPECT_GT(count(wx + sx + 1, wy + sy + 1, wx + sx + 13, wy + sy + 13, cfg.cedge1), 0) << "top arrow";
    EXPECT_GT(count(wx + sx + 1, wy + sy + 143, wx + sx + 13, wy + sy + 155, cfg.cedge1), 0) << "bottom arrow";
    // D = 11, A = Trunc(5/11 x 0.5 x 111) = 25, B = Trunc(0.5 x 112) = 56: the
    // thumb runs from y 44, 72 high; the clears take its outline rows.
    int light = sx + 1;
    EXPECT_EQ(column(light, 45, 113, cfg.cedge1), 69) << "the thumb's light edge";
    EXPECT_EQ(pixel(wx + light, wy + 114), cfg.cedge2) << "its dark bottom edge";
    EXPECT_EQ(column(light, sy + 15, 44, cfg.cwindow), 44 - sy - 15 + 1) << "track above, with the top outline";
    EXPECT_EQ(column(light, 115, sy + sh - 16, cfg.cwindow), sy + sh - 16 - 115 + 1) << "track below";
    EXPECT_EQ(sliders.drawn[0], 5);
}

TEST_F(Slider, theFirstCallReportsNoChangeEvenWhenTheMouseMovedIt) {
    int16_t position = 5;
    wins.first = true;
    EXPECT_FALSE(call(position, 22, ev_left_press, sx + 5, sy + 5));
    EXPECT_EQ(position, 4);
}

TEST_F(Slider, aHorizontalSliderLaysOutAlongX) {
    int16_t position = 5;
    wins.first = true;
    in.key = ev_none;
    slider(4, 12, sh, sw, position, 11, 22, 2);
    // The thumb from x 4 + 15 + 25 = 44, 72 wide; its light top edge on row 13.
    EXPECT_EQ(count(wx + 45, wy + 13, wx + 113, wy + 13, cfg.cedge1), 69);
    EXPECT_EQ(pixel(wx + 44, wy + 13), cfg.cwindow);
    EXPECT_EQ(pixel(wx + 115, wy + 13), cfg.cwindow);
    EXPECT_EQ(sliders.drawn[1], 5);
    EXPECT_EQ(sliders.drawn[0], 0) << "each number keeps its own position";
}

TEST_F(Slider, aChangedPositionRedrawsAndIsReported) {
    drawn(5, 22);
    int16_t position = 6;
    EXPECT_TRUE(call(position, 22));
    EXPECT_EQ(sliders.drawn[0], 6);
    // A = Trunc(6/11 x 0.5 x 111) = 30: the thumb now starts at y 49.
    EXPECT_EQ(column(sx + 1, sy + 15, 49, cfg.cwindow), 49 - sy - 15 + 1);
    EXPECT_EQ(column(sx + 1, 50, 118, cfg.cedge1), 69);
}

TEST_F(Slider, theSamePositionAgainDrawsNothing) {
    drawn(5, 22);
    boxcol(sx, sy, sw, sh, 13);
    auto before = screen();
    int16_t position = 5;
    EXPECT_FALSE(call(position, 22));
    EXPECT_EQ(screen(), before);
}

TEST_F(Slider, noSliderWhenEverythingIsVisible) {
    for (uint16_t total : {uint16_t(11), uint16_t(5), uint16_t(0)}) {
        auto before = screen();
        int16_t position = 0;
        wins.first = true;
        EXPECT_FALSE(call(position, total, ev_left_press, sx + 5, sy + sh - 5)) << total;
        EXPECT_EQ(position, 0);
        EXPECT_EQ(screen(), before) << total;
    }
}

struct ArrowCase {
    int16_t from;
    bool second;  // the arrow at the end
    int16_t to;
};

class SliderArrows : public Slider, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(SliderArrows, stepWithinTheList) {
    const ArrowCase& c = GetParam();
    drawn(c.from, 22);
    int16_t position = c.from;
    int y = c.second ? sy + sh - 8 : sy + 7;
    EXPECT_EQ(call(position, 22, ev_left_press, sx + 7, y), c.to != c.from);
    EXPECT_EQ(position, c.to);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SliderArrows,
                         ::testing::Values(ArrowCase{5, false, 4}, ArrowCase{1, false, 0}, ArrowCase{0, false, 0},
                                           ArrowCase{5, true, 6}, ArrowCase{10, true, 11}, ArrowCase{11, true, 11}),
                         [](const auto& info) {
                             const ArrowCase& c = info.param;
                             return std::string(c.second ? "down" : "up") + "From" + std::to_string(c.from);
                         });

// The held arrow is paced by the clock, not by the poll.
TEST_F(Slider, aHeldArrowIsPacedToOneStepAClockTick) {
    drawn(0, 22);
    int16_t position = 0;
    call(position, 22, ev_left_press, sx + 7, sy + sh - 3);
    call(position, 22, ev_left_held, sx + 7, sy + sh - 3);
    EXPECT_EQ(position, 1) << "no second step within the tick of the press";
    for (int i = 0; i < 3; ++i) {
        pc::delay_ms(60);
        call(position, 22, ev_left_held, sx + 7, sy + sh - 3);
    }
    EXPECT_EQ(position, 4);
}

// The clock's tick count starts again at midnight; the held arrow goes on.
TEST_F(Slider, aHeldArrowGoesOnSteppingOverMidnight) {
    host.set_time(1995, 3, 5, 23, 59, 59.85);
    drawn(0, 22);
    int16_t position = 0;
    call(position, 22, ev_left_press, sx + 7, sy + sh - 3);
    for (int i = 0; i < 4; ++i) {
        pc::delay_ms(60);
        call(position, 22, ev_left_held, sx + 7, sy + sh - 3);
    }
    EXPECT_LT(pc::bios_ticks(), 10) << "past midnight";
    EXPECT_EQ(position, 5);
}

TEST_F(Slider, anArrowIsDrawnPressedOnThePressAndRaisedOnTheRelease) {
    drawn(5, 22);
    int16_t position = 5;
    int top = sy + sh - 15;  // the second arrow
    call(position, 22, ev_left_press, sx + 7, top + 7);
    EXPECT_EQ(count(wx + sx + 1, wy + top + 1, wx + sx + 13, wy + top + 13, cfg.cedge1), 0) << "pressed";
    call(position, 22, ev_left_release, sx + 7, top + 7);
    EXPECT_GT(count(wx + sx + 1, wy + top + 1, wx + sx + 13, wy + top + 13, cfg.cedge1), 0) << "raised";
}

struct TrackCase {
    int y;  // window y of the click
    uint16_t total;
    int16_t position;
};

class SliderTrack : public Slider, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(SliderTrack, aClickSetsThePositionInProportion) {
    const TrackCase& c = GetParam();
    drawn(3, c.total);
    int16_t position = 3;
    call(position, c.total, ev_left_press, sx + 7, c.y);
    EXPECT_EQ(position, c.position);
}

// The track runs from y 19 to 145, 127 pixels: its last pixel gives
// Trunc(126 / 127 x D), one short of D while D is below 127.
INSTANTIATE_TEST_SUITE_P(Positions, SliderTrack,
                         ::testing::Values(TrackCase{sy + 15, 22, 0}, TrackCase{sy + sh - 16, 22, 10},
                                           TrackCase{sy + 15 + 63, 22, 5}, TrackCase{sy + sh - 16, 111, 99},
                                           TrackCase{sy + sh - 16, 300, 286}),
                         [](const auto& info) {
                             const TrackCase& c = info.param;
                             return "y" + std::to_string(c.y - sy) + "_of" + std::to_string(c.total);
                         });

TEST_F(Slider, draggingOnTheTrackFollowsThePointer) {
    drawn(0, 22);
    int16_t position = 0;
    EXPECT_TRUE(call(position, 22, ev_left_held, sx + 7, sy + 15 + 63));
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(call(position, 22, ev_left_held, sx + 7, sy + 15 + 120));
    EXPECT_EQ(position, 10);
}

TEST_F(Slider, numbersOutsideTheTableDoNothing) {
    auto before = screen();
    int16_t position = 5;
    wins.first = true;
    for (uint8_t number : {uint8_t(0), uint8_t(11)}) {
        EXPECT_FALSE(slider(sx, sy, sw, sh, position, 11, 22, number));
        EXPECT_EQ(screen(), before);
    }
}

TEST_F(Slider, thePointerIsShownAgainAfterDrawing) {
    int counter = pc::machine().mouse.counter;
    int16_t position = 5;
    wins.first = true;
    call(position, 22);
    wins.first = false;
    position = 7;
    call(position, 22, ev_left_press, sx + 7, sy + 7);
    EXPECT_EQ(pc::machine().mouse.counter, counter);
}

}  // namespace
