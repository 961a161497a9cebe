// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/mouse.h"

#include <algorithm>

#include "pc/input.h"
#include "pc/machine.h"
#include "pc/replay.h"

namespace pc {

namespace {

int64_t due_us(const Mouse& mo, const MouseTransition& t) {
    return std::max(t.at_us, mo.shown_us[t.button] + mouse_report_us);
}

void make_visible(Mouse& mo, const MouseTransition& t) {
    auto bit = static_cast<uint8_t>(1 << t.button);
    auto& c = mo.count[t.button];
    if (t.down) {
        mo.buttons |= bit;
        ++c.presses;
        c.press_x = t.x;
        c.press_y = t.y;
    } else {
        mo.buttons &= static_cast<uint8_t>(~bit);
        ++c.releases;
        c.release_x = t.x;
        c.release_y = t.y;
    }
}

// The due time of each button's oldest waiting transition.
template <class Fn>
void each_first_due(Fn fn) {
    const Mouse& mo = machine().mouse;
    std::array<bool, mouse_buttons> seen{};
    for (const MouseTransition& t : mo.queue) {
        if (seen[t.button]) continue;
        seen[t.button] = true;
        fn(due_us(mo, t));
    }
}

void apply_due() { apply_mouse_transitions(at_once::now_us()); }

}  // namespace

// Each button's transitions become visible in order, one report period
// apart; a due time is counted from the previous due time, so a program that
// polls late finds a whole click waiting at once, as on the PC.
void apply_mouse_transitions(int64_t now_us) {
    Mouse& mo = machine().mouse;
    std::array<bool, mouse_buttons> waiting{};
    for (auto it = mo.queue.begin(); it != mo.queue.end();) {
        if (waiting[it->button]) {
            ++it;
            continue;
        }
        int64_t due = due_us(mo, *it);
        if (due > now_us) {
            waiting[it->button] = true;
            ++it;
            continue;
        }
        make_visible(mo, *it);
        mo.shown_us[it->button] = due;
        it = mo.queue.erase(it);
    }
}

int64_t next_mouse_transition_us(int64_t now_us) {
    int64_t next = INT64_MAX;
    each_first_due([&](int64_t due) {
        if (due > now_us) next = std::min(next, due);
    });
    return next;
}

bool mouse_transition_waiting(int64_t now_us) {
    bool waiting = false;
    each_first_due([&](int64_t due) { waiting |= due <= now_us && due > now_us - mouse_report_us; });
    return waiting;
}

uint16_t mouse_reset() {
    Machine& m = machine();
    m.mouse.installed = m.host->has_mouse();
    if (!m.mouse.installed) return 0;
    m.mouse.counter = -1;
    m.mouse.count = {};
    m.mouse.queue.clear();
    m.pointer_dirty = true;
    return 0xFFFF;
}

void mouse_show() {
    Mouse& mo = machine().mouse;
    if (mo.counter < 0) ++mo.counter;
    machine().pointer_dirty = true;
}

void mouse_hide() {
    Mouse& mo = machine().mouse;
    --mo.counter;
    machine().pointer_dirty = true;
}

MouseState mouse_status() {
    apply_due();
    Mouse& mo = machine().mouse;
    return {mo.x, mo.y, mo.buttons};
}

namespace {
// A poll that read a press or a release found something: the rest of it
// (the keyboard check) must not sleep as after a poll that found nothing.
void found_button_event(uint16_t count) {
    if (count > 0) machine().empty_polls = 0;
}
}  // namespace

ButtonReport mouse_presses(int button) {
    apply_due();
    auto& c = machine().mouse.count[button];
    ButtonReport r{c.presses, c.press_x, c.press_y};
    c.presses = 0;
    found_button_event(r.count);
    return r;
}

ButtonReport mouse_releases(int button) {
    apply_due();
    auto& c = machine().mouse.count[button];
    ButtonReport r{c.releases, c.release_x, c.release_y};
    c.releases = 0;
    found_button_event(r.count);
    return r;
}

void mouse_move(int x, int y) { host_input({HostInput::move, x, y}); }

void mouse_button(int button, bool down, int64_t at_us) { host_input({HostInput::button, button, down, at_us}); }

void mouse_button(int button, bool down) { mouse_button(button, down, at_once::event_time_us()); }

void request_close() { host_input({HostInput::close}); }

void take_mouse_move(int x, int y) {
    Machine& m = machine();
    m.mouse.x = std::clamp(x, 0, screen_width - 1);
    m.mouse.y = std::clamp(y, 0, screen_height - 1);
    if (m.mouse.counter >= 0) m.pointer_dirty = true;
}

void take_mouse_button(int button, bool down, int64_t at_us) {
    Mouse& mo = machine().mouse;
    if (button < 0 || button >= mouse_buttons) return;  // a button the PC mouse does not have
    mo.queue.push_back({button, down, mo.x, mo.y, at_us});
    ++machine().input_arrivals;
}

void invalidate_screen() {
    machine().screen_dirty = true;
    machine().damage.all();
}

}  // namespace pc
