// SPDX-License-Identifier: GPL-2.0-or-later
// The first frame the window gets comes once the start-up has drawn its
// screen in one go, not from the middle of it.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "tests/support/program.h"

namespace {

using namespace test;
using pc::screen_width;

class StartFrame : public Program {
protected:
    // Pixels of the rectangle that differ between two frames.
    static int differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += a[y * screen_width + x] != b[y * screen_width + x];
        return n;
    }
};

TEST_F(StartFrame, theFirstFrameHoldsTheMenuBarAndTheExperts) {
    std::vector<uint8_t> settled;
    host.after(500 * ms, [&] { settled = pc::machine().gfx.screen; });
    host.key(hosts::keys::f5, 600 * ms);
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(host.first_frame.empty());
    EXPECT_EQ(differ(host.first_frame, settled, 0, 0, 639, 20), 0) << "the menu bar";
    EXPECT_EQ(differ(host.first_frame, settled, 410, 28, 639, 479), 0) << "the Experts panel";
}

}  // namespace
