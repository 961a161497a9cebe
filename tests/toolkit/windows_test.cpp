// SPDX-License-Identifier: GPL-2.0-or-later
// The window stack: nesting, background panels, closing out of order.
#include <gtest/gtest.h>

#include "pc/graph.h"
#include "tests/support/rig.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;

// Opens, activates and closes windows over a screen filled with colour 8, then checks pixels and
// the wins table. Any 8 found later is untouched or restored background. A new window is placed
// relative to the current one, so tests call activewindow(0) first when they want it placed on the
// screen, and restorewindow() closes whichever window is current.
class Windows : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 8);
    }
};

TEST_F(Windows, aNestedWindowIsPlacedInsideItsParent) {
    savewindow(40, 30, 300, 300, true);
    savewindow(100, 50, 100, 100, true);
    EXPECT_EQ(wins.win[2].x, 140);
    EXPECT_EQ(wins.win[2].y, 80);
    pc::putpixel(0, 0, 13);
    EXPECT_EQ(pixel(140, 80), 13);
}

TEST_F(Windows, aWindowOpenedOverABackgroundPanelBelongsToTheScreen) {
    savewindow(40, 30, 300, 300, true);
    wins.win[1].back = true;
    activewindow(0);
    activewindow(1);
    pc::setviewport(0, 0, 639, 479, false);  // as callers leave it before opening
    savewindow(100, 50, 100, 100, true);
    // Without the back flag the same calls gave 140 and 80 in the test above, the parent's 40 and
    // 30 added.
    EXPECT_EQ(wins.win[2].x, 100);
    EXPECT_EQ(wins.win[2].y, 50);
}

TEST_F(Windows, closingAWindowBelowTheTopLeavesItsSlotFree) {
    savewindow(10, 10, 100, 100, true);
    // Colour 1 covers the spot at (50, 50), so finding 8 there later proves that the saved
    // background was put back.
    boxcol(0, 0, 91, 91, 1);
    activewindow(0);
    savewindow(300, 10, 100, 100, true);
    activewindow(0);
    savewindow(300, 200, 100, 100, true);
    activewindow(1);
    restorewindow();
    EXPECT_EQ(pixel(50, 50), 8) << "window 1's background is back";
    EXPECT_EQ(wins.pwin, 3);
    // nwin is the highest slot in use, not a count: two windows are open, but slot 3 is still
    // taken.
    EXPECT_EQ(wins.nwin, 3);
    restorewindow();
    EXPECT_EQ(wins.nwin, 2);
    restorewindow();
    // Closing window 2 passes over the free slot 1 and goes straight to 0.
    EXPECT_EQ(wins.nwin, 0);
    EXPECT_EQ(wins.pwin, 0);
    EXPECT_EQ(count(0, 0, 639, 479, 8), 640 * 480) << "the whole screen is as it was";
}

TEST_F(Windows, theShadowIsOptionalButItsMarginIsAlwaysSaved) {
    savewindow(100, 100, 100, 100, false);
    EXPECT_EQ(pixel(150, 195), cfg.cshadow);
    EXPECT_EQ(pixel(195, 150), cfg.cshadow);
    EXPECT_EQ(pixel(195, 102), 8) << "the corners keep the old background";
    EXPECT_EQ(wins.win[1].size, pc::imagesize(0, 0, 100, 100));
    restorewindow();

    cfg.shadowc = false;
    savewindow(100, 100, 100, 100, false);
    EXPECT_EQ(pixel(150, 195), 8);
    EXPECT_EQ(wins.win[1].size, pc::imagesize(0, 0, 100, 100));
}

TEST_F(Windows, theEtchedFrameRunsFourPixelsInside) {
    savewindow(100, 100, 100, 100, false);
    // The searched area includes columns 104 and 187, where the framed window below shows this
    // colour, so the zero depends on the last argument.
    EXPECT_EQ(count(104, 104, 188, 188, cfg.cedge2), 0);
    restorewindow();
    savewindow(100, 100, 100, 100, true);
    EXPECT_EQ(pixel(104, 150), cfg.cedge2);
    EXPECT_EQ(pixel(100 + 100 - 13, 150), cfg.cedge2);  // x + 4 + dx - 16 - 1
    EXPECT_EQ(pixel(100 + 100 - 12, 150), cfg.cedge1);
}

TEST_F(Windows, aPlainBoxClipsAndAFramedWindowDoesNot) {
    savewindow2(100, 100, 50, 50, 2);
    EXPECT_TRUE(pc::getviewsettings().clip);
    pc::setfillstyle(pc::solid_fill, 5);
    pc::bar(0, 0, 200, 200);
    EXPECT_EQ(pixel(150, 150), 5);
    // The box covers 100 to 150 inclusive, so 151 is the first pixel where the oversized bar must
    // be cut off.
    EXPECT_EQ(pixel(151, 151), 8);
    restorewindow();
    savewindow(100, 100, 50, 50, true);
    EXPECT_FALSE(pc::getviewsettings().clip);
    activewindow(1);
    EXPECT_FALSE(pc::getviewsettings().clip);
}

TEST_F(Windows, everyOpenSetsFirst) {
    wins.first = false;
    savewindow(10, 10, 50, 50, true);
    EXPECT_TRUE(wins.first);
    // Cleared by hand again, so that the second check cannot pass on the value left by the first
    // open.
    wins.first = false;
    savewindow2(10, 10, 50, 50, 1);
    EXPECT_TRUE(wins.first);
}

}  // namespace
