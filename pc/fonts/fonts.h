// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The two screen fonts: font 0, the 8 x 8 bitmap font in the PC character set
// (code page 437), and font 2, the small stroked font (Hershey simplex Roman,
// with the code-page-437 accented letters composed from it).
// Both tables are generated at build time from Debian font packages.
#include <cstdint>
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
// A divisor of 0 or less counts as 1. A template, so that drawing calls
// draw directly: on the page a call through a pointer is taken for one that
// may wait, and every text drawn would then be made ready to wait.
template <class Draw>
void stroked_text(std::string_view text, int mult_x, int div_x, int mult_y, int div_y, Draw&& draw);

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

// n / d rounded to the nearest integer, halves away from zero; d > 0.
inline int div_round(long long n, long long d) {
    return static_cast<int>(n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)));
}

template <class Draw>
void stroked_text(std::string_view text, int mult_x, int div_x, int mult_y, int div_y, Draw&& draw) {
    // The pen advances in font units and every point is scaled from the text
    // origin, so rounding does not pile up along the line.
    const long long sx = static_cast<long long>(stroked::kUnitsX) * (div_x > 0 ? div_x : 1);
    const long long sy = static_cast<long long>(stroked::kUnitsY) * (div_y > 0 ? div_y : 1);
    auto px = [&](long long x) { return div_round(x * mult_x, sx); };
    auto py = [&](int y) { return div_round(static_cast<long long>(y - stroked::kTopY) * mult_y, sy); };
    long long pen = 0;
    for (char c : text) {
        const auto code = static_cast<uint8_t>(c);
        for (const stroked::UnitSegment& s : stroked::segments(code))
            draw(Segment{px(pen + s.x1), py(s.y1), px(pen + s.x2), py(s.y2)});
        pen += stroked::advance(code);
    }
}

}  // namespace pc
