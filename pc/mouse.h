// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver's services as the program calls them (interrupt 33h).
#pragma once

#include <cstdint>

namespace pc {

// Function 0: reset; 0xFFFF when a driver is installed, else 0. Hides the
// pointer (counter -1) and clears the button counts.
uint16_t mouse_reset();
// Functions 1 and 2: the driver counts hides; the pointer shows at 0.
void mouse_show();
void mouse_hide();

struct MouseState {
    int x, y;
    uint8_t buttons;  // bit 0 left, 1 right, 2 middle
};
// Function 3: position and buttons held.
MouseState mouse_status();

struct ButtonReport {
    uint16_t count;  // presses (or releases) since the last call; cleared by this call
    int x, y;        // position of the last one
};
// Functions 5 and 6, for button 0 left, 1 right, 2 middle.
ButtonReport mouse_presses(int button);
ButtonReport mouse_releases(int button);

// The mouse driver's queue: makes every transition visible whose time has
// come (functions 3, 5 and 6 do this first).
void apply_mouse_transitions(int64_t now_us);
// When the next transition becomes visible after now (INT64_MAX: none waits).
int64_t next_mouse_transition_us(int64_t now_us);
// A transition became visible within the last report period and the program
// has not asked for it yet: the poll loop must not sleep before it does. One
// that nobody asks for longer than that keeps nothing awake.
bool mouse_transition_waiting(int64_t now_us);

}  // namespace pc
