#include "platform/machine.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace platform {

namespace {
Machine the_machine;

constexpr int64_t present_interval_us = 1'000'000 / 60;
// A busy wait shows itself as polls that find nothing; after this many in a
// row the machine stops spinning and sleeps until something can change.
// Each poll asks the window system for events, so a few are enough.
constexpr int polls_before_sleep = 4;
}  // namespace

std::array<Rgb, 256> power_on_dac() {
    std::array<Rgb, 256> dac{};
    for (int v = 0; v < 64; ++v) {
        auto level = [v](int bright, int dim) {
            return static_cast<uint8_t>(((v >> bright) & 1) * 42 + ((v >> dim) & 1) * 21);
        };
        dac[v] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return dac;
}

Box Box::joined(const Box& b) const {
    if (empty()) return b;
    if (b.empty()) return *this;
    return {std::min(x1, b.x1), std::min(y1, b.y1), std::max(x2, b.x2), std::max(y2, b.y2)};
}

namespace {
// Sending a few pixels more costs less than one more rectangle to send.
constexpr int64_t part_slack = 32 * 32;
}

void Damage::add(int left, int top, int right, int bottom) {
    const Box b{left, top, right, bottom};
    if (b.empty()) return;
    const Box around = Box{x1, y1, x2, y2}.joined(b);
    x1 = around.x1, y1 = around.y1, x2 = around.x2, y2 = around.y2;
    // Into the part it grows least; a part of its own when every join
    // grows by more than the slack and a part is free.
    int best = -1;
    int64_t best_growth = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        const int64_t growth = parts[i].joined(b).area() - parts[i].area();
        if (growth < best_growth) best = i, best_growth = growth;
    }
    if (best < 0 || (best_growth > b.area() + part_slack && count < max_parts)) {
        parts[count++] = b;
        return;
    }
    parts[best] = parts[best].joined(b);
}

void Damage::clip(int right, int bottom) {
    auto cut = [right, bottom](int& a1, int& b1, int& a2, int& b2) {
        a1 = std::max(a1, 0), b1 = std::max(b1, 0), a2 = std::min(a2, right), b2 = std::min(b2, bottom);
    };
    cut(x1, y1, x2, y2);
    for (int i = 0; i < count; ++i) cut(parts[i].x1, parts[i].y1, parts[i].x2, parts[i].y2);
}

Machine& machine() { return the_machine; }

void reset(Host& host) {
    ignore_file_size_signal();
    the_machine = Machine{};
    the_machine.host = &host;
}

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

// When the changed screen is due to be shown (INT64_MAX: nothing to show).
int64_t present_due() {
    const Machine& m = the_machine;
    if (!(m.screen_dirty || m.pointer_dirty) || !m.frame_shown) return INT64_MAX;
    return m.last_present_us + present_interval_us;
}

// The earliest moment at which a sleeping poll loop could see a change
// without new input: the next clock tick, a key repeat, a due present.
int64_t next_deadline(int64_t now) {
    Machine& m = the_machine;
    int64_t when = std::min(next_tick_us(now), present_due());
    if (m.kbd.held_scan >= 0 && m.kbd.held_word >= 0) when = std::min(when, m.kbd.next_repeat_us);
    when = std::min(when, next_mouse_transition_us(now));
    return std::max(when, now);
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
    return news;
}

}  // namespace

void poll_point(bool found) {
    Machine& m = the_machine;
    check_signals();
    int64_t now = m.host->now_us();
    present_if_due(now);
    if (input_arrived(now) || found) {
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
    // The program drew what it wanted to show before it waits: a frame
    // that falls due within the wait is shown at its start, and the wait
    // sleeps through (the blanker's trail: one wake-up a frame).
    if (present_due() <= when_us) present_now();
    for (;;) {
        check_signals();
        int64_t now = m.host->now_us();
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
    }
    m.empty_polls = 0;
}

}  // namespace platform
