// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC under the toolkit: clock, keyboard buffer and repeat,
// mouse driver counts, and the start of the program's main body.
#include <gtest/gtest.h>

#include "game/entry.h"
#include "game/experts.h"
#include "game/game.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/poll.h"
#include "pc/sound.h"
#include "tests/support/rig.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace pc;
using namespace hosts;
using test::Rig;

TEST_F(Rig, ticksCountFromMidnightAndStartAgain) {
    host.set_time(2026, 3, 5, 0, 0, 1);
    EXPECT_EQ(bios_ticks(), 18);
    host.set_time(2026, 3, 5, 23, 59, 59.99);
    int32_t before = bios_ticks();
    EXPECT_EQ(before, 1573042);  // 86399.99 s at 1193182 / 65536 per second
    delay_ms(50);
    EXPECT_EQ(bios_ticks(), 0);
    EXPECT_EQ(get_date().day, 6);
}

TEST_F(Rig, aPollLoopSleepsToTheNextTickInsteadOfSpinning) {
    int32_t t = bios_ticks();
    int reads = 0;
    while (bios_ticks() == t) ++reads;
    EXPECT_LT(reads, 100) << "the wait ends at the tick, not after thousands of polls";
}

// Polls of one wait for the next tick while input the wait does not read
// stays in the machine; a spinning wait would read the clock thousands of
// times a tick (each read moves virtual time by 20 us).
int reads_of_one_tick_wait() {
    int32_t t = bios_ticks();
    int reads = 0;
    while (bios_ticks() == t) ++reads;
    return reads;
}

TEST_F(Rig, aWaitForTheTickSleepsWhileInputItDoesNotReadWaits) {
    host.key(keys::left);
    bios_ticks();  // the key arrives
    EXPECT_LT(reads_of_one_tick_wait(), 100) << "a key in the buffer";
    EXPECT_EQ(machine().kbd.buffer.size(), 1u) << "and it still waits for its reader";

    key_press(0x48, 0x4800);  // held: the machine's repeats keep arriving
    for (int tick = 0; tick < 40; ++tick) EXPECT_LT(reads_of_one_tick_wait(), 100) << "a held key, tick " << tick;
    key_release(0x48);

    host.click(100, 100);
    EXPECT_LT(reads_of_one_tick_wait(), 100) << "a click in the mouse driver";
}

TEST_F(Rig, aSleepingWaitWakesAtOnceForNewInputWhileOlderInputWaitsUnread) {
    host.key(keys::left);
    reads_of_one_tick_wait();  // asleep with the Left key unread
    const int64_t typed = host.time_us() + 7'000;
    host.after(7'000, [] { key_press(0x1E, 0x1E61); });
    while (machine().kbd.buffer.size() < 2) bios_ticks();
    EXPECT_LT(host.time_us() - typed, 1'000) << "the key is seen when it arrives, not at the next tick";
}

// A loop that says which tick it waits for sleeps through the ticks before
// it; the earliest it names holds, and new input ends it.
TEST_F(Rig, aLoopThatNamesItsTickSleepsThroughTheTicksBetween) {
    const int32_t start = bios_ticks();
    int before = host.sleeps();
    wake_for_tick(start + 30);
    wake_for_tick(start + 10);
    while (bios_ticks() < start + 10) {}
    EXPECT_LE(host.sleeps() - before, 2) << "not a wake-up a tick";
    EXPECT_EQ(bios_ticks(), start + 10) << "the earlier tick holds";

    wake_for_tick(start + 40);
    const int64_t typed = host.time_us() + 100'000;
    host.after(100'000, [] { key_press(0x1E, 0x1E61); });
    while (!keypressed() && bios_ticks() < start + 40) {}
    EXPECT_LT(host.time_us() - typed, 1'000) << "the key is seen when it arrives";
    const int32_t t = bios_ticks();
    while (bios_ticks() == t) {}
    EXPECT_EQ(bios_ticks(), t + 1) << "after the key every tick counts again";
}

TEST_F(Rig, aWaitShowsTheFrameDueWithinItAtItsStartAndSleepsThrough) {
    start_toolkit();
    present_now();
    putpixel(10, 10, 4);  // drawn before the wait, not yet due
    const int before = host.presents();
    const int64_t start = host.time_us();
    wait_until(start + 30'000);
    EXPECT_EQ(host.presents(), before + 1);
    EXPECT_LT(machine().last_present_us - start, 1'000) << "shown as the wait begins";
    EXPECT_GE(host.time_us(), start + 30'000);
}

// A poll loop that waits for the next tick with a changed screen: a host on
// the real clock has the frame shown as the sleep begins and sleeps on to
// the tick; one that counts its looks, and the pointer alone, keep the
// frame's own time and a wake-up for it.
TEST_F(Rig, aPollLoopShowsTheFrameDueWithinItsSleepAsItBeginsWhereTheHostAsks) {
    struct Case {
        const char* what;
        bool host_asks, pointer_only, early;
    };
    const Case cases[] = {
        {"a drawing, the host asks", true, false, true},
        {"a drawing, the host counts its looks", false, false, false},
        {"the pointer alone, the host asks", true, true, false},
    };
    start_toolkit();
    if (machine().mouse.counter < 0) mouse_show();
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.frames_before_sleep = c.host_asks;
        const int32_t t0 = bios_ticks();
        while (bios_ticks() == t0) {}
        putpixel(x, 10, 4);  // at a tick's start: the next is 55 ms away, the frame due in 17
        present_now();
        const int64_t shown = machine().last_present_us;
        if (c.pointer_only) mouse_move(300 + x, 200);
        else putpixel(++x, 10, 4);
        const int presents = host.presents(), sleeps = host.sleeps();
        const int32_t t = bios_ticks();
        while (bios_ticks() == t) {}
        EXPECT_EQ(host.presents(), presents + 1);
        EXPECT_EQ(machine().last_present_us - shown < 16'000, c.early) << "shown as the sleep began";
        EXPECT_EQ(host.sleeps() - sleeps, c.early ? 1 : 2) << "a sleep to the tick, and one to the frame";
        EXPECT_EQ(bios_ticks(), t + 1) << "the tick comes at its time";
        ++x;
    }
}

TEST(Damage, changesFarApartStayApartAndNearOnesJoin) {
    Damage d;
    d.add(10, 10, 10, 10);      // the blanker's new dot
    d.add(500, 400, 500, 400);  // and the old one, far away
    d.add(12, 11, 19, 18);      // a cell beside the first
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.parts[0].x1, 10);
    EXPECT_EQ(d.parts[0].x2, 19);
    EXPECT_EQ(d.parts[1].area(), 1);
    EXPECT_EQ(d.x1, 10);
    EXPECT_EQ(d.y2, 400) << "the box around it all";
}

TEST(Damage, moreChangesThanPartsJoinWhereTheyGrowLeast) {
    Damage d;
    for (int i = 0; i < 6; ++i) d.add(i * 100, i * 70, i * 100 + 3, i * 70 + 3);
    EXPECT_EQ(d.count, Damage::max_parts);
    int64_t covered = 0;
    for (int i = 0; i < d.count; ++i) covered += d.parts[i].area();
    EXPECT_LT(covered, int64_t{640} * 480 / 4) << "nowhere near the box around it all";
    for (int i = 0; i < 6; ++i) {
        bool inside = false;
        for (int p = 0; p < d.count; ++p)
            inside |= d.parts[p].x1 <= i * 100 && i * 100 + 3 <= d.parts[p].x2 && d.parts[p].y1 <= i * 70 &&
                      i * 70 + 3 <= d.parts[p].y2;
        EXPECT_TRUE(inside) << "change " << i << " is covered";
    }
}

TEST_F(Rig, aHeldKeyRepeatsAtTheTypematicRateNotTheHosts) {
    set_typematic(0, 3);  // 250 ms, 21.8 per second
    host.after(0, [] { key_press(0x1E, 0x1E61); });
    host.after(1'000'000, [] { key_release(0x1E); });
    wait_until(host.time_us() + 1'500'000);
    // The press, then repeats from 250 ms every 45.9 ms until the release at 1 s.
    auto& buf = machine().kbd.buffer;
    EXPECT_EQ(buf.size(), 15u) << "the buffer holds 15";
    for (uint16_t w : buf) EXPECT_EQ(w, 0x1E61);
    buf.clear();
    EXPECT_EQ(lastscan(), 0x1E + 0x80);

    set_typematic(1, 0x0B);
    host.after(0, [] { key_press(0x48, 0x4800); });
    host.after(700'000, [] { key_release(0x48); });
    wait_until(host.time_us() + 800'000);
    EXPECT_EQ(buf.size(), 1u + 3u) << "500 ms, then 91.7 ms: 500, 592, 683";
}

TEST_F(Rig, readkeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
    key_press(0x3B, 0x3B00);
    key_text(0x84);  // a character typed after a press carries its scan code
    EXPECT_TRUE(keypressed());
    EXPECT_EQ(readkey(), 0);
    EXPECT_EQ(readkey(), 59);
    EXPECT_EQ(readkey(), 0x84);
    EXPECT_FALSE(keypressed());
}

TEST_F(Rig, mouseCountsAreClearedByReading) {
    EXPECT_EQ(mouse_reset(), 0xFFFF);
    EXPECT_EQ(machine().mouse.counter, -1);
    mouse_show();
    mouse_show();
    EXPECT_EQ(machine().mouse.counter, 0) << "never above 0";
    mouse_move(700, 100);
    mouse_button(0, true);
    mouse_button(0, false);
    mouse_move(20, 30);
    mouse_button(0, true);
    delay_ms(30);  // the driver shows them one report period apart
    auto p = mouse_presses(0);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(mouse_presses(0).count, 0);
    auto r = mouse_releases(0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.x, 639) << "positions stay on the screen";
    EXPECT_EQ(mouse_status().buttons, 1);
}

TEST_F(Rig, soundsTakeTheirTimeAndAreRecorded) {
    ASSERT_TRUE(sound_card_present());
    int64_t t0 = host.time_us();
    for (int i = 0; i < 11025; ++i) dsp_write(static_cast<uint8_t>(i));
    sound_flush();
    // Over for the program once the rest is within the lead the queue keeps
    // (one and a half of the device's buffers), the device's own buffer
    // still playing: never later than the sound's end and a buffer.
    const int64_t buffer_us = int64_t{host.buffer} * 1'000'000 / host.rate;
    EXPECT_GE(host.time_us() - t0, 1'000'000 - 5 * buffer_us / 2);
    EXPECT_LE(host.time_us() - t0, 1'000'000 + buffer_us);
    std::vector<uint32_t> flips(200, 500'000);  // 1000 Hz for 0.1 s
    speaker_flips(flips);
    tone_on(600);
    delay_ms(70);
    tone_off();
    auto& log = machine().snd.log;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bytes.size(), 11025u);
    EXPECT_EQ(log[1].flips_ns.size(), 200u);
    EXPECT_EQ(log[2].hz, 600);
    EXPECT_EQ(log[2].ms, 70);
}

TEST_F(Rig, theEntryErasesTheErrorFileStartsAPausedGameAndEndsOnF5) {
    // Other tests may have left the game elsewhere; the program starts fresh.
    game::st = game::State{};
    game::mainloop = game::MainLoop{};
    game::experts = game::Experts{};
    game::sounds = game::Sound{};
    toolkit::in = toolkit::Input{};
    start_toolkit();
    ASSERT_TRUE(exists(toolkit::error_file));
    bool paused_at_start = false;
    host.after(1'000'000, [&] { paused_at_start = !game::st.play && toolkit::wins.nwin == 6; });
    host.key(keys::f5, 1'100'000);
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        game::entry();
    } catch (const Halted& h) {
        code = h.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Have a nice day !\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(exists(toolkit::error_file));
    EXPECT_TRUE(paused_at_start) << "the game starts paused, with the help panel";
}

}  // namespace
