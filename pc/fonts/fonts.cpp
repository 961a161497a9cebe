// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/fonts/fonts.h"

namespace pc {

const uint8_t* glyph8x8(uint8_t code) { return font8x8::kGlyphs[code]; }

// The advances are summed in font units and scaled once, so rounding does not add up: 10 units at
// 3/2 are 30 / 8, giving 4 pixels.
int stroked_text_width(std::string_view text, int mult_x, int div_x) {
    long long units = 0;
    for (char c : text) units += stroked::advance(static_cast<uint8_t>(c));
    return div_round(units * mult_x, static_cast<long long>(stroked::kUnitsX) * (div_x > 0 ? div_x : 1));
}

}  // namespace pc
