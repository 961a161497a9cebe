// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/poll.h"

#include <algorithm>

#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/signals.h"

namespace pc {

namespace {
// The machine whose devices the loop drives.
Machine& the_machine = machine();

constexpr int64_t present_interval_us = 1'000'000 / 60;
// A busy wait shows itself as polls that find nothing; after this many in a
// row the machine stops spinning and sleeps until something can change.
// Each poll asks the window system for events, so a few are enough.
constexpr int polls_before_sleep = 4;
}  // namespace

void present_now() {
    Machine& m = the_machine;
    if (m.display_lost || (!m.screen_dirty && !m.pointer_dirty)) return;
    if (m.gfx.graphics_mode) {
        at_once::present();
        m.frame_shown = true;
    }
    m.screen_dirty = m.pointer_dirty = false;
    m.damage.clear();
    m.last_present_us = at_once::now_us();
}

namespace {

void present_if_due(int64_t now) {
    Machine& m = the_machine;
    if (!m.frame_shown) return;  // see first_frame_at_pause
    if ((m.screen_dirty || m.pointer_dirty) && now - m.last_present_us >= present_interval_us) present_now();
}

// The program pauses for the first time: its start screen is complete.
void first_frame_at_pause() {
    if (!the_machine.frame_shown) present_now();
}

// When the changed screen is due to be shown (INT64_MAX: nothing to show).
int64_t present_due() {
    const Machine& m = the_machine;
    if (!(m.screen_dirty || m.pointer_dirty) || !m.frame_shown) return INT64_MAX;
    return m.last_present_us + present_interval_us;
}

// The earliest moment at which a sleeping poll loop could see a change
// without new input: the next clock tick (or the tick it waits for), a key
// repeat, a mouse transition.
int64_t next_change(int64_t now) {
    Machine& m = the_machine;
    // The next tick, or the one the program said it looks at next.
    int64_t when = std::max(next_tick_us(now), m.tick_wake_us);
    if (m.kbd.held_scan >= 0 && m.kbd.held_word >= 0) when = std::min(when, m.kbd.next_repeat_us);
    return std::min(when, next_mouse_transition_us(now));
}

// How long a sleeping poll loop sleeps: until the next change, or a frame
// that falls due before it. The loop found nothing to do, so what it drew is
// what it shows until then: where the host asks for it, that frame is shown
// as the sleep begins, sooner than its time, and the sleep goes on to the
// change. The pointer alone keeps to 60 frames a second, as a moving mouse
// sends more events than that.
int64_t sleep_for(int64_t now) {
    Machine& m = the_machine;
    const int64_t change = next_change(now);
    if (m.screen_dirty && present_due() < change && m.host->frame_before_sleep()) {
        present_now();
        now = at_once::now_us();  // the sleep ends at the change, not the frame's time later
    }
    return std::max(std::min(change, present_due()), now) - now;
}

// Input the program could read now and could not at the previous poll: a
// key word stored, a mouse transition queued or come due. The loop that reads
// input finds it within a poll or two, before the machine would sleep; input
// a loop leaves waiting stops counting as news after that one poll, so a loop
// that waits for something else (the next tick) sleeps instead of spinning.
bool input_arrived(int64_t now) {
    Machine& m = the_machine;
    const bool due = mouse_transition_waiting(now);
    const bool news = m.input_arrivals != m.arrivals_seen || (due && !m.mouse_due_seen);
    m.arrivals_seen = m.input_arrivals;
    m.mouse_due_seen = due;
    if (news) m.tick_wake_us = 0;  // what the program does next may watch every tick
    return news;
}

}  // namespace

void present_when_due() { present_if_due(at_once::now_us()); }

void poll_point(bool found) {
    Machine& m = the_machine;
    check_signals();
    int64_t now = at_once::now_us();
    present_if_due(now);
    if (input_arrived(now) || found) {
        m.empty_polls = 0;
        m.host->pump(0);
        repeat_keys(at_once::now_us());
        return;
    }
    if (++m.empty_polls < polls_before_sleep) {
        m.host->pump(0);
    } else {
        m.empty_polls = 0;
        first_frame_at_pause();
        m.host->pump(sleep_for(now));
    }
    repeat_keys(at_once::now_us());
}

void wait_until(int64_t when_us) {
    const bool never = false;
    wait_until(when_us, never);
}

void wait_until(int64_t when_us, const bool& done) {
    Machine& m = the_machine;
    // The program drew what it wanted to show before it waits: a frame
    // that falls due within the wait is shown at its start, and the wait
    // sleeps through (the blanker's trail: one wake-up a frame).
    if (present_due() <= when_us) present_now();
    for (;;) {
        check_signals();
        int64_t now = at_once::now_us();
        present_if_due(now);
        repeat_keys(now);
        if (now >= when_us) break;
        first_frame_at_pause();
        // Nobody reads the clock or the mouse meanwhile: the wait wakes for
        // input, for a frame (the pointer moved) and for a held key's
        // repeats (stored before its release comes).
        int64_t wake = std::min(when_us, present_due());
        if (m.kbd.held_scan >= 0 && m.kbd.held_word >= 0) wake = std::min(wake, m.kbd.next_repeat_us);
        m.host->pump(std::max(wake, now) - now);
        if (done) break;
    }
    m.empty_polls = 0;
}

}  // namespace pc
