// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/fonts/fonts.h"

namespace pc {

namespace {

// n / d rounded to the nearest integer, halves away from zero; d > 0.
int div_round(long long n, long long d) {
    return static_cast<int>(n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)));
}

}  // namespace

const uint8_t* glyph8x8(uint8_t code) { return font8x8::kGlyphs[code]; }

void stroked_text(std::string_view text, int mult_x, int div_x, int mult_y, int div_y,
                  const std::function<void(const Segment&)>& draw) {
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

int stroked_text_width(std::string_view text, int mult_x, int div_x) {
    long long units = 0;
    for (char c : text) units += stroked::advance(static_cast<uint8_t>(c));
    return div_round(units * mult_x, static_cast<long long>(stroked::kUnitsX) * (div_x > 0 ? div_x : 1));
}

}  // namespace pc
