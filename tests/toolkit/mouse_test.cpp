// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse as a person uses it: taps whose press and release arrive
// together, the middle button, the wheel and the side buttons, and the
// pointer's show count after the menu bar and the dialogs.
#include <gtest/gtest.h>

#include <vector>

#include "pc/clock.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"

namespace {

using namespace toolkit;

class Mouse : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        cfg.sleepenable = false;
    }

    // The events pressed reports within `seconds` of virtual time.
    std::vector<int16_t> events(double seconds) {
        std::vector<int16_t> seen;
        const int64_t until = host.time_us() + static_cast<int64_t>(seconds * 1e6);
        while (host.time_us() < until)
            if (pressed()) seen.push_back(in.key);
        return seen;
    }

    // Polls a waiting loop makes in one second of virtual time: few when it
    // sleeps between clock ticks, thousands when it spins.
    int polls_per_second() {
        int polls = 0;
        const int64_t until = host.time_us() + 1'000'000;
        for (; host.time_us() < until; ++polls) pressed();
        return polls;
    }
};

using Codes = std::vector<int16_t>;

TEST_F(Mouse, aTapInOneBatchIsAPressThenARelease) {
    host.tap(30, 40);
    EXPECT_EQ(events(0.2), (Codes{0, -2}));
    EXPECT_EQ(in.mx, 30);
}

TEST_F(Mouse, aDoubleTapIsADoubleClick) {
    host.tap(30, 40);
    host.tap(30, 40, 0, 150'000);
    EXPECT_EQ(events(0.5), (Codes{0, -2, 13, -2}));
}

TEST_F(Mouse, aTapDuringALongDrawingIsOnlyARelease) {
    host.tap(30, 40);
    pc::delay_ms(200);  // the program draws and does not poll
    EXPECT_EQ(events(0.2), (Codes{-2}));
}

TEST_F(Mouse, aRightTapIsEscThenARelease) {
    host.tap(30, 40, 1);
    EXPECT_EQ(events(0.2), (Codes{27, -3}));
}

TEST_F(Mouse, buttonsNobodyReadsLeaveThePollLoopSleeping) {
    const int quiet = polls_per_second();
    struct Case {
        const char* what;
        int button;
    };
    // 2 the middle button; 3 and 4 stand for the wheel's turns, 5 and 6 for
    // the side buttons, as a host would pass them on.
    for (Case c : {Case{"middle", 2}, Case{"wheel up", 3}, Case{"wheel down", 4}, Case{"side", 5}, Case{"side", 6}}) {
        host.tap(300, 200, c.button);
        events(0.2);
        EXPECT_LT(polls_per_second(), 2 * quiet + 100) << c.what << " button keeps the loop awake";
    }
    host.tap(300, 200);
    EXPECT_EQ(events(0.2), (Codes{0, -2})) << "the left button still answers";
}

TEST_F(Mouse, theMiddleButtonHeldIsSeenAsHeld) {
    host.after(0, [] { pc::mouse_button(2, true); });
    pc::delay_ms(20);
    EXPECT_TRUE(mouse_action());
    EXPECT_EQ(in.key, -9) << "-5 minus the button bit 4";
}

TEST_F(Mouse, theDriverResetEmptiesTheQueue) {
    host.tap(30, 40);
    pc::delay_ms(1);
    EXPECT_TRUE(initmaus());
    EXPECT_EQ(events(0.2), Codes{});
}

}  // namespace
