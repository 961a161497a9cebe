// SPDX-License-Identifier: GPL-2.0-or-later
// What every host shows: the framebuffer's colours as the DAC makes them, the
// mouse pointer the driver draws over the picture, and the part of the picture
// that a present has to send.
#pragma once

#include <array>
#include <cstdint>

#include "pc/machine.h"

namespace hosts {
using namespace pc;

using Rgb8 = std::array<uint8_t, 3>;

// A 6-bit DAC level as 8 bits, 63 -> 255.
uint8_t widen(uint8_t level);

// The colour of every framebuffer byte. The adapter looks at the low four
// bits only, so bytes above 15 show as their low nibble.
std::array<Rgb8, 256> shown_colours(const Graphics& gfx);

constexpr int pointer_width = 11, pointer_height = 16;

// Draws the mouse pointer with its tip at (x, y), clipped to the screen, into
// a 32-bit picture of the screen whose top byte is alpha (ARGB or, read as
// bytes, RGBA): opaque black outline, white inside.
void draw_pointer(uint32_t* pixels, int pitch, int x, int y);
// The same for screen row py alone, into a row of screen_width pixels.
void draw_pointer_row(uint32_t* row, int py, int x, int y);

// Where the host drew the pointer last, in screen pixels (w 0: nowhere).
struct PointerBox {
    int x = 0, y = 0, w = 0, h = 0;
};

// The region a present sends: the damage, the pointer's old place and, when
// it shows, its new one, clipped to the screen. Moves `shown` to the new place.
Damage region_to_send(Damage damage, const Mouse& mouse, PointerBox& shown);

}  // namespace hosts
