#include "platform/poll.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/signals.h"

namespace platform {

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
        m.host->present();
        m.frame_shown = true;
    }
    m.screen_dirty = m.pointer_dirty = false;
    m.damage.clear();
    m.last_present_us = m.host->now_us();
}

namespace {

void present_if_due(int64_t now) {
    Machine& m = the_machine;
    if (!m.frame_shown) return;  // see first_frame_at_pause
    if ((m.screen_dirty || m.pointer_dirty) && now - m.last_present_us >= present_interval_us)
        present_now();
}

// The program pauses for the first time: its start screen is complete.
void first_frame_at_pause() {
    if (!the_machine.frame_shown) present_now();
}

// The earliest moment at which a sleeping poll loop could see a change
// without new input: the next clock tick, a key repeat, a due present.
int64_t next_deadline(int64_t now) {
    Machine& m = the_machine;
    int64_t when = next_tick_us(now);
    if (m.kbd.held_scan >= 0 && m.kbd.held_word >= 0) when = std::min(when, m.kbd.next_repeat_us);
    if ((m.screen_dirty || m.pointer_dirty) && m.frame_shown)
        when = std::min(when, m.last_present_us + present_interval_us);
    when = std::min(when, next_mouse_transition_us(now));
    return std::max(when, now);
}

// Input the program has not read yet: a poll loop about to sleep would
// otherwise leave it waiting for the next tick. A mouse transition counts
// while it waits in the driver's queue; once visible, the program reads what
// it wants of it (the middle button's counts, for one, never).
bool input_waiting(int64_t now) {
    const Machine& m = the_machine;
    if (!m.kbd.buffer.empty() || m.kbd.pending_scan >= 0) return true;
    return mouse_transition_waiting(now);
}

}  // namespace

void poll_point(bool found) {
    Machine& m = the_machine;
    check_signals();
    int64_t now = m.host->now_us();
    present_if_due(now);
    if (found || input_waiting(now)) {
        m.empty_polls = 0;
        m.host->pump(0);
        repeat_keys(m.host->now_us());
        return;
    }
    if (++m.empty_polls < polls_before_sleep) {
        m.host->pump(0);
    } else {
        m.empty_polls = 0;
        first_frame_at_pause();
        m.host->pump(next_deadline(now) - now);
    }
    repeat_keys(m.host->now_us());
}

void wait_until(int64_t when_us) {
    Machine& m = the_machine;
    for (;;) {
        check_signals();
        int64_t now = m.host->now_us();
        present_if_due(now);
        repeat_keys(now);
        if (now >= when_us) break;
        first_frame_at_pause();
        m.host->pump(std::min(when_us, next_deadline(now)) - now);
    }
    m.empty_polls = 0;
}

}  // namespace platform
