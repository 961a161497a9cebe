// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/picture.h"

#include <algorithm>
#include <string_view>

namespace hosts {
using namespace pc;

namespace {

// The pointer the machine's mouse driver shows: X black outline, . white.
constexpr std::array<std::string_view, pointer_height> arrow = {
    "X",         "XX",         "X.X",         "X..X",    "X...X",    "X....X",   "X.....X",   "X......X",
    "X.......X", "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "      XX",
};

}  // namespace

uint8_t widen(uint8_t level) {
    level &= 63;
    // The top two bits are repeated at the bottom, so the range ends stay exact: 0 gives 0, 32
    // gives 128 | 2 = 130, 63 gives 252 | 3 = 255.
    return static_cast<uint8_t>(level << 2 | level >> 4);
}

std::array<Rgb8, 256> shown_colours(const Graphics& gfx) {
    std::array<Rgb8, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        // Two lookups: the low nibble picks a palette entry, whose value is the index into the
        // DAC.
        const Rgb& c = gfx.dac[gfx.palette[i & 15]];
        table[i] = {widen(c[0]), widen(c[1]), widen(c[2])};
    }
    return table;
}

void draw_pointer_row(uint32_t* row, int py, int x, int y) {
    const int r = py - y;
    if (r < 0 || r >= static_cast<int>(arrow.size()) || py < 0 || py >= screen_height) return;
    // The arrow's rows differ in length, so each is walked to its own end; blanks inside a row
    // leave the picture as it is.
    for (int col = 0; col < static_cast<int>(arrow[r].size()); ++col) {
        const int px = x + col;
        const char c = arrow[r][col];
        if (px < 0 || px >= screen_width || c == ' ') continue;
        row[px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

void draw_pointer(uint32_t* pixels, int pitch, int x, int y) {
    // The pitch counts pixels, not bytes, and the row is checked before its address is formed.
    for (int row = 0; row < static_cast<int>(arrow.size()); ++row)
        if (y + row >= 0 && y + row < screen_height) draw_pointer_row(pixels + (y + row) * pitch, y + row, x, y);
}

Damage region_to_send(Damage region, const Mouse& mouse, PointerBox& shown) {
    // Corners are inclusive: x 10 with w 11 covers columns 10 to 20.
    if (shown.w > 0) region.add(shown.x, shown.y, shown.x + shown.w - 1, shown.y + shown.h - 1);
    // Cleared first, so a hidden pointer leaves w 0 and the next call adds no old place.
    shown = {};
    if (mouse.counter >= 0) {
        shown = {mouse.x, mouse.y, std::min(pointer_width, screen_width - mouse.x),
                 std::min(pointer_height, screen_height - mouse.y)};
        region.add(shown.x, shown.y, shown.x + shown.w - 1, shown.y + shown.h - 1);
    }
    region.clip(screen_width - 1, screen_height - 1);
    return region;
}

}  // namespace hosts
