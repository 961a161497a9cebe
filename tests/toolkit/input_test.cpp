// SPDX-License-Identifier: GPL-2.0-or-later
// The input poll: event codes and their precedence, double clicks, the global
// hot keys, the idle blanker, hit tests and the stopwatch.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;

// Scripts keys, mouse moves and button changes on a test host with virtual time, and checks what
// the toolkit's poll makes of them. Input is queued with a delay in microseconds, then time passes
// through pc::delay_ms or through polling, and the poll leaves its code in the shared record `in`.
// A wait before the first poll puts several events into one poll, which is how the precedence
// tests work. Settings in cfg, hot keys and the close action are shared state too, so a test that
// registers an action takes it out again.
constexpr uint16_t ctrl_t = 0x1414;

class InputPoll : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        // Colours 1 and 14 give the blanker a picture to restore, and neither is the colour 6 that
        // look_during_night counts.
        boxcol(0, 0, 639, 479, 1);
        boxcol(100, 100, 200, 100, 14);
    }

    // Polls until pressed reports an event, for at most `seconds` of virtual time.
    bool next_event(double seconds = 2) {
        // The deadline is in host time, and nothing in the loop waits except the poll itself, so
        // the loop depends on pressed() letting time pass.
        int64_t until = host.time_us() + static_cast<int64_t>(seconds * 1e6);
        while (host.time_us() < until)
            if (pressed()) return true;
        return false;
    }

    // Leaves the button down. Move and press go in one callback, so the press is made at (x, y).
    void hold_left(int x, int y, int64_t delay_us = 0) {
        host.after(delay_us, [x, y] {
            pc::mouse_move(x, y);
            pc::mouse_button(0, true);
        });
    }

    // What the blanker showed: the palette and the dots in colour 6, seen from inside it.
    struct Seen {
        std::array<uint8_t, 16> palette{};
        int dots = 0;
    };
    // The blanker runs inside pressed(), so a callback is the way to look at it. The callback
    // keeps a reference: `seen` must outlive the poll.
    void look_during_night(Seen& seen, int64_t delay_us) {
        host.after(delay_us, [&seen] {
            seen.palette = pc::getpalette();
            seen.dots = count(0, 0, 639, 479, 6);
        });
    }

    // Entry 6 is the one that differs from 0, so nothing of the picture stands out except dots in
    // colour 6.
    static std::array<uint8_t, 16> blanked() {
        std::array<uint8_t, 16> p{};
        p[6] = 15;
        return p;
    }
};

TEST_F(InputPoll, aPollWithoutInputGivesNoEvent) {
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.key, ev_none);
}

TEST_F(InputPoll, aHeldLeftButtonIsSeenButNotReportedAsAnEvent) {
    hold_left(50, 60);
    ASSERT_TRUE(next_event());
    EXPECT_EQ(in.key, ev_left_press) << "the press comes first";
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.key, ev_left_held);
    // For the same held button the raw poll returns true where pressed() returned false; the code
    // in in.key is the same.
    EXPECT_TRUE(mouse_action());
    EXPECT_EQ(in.key, ev_left_held);
    EXPECT_EQ(in.mx, 50);
    EXPECT_EQ(in.my, 60);
}

TEST_F(InputPoll, aClickBetweenTwoPollsIsOnlyARelease) {
    host.click(30, 40);
    pc::delay_ms(20);  // busy for more than the mouse's report period
    EXPECT_TRUE(pressed());
    EXPECT_EQ(in.key, ev_left_release);
    EXPECT_FALSE(pressed());
    // The unseen press leaves no trace for the double click.
    hold_left(30, 40);
    ASSERT_TRUE(next_event());
    EXPECT_EQ(in.key, ev_left_press);
}

TEST_F(InputPoll, twoPressesWithinSevenTicksAreADoubleClick) {
    struct Case {
        int64_t gap_ms;
        int16_t code;
    };
    // A tick lasts about 55 ms, so seven are about 385 ms: 300 ms is still inside, 500 ms is about
    // nine ticks and gives a plain press. The fresh Input keeps one case's last press from pairing
    // with the next case's first.
    for (Case c : {Case{100, 13}, Case{300, 13}, Case{500, 0}}) {
        in = Input{};
        host.click(10, 10);
        host.click(10, 10, 0, c.gap_ms * 1000);
        ASSERT_TRUE(next_event());
        ASSERT_EQ(in.key, 0);
        ASSERT_TRUE(next_event());
        ASSERT_EQ(in.key, -2);
        ASSERT_TRUE(next_event());
        EXPECT_EQ(in.key, c.code) << c.gap_ms << " ms";
        // Takes the second click's release, which would otherwise be the next case's first event.
        ASSERT_TRUE(next_event());
    }
}

TEST_F(InputPoll, theRawPollReportsTheDoubleClickAsMinusFour) {
    host.click(10, 10);
    host.click(10, 10, 0, 100'000);
    // A true return with another code must not end the wait; it has to be the first press.
    while (!mouse_action() || in.key != 0) {}
    in.key = ev_none;
    while (in.key != -2) mouse_action();
    in.key = ev_none;
    // Press and release are used up, so the next action is the second press. Through pressed() the
    // same press comes out as 13.
    while (!mouse_action()) {}
    EXPECT_EQ(in.key, ev_left_double);
}

TEST_F(InputPoll, aRightPressIsEsc) {
    host.click(10, 10, 1);
    ASSERT_TRUE(next_event());
    EXPECT_EQ(in.key, k_esc);
    // The release is an event of its own, so a caller that acts on the Esc still has it to come.
    ASSERT_TRUE(next_event());
    EXPECT_EQ(in.key, ev_right_release);
}

TEST_F(InputPoll, aKeyBeatsTheMouseInOnePoll) {
    host.after(0, [] {
        pc::mouse_move(5, 5);
        pc::mouse_button(1, true);
        pc::mouse_button(0, true);
    });
    host.key(keys::ch('a'));
    // Lets the key and both buttons fall due before the single poll that has to choose between
    // them.
    pc::delay_ms(5);
    ASSERT_TRUE(pressed());
    EXPECT_EQ(in.key, 'a');
}

TEST_F(InputPoll, aRightEventBeatsALeftOneAndAReleaseBeatsAPress) {
    host.after(0, [] { pc::mouse_button(0, true); });
    host.after(1000, [] { pc::mouse_button(1, true); });
    pc::delay_ms(5);
    ASSERT_TRUE(pressed());
    EXPECT_EQ(in.key, k_esc);
    // The right button is still down from the first half, so this release and the new press are
    // both waiting at the next poll.
    host.after(0, [] { pc::mouse_button(1, false); });
    host.after(1000, [] { pc::mouse_button(1, true); });
    pc::delay_ms(25);  // both due, one report period apart
    ASSERT_TRUE(pressed());
    EXPECT_EQ(in.key, ev_right_release);
}

TEST_F(InputPoll, extendedKeysGiveMinusTheirScanCodeAndAReleaseGivesMinusTen) {
    host.after(0, [] { pc::key_press(0x4B, keys::left); });
    host.after(50'000, [] { pc::key_release(0x4B); });
    ASSERT_TRUE(next_event());
    EXPECT_EQ(in.key, k_left);
    // Goes past the release at 50 ms. It sets in.key although pressed() returns false, unlike a
    // mouse release.
    pc::delay_ms(60);
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.key, ev_key_release);
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.key, ev_none) << "a release is reported once";
}

TEST_F(InputPoll, mouseCoordinatesAreTakenInsideTheCurrentViewport) {
    savewindow(100, 50, 200, 100, true);
    host.click(130, 70);
    ASSERT_TRUE(next_event());
    // 130 - 100 = 30 and 70 - 50 = 20, while the clicked position stays in screen coordinates.
    EXPECT_EQ(in.mousex, 30);
    EXPECT_EQ(in.mousey, 20);
    EXPECT_EQ(in.mouse_clicked_x, 130);
    EXPECT_EQ(in.mouse_clicked_y, 70);
}

TEST_F(InputPoll, ctrlSBlanksEvenWithTheIdleBlankerOffAndSwallowsTheWakingKey) {
    cfg.sleepenable = false;
    auto screen = pc::machine().gfx.screen;
    auto palette = pc::getpalette();
    Seen seen;
    host.key(keys::ctrl_s, 1000);
    look_during_night(seen, 3'000'000);
    host.key(keys::ch('x'), 4'000'000);
    pc::delay_ms(2);
    // This one call lasts until the key at 4 s: the blanker runs inside it, and the look at 3 s
    // falls in between.
    EXPECT_FALSE(pressed());
    EXPECT_EQ(seen.palette, blanked());
    EXPECT_GT(seen.dots, 100) << "the trail";
    EXPECT_LE(seen.dots, 141) << "the trail";
    EXPECT_FALSE(pc::keypressed());
    EXPECT_EQ(in.key, k_ctrl_s) << "the hot key's code, not the waking key";
    EXPECT_EQ(pc::machine().gfx.screen, screen);
    EXPECT_EQ(pc::getpalette(), palette);
    EXPECT_TRUE(cfg.recur);
}

TEST_F(InputPoll, theBlankerStartsAfter3281IdleTicks) {
    auto screen = pc::machine().gfx.screen;
    auto palette = pc::getpalette();
    EXPECT_FALSE(pressed());
    ASSERT_NE(in.idletime, 0);
    Seen seen;
    // 3281 ticks are about 180 s, so 181 s is just enough. No poll happens meanwhile, and the
    // mouse move comes a second before the look, which must still find the screen blanked.
    pc::delay_ms(181'000);
    host.after(1'000'000, [] { pc::mouse_move(300, 300); });
    look_during_night(seen, 2'000'000);
    host.key(keys::ch('x'), 3'000'000);
    EXPECT_FALSE(pressed()) << "the waking key is the blanker's";
    EXPECT_FALSE(pc::keypressed());
    EXPECT_EQ(in.key, ev_none);
    EXPECT_EQ(seen.palette, blanked()) << "a mouse move does not wake it";
    EXPECT_GT(seen.dots, 0);
    EXPECT_EQ(pc::machine().gfx.screen, screen);
    EXPECT_EQ(pc::getpalette(), palette);
}

// A wait for input alone sleeps until it comes, not a wake-up a tick; the
// blanker still comes at its time.
TEST_F(InputPoll, aWaitForInputSleepsUntilItComesAndTheBlankerKeepsItsTime) {
    EXPECT_FALSE(pressed());  // the idle time is taken
    host.key(keys::ch('x'), 4'000'000);
    const int before = host.sleeps();
    const int64_t start = host.time_us();
    wait_event();
    EXPECT_EQ(in.key, 'x');
    EXPECT_LT(host.time_us() - start - 4'000'000, 1'000) << "seen when it came";
    EXPECT_LT(host.sleeps() - before, 6) << "not one a tick (73)";

    EXPECT_FALSE(pressed());
    in.idletime = ticks() - 3281 + 36;  // the blanker is due in 2 s
    Seen seen;
    // 36 ticks are about 1.98 s, so the looks at 1.9 s and 2.1 s fall on either side of the start.
    look_during_night(seen, 1'900'000);
    Seen blanking;
    look_during_night(blanking, 2'100'000);
    host.key(keys::ch('y'), 3'000'000);  // the blanker's, which ends it
    host.key(keys::ch('z'), 3'500'000);
    wait_event();
    EXPECT_EQ(in.key, 'z');
    EXPECT_NE(seen.palette, blanked());
    EXPECT_EQ(blanking.palette, blanked());
}

TEST_F(InputPoll, theBlankerWaitsForTheWholeIdlePeriod) {
    // Eleven ticks, about 0.6 s, short of the 3281.
    in.idletime = ticks() - 3270;
    int32_t began = in.idletime;
    host.key(keys::esc, 5'000'000);  // would wake a blanker that started too early
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.idletime, began);
}

TEST_F(InputPoll, noIdleBlankingWithTheBlankerOff) {
    cfg.sleepenable = false;
    // Well over 3281 ticks, so the setting alone holds the blanker back.
    in.idletime = ticks() - 5000;
    int32_t began = in.idletime;
    host.key(keys::esc, 5'000'000);
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.idletime, began);
}

TEST_F(InputPoll, aHotKeyInsideAHotKeyActionIsOnlyReturned) {
    // The action is a lambda without captures, so it reports through statics, which are reset
    // before use.
    static int runs;
    static int16_t seen_inside;
    runs = 0;
    seen_inside = 0;
    add_hotkey(20, [] {
        ++runs;
        // The second Ctrl+T arrives in this inner poll. Running the action again there would leave
        // it waiting for a third.
        while (!pressed()) {}
        seen_inside = in.key;
    });
    host.keys({ctrl_t, ctrl_t});
    ASSERT_TRUE(next_event());
    add_hotkey(20, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen_inside, 20);
    EXPECT_EQ(in.key, 20) << "the caller sees the hot key as well";
    EXPECT_TRUE(cfg.recur);
}

TEST_F(InputPoll, ctrlSInsideAHotKeyActionDoesNotBlank) {
    static int16_t seen_inside;
    add_hotkey(20, [] {
        while (!pressed()) {}
        seen_inside = in.key;
    });
    host.keys({ctrl_t, keys::ctrl_s});
    host.key(keys::ch('x'), 3'000'000);  // would wake a blanker
    ASSERT_TRUE(next_event());
    add_hotkey(20, nullptr);
    EXPECT_EQ(seen_inside, 19);
    // The letter comes 3 s after it was queued, beyond the default wait of 2 s.
    ASSERT_TRUE(next_event(5));
    EXPECT_EQ(in.key, 'x') << "no blanker took it";
}

TEST_F(InputPoll, ctrlQEndsTheProgram) {
    cfg.faststartc = true;
    host.key(keys::ctrl_q);
    // A catch rather than EXPECT_THROW, because the exit code is checked as well.
    try {
        next_event();
        FAIL() << "Ctrl+Q returned";
    } catch (const hosts::Halted& h) {
        EXPECT_EQ(h.code, 0);
    }
}

TEST_F(InputPoll, closingTheWindowRunsTheCloseActionEvenInsideAHotKey) {
    static int closes;
    closes = 0;
    set_close_action([] { ++closes; });
    // Puts the poll in the state it has inside a hot key's action, without running one.
    cfg.recur = false;
    host.after(0, [] { pc::request_close(); });
    pc::delay_ms(1);
    pressed();
    set_close_action(nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(InputPoll, closingTheWindowEndsTheProgramByDefault) {
    cfg.faststartc = true;
    host.after(0, [] { pc::request_close(); });
    pc::delay_ms(1);
    EXPECT_THROW(pressed(), hosts::Halted);
}

TEST_F(InputPoll, doubleClickAcrossMidnight) {
    host.set_time(2026, 3, 5, 23, 59, 59.9);
    host.click(10, 10);
    ASSERT_TRUE(next_event());
    ASSERT_EQ(in.key, 0);
    ASSERT_GT(in.mt, 1'500'000);
    // 500 ms would be too long for a double click on any other day time, but the tick count has
    // restarted, so the difference is negative and below the limit.
    host.click(10, 10, 0, 500'000);  // after midnight, ticks near 0
    // Uses up the first click's release and stops at a poll with nothing left, before the second
    // press is due.
    while (pressed() || in.key == ev_left_held || in.key == ev_left_release) {}
    ASSERT_TRUE(next_event());
    EXPECT_LT(ticks(), 100);
    EXPECT_EQ(in.key, k_enter) << "the negative difference counts as a double click";
}

TEST_F(InputPoll, noBlankingAcrossMidnightUntilTheNextEvent) {
    host.set_time(2026, 3, 5, 23, 59, 0);
    EXPECT_FALSE(pressed());
    int32_t began = in.idletime;
    // More than the idle period, but it crosses midnight after 60 s, so the ticks are now smaller
    // than in.idletime.
    pc::delay_ms(200'000);
    host.key(keys::esc, 5'000'000);
    EXPECT_FALSE(pressed());
    EXPECT_EQ(in.idletime, began) << "no blanker ran";
}

TEST_F(InputPoll, areaIsHalfOpen) {
    struct Case {
        uint16_t x, y;
        bool inside;
    };
    // Width 5 from 10 covers 10 to 14; 15 is the first position outside.
    for (Case c : {Case{10, 10, true}, Case{14, 14, true}, Case{14, 10, true}, Case{15, 10, false}, Case{10, 15, false},
                   Case{9, 12, false}, Case{12, 9, false}}) {
        in.mouse_clicked_x = c.x;
        in.mouse_clicked_y = c.y;
        EXPECT_EQ(area(10, 10, 5, 5), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(InputPoll, areawAddsTheCurrentWindowsCorner) {
    savewindow(100, 50, 200, 100, true);
    in.mouse_clicked_x = 110;
    in.mouse_clicked_y = 60;
    // With the corner at (100, 50) this covers x 110 to 114, and the next call x 105 to 109, which
    // just misses 110.
    EXPECT_TRUE(areaw(10, 10, 5, 5));
    EXPECT_FALSE(areaw(5, 5, 5, 5));
}

TEST_F(InputPoll, showtimeRightAfterStarttime) {
    int32_t t = 0;
    starttime(t);
    double s = showtime(t);
    // A tick may turn between the two calls, so one tick is allowed.
    EXPECT_TRUE(s == 0 || s == 1 / 18.23) << s;
    pc::delay_ms(1000);
    // showtime divides ticks by 18.23, hence the conversion from the clock's own rate; 0.06 s
    // allows for one tick of about 0.055 s.
    EXPECT_NEAR(showtime(t), 1.0 * pc::ticks_per_second / 18.23, 0.06);
}

TEST_F(InputPoll, beepPlaysThreeTones) {
    pc::machine().snd.log.clear();
    beep();
    std::vector<std::pair<int, int>> tones;
    for (const auto& e : pc::machine().snd.log)
        if (e.kind == pc::SoundEvent::tone) tones.emplace_back(e.hz, e.ms);
    EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{1000, 70}, {600, 70}, {1500, 70}}));
}

}  // namespace
