// SPDX-License-Identifier: GPL-2.0-or-later
// The input poll: keyboard, mouse buttons and key releases merged into one
// signed event code, `key`, with the mouse position of the event. `pressed`
// is called in every waiting loop; it also runs the global hot keys and
// starts the idle blanker. The timer procedures live here too.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/keycodes.h"

namespace toolkit {

// Event codes of `key` (besides 1 to 254, a character, and minus a scan code).
constexpr int16_t ev_none = 255;
constexpr int16_t ev_left_press = 0, ev_right_press = -1, ev_left_release = -2, ev_right_release = -3;
constexpr int16_t ev_left_double = -4, ev_right_double = -5;
constexpr int16_t ev_left_held = -6, ev_right_held = -7, ev_both_held = -8;
constexpr int16_t ev_key_release = -10;

// The keys by name (k_esc, k_pgup, ...), as `key` gives them.
using namespace pc::keycodes;

struct Input {
    int16_t key = ev_none;                              // the event of the last poll
    uint16_t mx = 0, my = 0;                            // screen position of the last mouse event
    int16_t mousex = 0, mousey = 0;                     // the same inside the viewport current at the poll
    uint16_t mouse_clicked_x = 0, mouse_clicked_y = 0;  // what area and areaw test
    int32_t mt = 0;                                     // tick of the last button press
    uint8_t seenscan = 0;                               // lastscan at the previous poll
    int32_t idletime = 0;                               // tick at which the idle period began; 0 not yet
    bool esc = false;                                   // the Esc flag that callers pass to input fields
    bool caret_shown = true;                            // input fields' caret, kept between edit loops
    uint8_t heldback = 0;                               // make code of a key held since a dialog opened; 0 none
};

extern Input& in;

// The global hot keys beyond Ctrl+S and Ctrl+Q, and what closing the
// program's window runs: set up at start-up by the parts that bring them.
using HotKeyAction = void (*)();
struct HotKey {
    int16_t code;
    HotKeyAction action;
};
struct HotKeys {
    std::vector<HotKey> rows;
    HotKeyAction close = nullptr;  // none: `bye`
};

extern HotKeys& hotkeys;

bool pressed();
// The dialog's wait between two passes: the next event, or the left button
// held, so that a control follows a drag.
void wait_event();
// Polls until no event is left, so that a dialog does not act on a key
// pressed before it opened; nor on its repeats, while it stays held.
void discard_events();
bool mouse_action();
bool area(uint16_t x, uint16_t y, uint16_t dx, uint16_t dy);
bool areaw(uint16_t x, uint16_t y, uint16_t dx, uint16_t dy);
int32_t ticks();
void starttime(int32_t& t);
double showtime(int32_t t);
// The caller's loop polls for input until showtime(t) passes `seconds`, and
// reads the clock for nothing else: the machine may sleep until then, or
// until the blanker is due, instead of waking at every tick. Holds until
// the next event, or until clock_wanted_always.
void clock_wanted_after(int32_t t, double seconds);
// The same for a loop that waits for input alone.
void clock_wanted_for_blanker();
void clock_wanted_always();
void night();
void beep();

// The global hot keys beyond Ctrl+S and Ctrl+Q: the screen export adds its
// rows here at start-up. An action runs under the recursion guard.
// Adding a code again replaces its action; a null action removes the row.
void add_hotkey(int16_t code, HotKeyAction action);

// What closing the program's window does: `bye` unless the application sets
// its own quit command. Run by `pressed` like a hot key.
void set_close_action(HotKeyAction action);

}  // namespace toolkit
