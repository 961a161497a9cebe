// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as the BIOS and the keyboard controller show it.
#pragma once

#include <cstdint>

namespace platform {

// A key word waits in the BIOS buffer.
bool keypressed();

// Reads one character: an ordinary key gives its character; an extended key
// gives 0, and the next call gives its scan code. Waits when none is there.
uint8_t readkey();

// The last byte of the keyboard controller: a make code below 128,
// a break code (make + 128) after a release.
uint8_t lastscan();

// The typematic setting of the AT keyboard: delay 0 to 3 for 250 to 1000 ms,
// rate 0 to 31 for 30 down to 2 repeats per second.
void set_typematic(int delay_code, int rate_code);

// Microseconds between repeats for an AT rate code.
int64_t repeat_interval_us(int rate_code);

// Puts the repeats that are due by `now` into the buffer (called by the machine).
void repeat_keys(int64_t now);

}  // namespace platform
