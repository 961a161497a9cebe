// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "pc/sound.h"
#include "toolkit/screen/ending.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/shutdown.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

constexpr int32_t double_click_ticks = 7;
constexpr int32_t idle_ticks = 3281;  // about three minutes

// The timer restarts at midnight; the wrapped difference is meant to be
// negative then, so it is taken modulo 2^32 without overflow.
int32_t since(int32_t now, int32_t then) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

void take_position(int x, int y) {
    in.mx = static_cast<uint16_t>(x);
    in.my = static_cast<uint16_t>(y);
}

bool poll_button(ButtonReport r, int16_t code) {
    if (r.count == 0) return false;
    in.key = code;
    take_position(r.x, r.y);
    return true;
}

void mark_double_click() {
    if (in.key != ev_left_press && in.key != ev_right_press) return;
    int32_t now = ticks();
    if (since(now, in.mt) < double_click_ticks) in.key = static_cast<int16_t>(in.key - 4);
    in.mt = ticks();
}

// A key held since a dialog opened repeats until it is let go or another key
// is pressed: either changes the last scan code.
bool poll_keyboard() {
    bool waiting = keypressed();
    if (in.heldback != 0 && lastscan() != in.heldback) in.heldback = 0;
    if (!waiting) return false;
    uint8_t c = readkey();
    int16_t code = c == 0 ? static_cast<int16_t>(-readkey()) : static_cast<int16_t>(c);
    if (in.heldback != 0) return false;
    in.key = code;
    return true;
}

// Restores the recursion guard even when an action leaves by an exception
// (the test host's halt).
struct RecurGuard {
    RecurGuard() { cfg.recur = false; }
    ~RecurGuard() { cfg.recur = true; }
    RecurGuard(const RecurGuard&) = delete;
    RecurGuard& operator=(const RecurGuard&) = delete;
};

// Returns false when the hot key's event is to be hidden from the caller.
bool run_hotkeys(bool result) {
    RecurGuard guard;
    switch (in.key) {
    case k_ctrl_s:
        in.idletime = 0;
        night();
        return false;
    case k_ctrl_q:  // what the window's close and the signals keep, kept without a question
        quit_keeping_work();
    default: break;
    }
    for (const HotKey& h : hotkeys.rows)
        if (h.code == in.key) {
            // Each action opens a box over whatever is open.
            if (room_for_window()) h.action();
            else beep();
            break;
        }
    return result;
}

// True when the request was answered by the work held open instead of by
// quitting: the caller then looks at whatever event that left in `key`.
bool run_close_request() {
    if (!take_close_request()) return false;
    if (!may_close()) return true;
    if (hotkeys.close) hotkeys.close();
    else bye();
    return false;
}

void idle_check() {
    if (in.idletime == 0) in.idletime = ticks();
    if (since(ticks(), in.idletime) > idle_ticks && cfg.sleepenable) {
        in.idletime = 0;
        night();
    }
}

void take_event() {
    in.idletime = 0;
    Viewport v = getviewsettings();
    in.mousex = static_cast<int16_t>(in.mx - v.x1);
    in.mousey = static_cast<int16_t>(in.my - v.y1);
    if (in.key == ev_left_double) in.key = k_enter;
    if (in.key == ev_right_press) in.key = k_esc;
}

// The blanker's trail: the dots drawn on the Lissajous curve and the colours under them.
constexpr int trail_slots = 640, trail_length = 140, blank_colour = 6;
constexpr unsigned step_ms = 10;
constexpr int steps_per_wait = 3;

struct Trail {
    std::array<int, trail_slots> x, y, c;
    Trail() {
        x.fill(-1);
        y.fill(0);
        c.fill(0);
    }
    void draw(int i) {
        x[i] = static_cast<int>(std::trunc(std::sin(i / 160.0 * std::numbers::pi * 2) * 200 + 320));
        y[i] =
            static_cast<int>(std::trunc(std::sin(i / 160.0 * std::numbers::pi * 3 + std::numbers::pi / 2) * 150 + 240));
        c[i] = getpixel(x[i], y[i]);
        putpixel(x[i], y[i], blank_colour);
        // A dot on the trail itself: the earlier dot there puts the pixel back.
        if (c[i] == blank_colour) x[i] = -1;
    }
    void restore(int j) {
        if (x[j] >= 0) putpixel(x[j], y[j], c[j]);
    }
};

void blank_palette() {
    for (int i = 0; i < 16; ++i) setpalette(i, 0);
    setpalette(blank_colour, 15);
}

void restore_palette(const std::array<uint8_t, 16>& p) {
    for (int i = 0; i < 16; ++i) setpalette(i, p[i]);
}

}  // namespace

bool mouse_action() {
    bool result = false;
    if (lastscan() > in.seenscan) in.key = ev_key_release;
    in.seenscan = lastscan();
    MouseState s = mouse_status();
    if (s.buttons != 0) {
        result = true;
        in.key = static_cast<int16_t>(-5 - s.buttons);
        take_position(s.x, s.y);
    }
    result |= poll_button(mouse_presses(0), ev_left_press);
    result |= poll_button(mouse_releases(0), ev_left_release);
    result |= poll_button(mouse_presses(1), ev_right_press);
    result |= poll_button(mouse_releases(1), ev_right_release);
    mark_double_click();
    result |= poll_keyboard();
    in.mouse_clicked_x = in.mx;
    in.mouse_clicked_y = in.my;
    return result;
}

bool pressed() {
    idle_check();
    bool result = false;
    in.key = ev_none;
    if (mouse_action()) {
        result = in.key != ev_left_held && in.key != ev_right_held;
        take_event();
    }
    if (run_close_request()) result = in.key != ev_none;
    if (cfg.recur) result = run_hotkeys(result);
    return result;
}

void wait_event() {
    // Input alone ends the wait: the clock matters for the blanker only.
    do clock_wanted_for_blanker();
    while (!pressed() && in.key != ev_left_held);
    clock_wanted_always();
}

void discard_events() {
    while (pressed()) {}
    // A make code last: that key is still down, and its repeats would follow.
    in.heldback = lastscan() < 0x80 ? lastscan() : 0;
}

bool area(uint16_t x, uint16_t y, uint16_t dx, uint16_t dy) {
    uint32_t px = in.mouse_clicked_x, py = in.mouse_clicked_y;
    return x <= px && px < uint32_t{x} + dx && y <= py && py < uint32_t{y} + dy;
}

bool areaw(uint16_t x, uint16_t y, uint16_t dx, uint16_t dy) {
    const Window& w = wins.win[wins.pwin];
    return area(static_cast<uint16_t>(x + w.x), static_cast<uint16_t>(y + w.y), dx, dy);
}

int32_t ticks() { return bios_ticks(); }

void starttime(int32_t& t) {
    t = ticks();
    while (ticks() == t) {}
    t = -ticks();
}

double showtime(int32_t t) {
    return static_cast<int32_t>(static_cast<uint32_t>(ticks()) + static_cast<uint32_t>(t)) / 18.23;
}

namespace {

// The blanker comes at the first idle check more than idle_ticks after the
// idle time. Without an idle time, which the next check takes, nothing is
// known: every tick counts.
bool wake_for_blanker() {
    wake_at_every_tick();
    if (in.idletime == 0) return false;
    wake_for_tick(static_cast<int32_t>(static_cast<uint32_t>(in.idletime) + idle_ticks + 1));
    return true;
}

}  // namespace

void clock_wanted_after(int32_t t, double seconds) {
    if (!wake_for_blanker()) return;
    // The first count of ticks that showtime's own division puts past `seconds`.
    int32_t elapsed = std::max(0, static_cast<int32_t>(std::floor(seconds * 18.23)) - 1);
    while (elapsed / 18.23 <= seconds) ++elapsed;
    wake_for_tick(static_cast<int32_t>(static_cast<uint32_t>(-t) + static_cast<uint32_t>(elapsed)));
}

void clock_wanted_for_blanker() { wake_for_blanker(); }

void clock_wanted_always() { wake_at_every_tick(); }

void night() {
    int16_t key_before = in.key;
    const CurrentWindow caller = currentwindow();
    mouse_cursor(false);
    activewindow(0);
    std::array<uint8_t, 16> palette = getpalette();
    blank_palette();
    Trail trail;
    int i = trail_slots - 1;
    // 10 ms a step, taken three at a time: the trail runs as fast and shows
    // at 33 frames a second; with the steps drawn before the wait the
    // machine wakes once a frame and shows it as the wait begins (a wake-up
    // of an idle processor costs more than the frame itself).
    do {
        for (int step = 0; step < steps_per_wait; ++step) {
            i = (i + 1) % trail_slots;
            trail.draw(i);
            trail.restore((i + trail_slots - trail_length) % trail_slots);
        }
        delay_ms(step_ms * steps_per_wait);
    } while (!mouse_action() && !close_pending());  // the poll after the blanker answers a close
    for (int j = 0; j < trail_slots; ++j) trail.restore(j);
    restore_palette(palette);
    // The caller's window, and the one before it (activewindow(oldpwin)
    // would leave the blanker's window 0 there), and its viewport, which
    // it may have narrowed inside its window.
    restorecurrent(caller);
    mouse_cursor(true);
    // The waking event belongs to the blanker.
    in.key = key_before;
}

void beep() {
    for (int hz : {1000, 600, 1500}) {
        tone_on(hz);
        delay_ms(70);
    }
    tone_off();
}

void add_hotkey(int16_t code, HotKeyAction action) {
    auto& rows = hotkeys.rows;
    std::erase_if(rows, [code](const HotKey& h) { return h.code == code; });
    if (action) rows.push_back({code, action});
}

void set_close_action(HotKeyAction action) { hotkeys.close = action; }

}  // namespace toolkit
