// SPDX-License-Identifier: GPL-2.0-or-later
// A game controller as the keyboard sees it: its buttons and its left stick
// press and release keys, so every program that reads the keyboard can be
// played from the sofa. Held directions repeat at the keyboard's own rate,
// because they are held keys to the machine.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace pc {

// The stick counts as pushed beyond this and as let go within release
// (of 32767), so a stick resting near the edge of its dead zone does not
// chatter.
constexpr int stick_press = 16000;
constexpr int stick_release = 8000;

// The BIOS key word a button gives in a layout (scan << 8 | character).
uint16_t pad_key(PadButton button, PadLayout layout);

// The program tells which keys A and B give from now on.
void set_pad_layout(PadLayout layout);

// Hosts report a pad by a number of their own choice.
void pad_button(int pad, PadButton button, bool down);
// The left stick's horizontal position, -32768 (left) to 32767 (right).
void pad_stick_x(int pad, int value);
// The pad went away: whatever it held comes up.
void pad_removed(int pad);

}  // namespace pc
