// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The two screen fonts: font 0, the 8 x 8 bitmap font in the PC character set
// (code page 437), and font 2, the small stroked font (Hershey simplex Roman,
// with the code-page-437 accented letters composed from it).
// Both tables are generated at build time from Debian font packages.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace pc {

// 8 row bytes of the glyph, top row first, bit 7 the leftmost pixel.
const uint8_t* glyph8x8(uint8_t code);

struct Segment {
    int x1, y1, x2, y2;
};

// Calls draw for every stroke of text laid out left to right, in pixel
// offsets from the top-left of the text cell, sized mult_x/div_x across and
// mult_y/div_y down (the cell scales about that corner). At vertical factor f
// the baseline lies 10 f below the top and capitals stand about 7 f high.
// A divisor of 0 or less counts as 1.
void stroked_text(std::string_view text, int mult_x, int div_x, int mult_y, int div_y,
                  const std::function<void(const Segment&)>& draw);

// The advance width of text in pixels at horizontal factor mult_x/div_x.
int stroked_text_width(std::string_view text, int mult_x, int div_x);

namespace font8x8 {
extern const uint8_t kGlyphs[256][8];
}

// The stroked font in its own units. At 1/1 a pixel is kUnitsX units across
// and kUnitsY units down; y runs from kTopY (the top of the cell) down, with
// the baseline at kBaselineY and capitals standing from about kCapY.
namespace stroked {

inline constexpr int kUnitsX = 4;
inline constexpr int kUnitsY = 3;
inline constexpr int kTopY = -21;
inline constexpr int kCapY = -12;
inline constexpr int kBaselineY = 9;

// x from the glyph's left edge, y in font units.
struct UnitSegment {
    int8_t x1, y1, x2, y2;
};

struct Glyph {
    uint8_t advance;  // in font units
    uint16_t first;   // index into kSegments
    uint16_t count;
};

extern const Glyph kGlyphs[256];
extern const UnitSegment kSegments[];

inline std::span<const UnitSegment> segments(uint8_t code) {
    return {kSegments + kGlyphs[code].first, kGlyphs[code].count};
}

inline int advance(uint8_t code) { return kGlyphs[code].advance; }

}  // namespace stroked
}  // namespace pc
