// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse, the pointer and the ways the program ends, in the real window:
// a tap whose press and release arrive together, a middle click and what
// the processor does after it, the pointer in a menu and in a dialog, a
// signal while the blanker runs and the X server dying under the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "xsession.h"

namespace {

using e2e::Picture;
using e2e::Session;

// Share of one core the program used over the next `ms` milliseconds.
double cpu_share(Session& s, int ms) {
    const double before = s.cpu_seconds();
    s.wait_ms(ms);
    return (s.cpu_seconds() - before) / (ms / 1000.0);
}

// The first check box of the Options box (screen position of its square).
constexpr int box_x = 185 + 20, box_y = 140 + 40;

void open_options(Session& s) {
    s.key("Escape", 300);
    s.key("Return", 400);
    s.key("o", 600);
}

TEST(EndToEndInput, aTapWithPressAndReleaseTogetherWorksACheckBox) {
    Session s;
    ASSERT_TRUE(s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";
    open_options(s);
    s.move(600, 470);
    const int ticked = s.shot().count(box_x + 1, box_y + 1, box_x + 10, box_y + 10, 2);
    s.tap(box_x + 5, box_y + 5);
    s.move(600, 470);
    const int after = s.shot().count(box_x + 1, box_y + 1, box_x + 10, box_y + 10, 2);
    EXPECT_GT(ticked, 0) << "sound at the event is on at the start";
    EXPECT_EQ(after, 0) << "the tap took the tick away";
    s.key("Escape", 300);
}

// The X server's time of each button event reaches the mouse driver: a tap
// made while the program could not look is over when it looks again, a
// release only, as on the PC, and the box keeps its tick.
TEST(EndToEndInput, aTapWhileTheProgramIsBusyIsOnlyARelease) {
    Session s;
    ASSERT_TRUE(s.started());
    open_options(s);
    s.move(box_x + 5, box_y + 5);
    s.signal(SIGSTOP);
    s.tap(box_x + 5, box_y + 5);
    s.signal(SIGCONT);
    s.move(600, 470);
    EXPECT_GT(s.shot().count(box_x + 1, box_y + 1, box_x + 10, box_y + 10, 2), 0) << "the tick stays";
    s.key("Escape", 300);
}

TEST(EndToEndInput, thePointerShowsInTheFileMenuAndInTheOptionsBox) {
    Session s;
    ASSERT_TRUE(s.started());
    s.key("Escape", 300);
    s.key("Return", 500);  // the File menu
    s.move(60, 100);
    Picture a = s.shot();
    s.move(90, 140);
    Picture b = s.shot();
    EXPECT_TRUE(a.differs(b, 60, 100, 70, 115)) << "no pointer in the File menu";
    s.key("o", 600);  // Options
    s.move(250, 300);
    a = s.shot();
    s.move(300, 310);
    b = s.shot();
    EXPECT_TRUE(a.differs(b, 250, 300, 260, 315)) << "no pointer in the Options box";
    s.key("Escape", 300);
}

TEST(EndToEndInput, aMiddleClickLeavesTheProcessorQuiet) {
    Session s;
    ASSERT_TRUE(s.started());
    s.wait_ms(500);
    const double before = cpu_share(s, 3000);
    s.tap(300, 300, 2);
    s.tap(300, 300, 2);
    const double after = cpu_share(s, 3000);
    std::printf("processor share while paused: %.1f %% before, %.1f %% after two middle clicks\n", 100 * before,
                100 * after);
    std::fflush(stdout);  // before the next session's fork copies the buffer
    RecordProperty("cpu_before_percent", std::to_string(100 * before));
    RecordProperty("cpu_after_middle_click_percent", std::to_string(100 * after));
    EXPECT_LT(after, 0.10);
}

TEST(EndToEndInput, sigtermWhileTheBlankerRunsEndsTheProgram) {
    Session s;
    ASSERT_TRUE(s.started());
    s.key("ctrl+s", 800);
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(2000), 128 + SIGTERM);
}

TEST(EndToEndInput, theXServerDyingEndsTheProgramWithinASecondEveryTime) {
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run) {
        Session s;
        ASSERT_TRUE(s.started());
        const bool in_photo_box = run % 2 == 1;
        if (in_photo_box) s.key("alt+c", 600);
        s.kill_display();
        const auto t0 = std::chrono::steady_clock::now();
        const int code = s.wait_exit(5000);
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        std::printf("run %d (%s): ended after %lld ms with exit code %d\n", run + 1,
                    in_photo_box ? "photo box" : "play mode", static_cast<long long>(waited), code);
        std::fflush(stdout);
        EXPECT_GT(code, 0) << "run " << run + 1 << ": ended with an error code (-1: did not end)";
        EXPECT_LT(waited, 1000) << "run " << run + 1;
        EXPECT_NE(s.errors().find("display"), std::string::npos) << "run " << run + 1 << ": " << s.errors();
    }
}

}  // namespace
