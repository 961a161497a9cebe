// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/fonts/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using pc::Segment;

// Collects the segments in the order the font draws them. The accent test relies on that order.
// mx/dx and my/dy are the horizontal and vertical scale as fractions, so 3, 1 is three times the
// size and 2, 3 two thirds.
std::vector<Segment> strokes(std::string_view text, int mx, int dx, int my, int dy) {
    std::vector<Segment> out;
    pc::stroked_text(text, mx, dx, my, dy, [&](const Segment& s) { out.push_back(s); });
    return out;
}

// Starts inside out, so that the first segment sets all four sides. With no segments it stays that
// way, and x1 - x0 would overflow, so a caller must make sure there is ink before it measures.
struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};

// Both ends of a segment go into each minimum and maximum, since a stroke may run in either
// direction.
Box bounds(const std::vector<Segment>& segs) {
    Box b;
    for (const Segment& s : segs) {
        b.x0 = std::min({b.x0, s.x1, s.x2});
        b.x1 = std::max({b.x1, s.x1, s.x2});
        b.y0 = std::min({b.y0, s.y1, s.y2});
        b.y1 = std::max({b.y1, s.y1, s.y2});
    }
    return b;
}

// A code above 127 may turn negative as a char (196 becomes -60 where char is signed), so whatever
// reads the string has to take it back as an unsigned byte.
std::string one(int code) { return std::string(1, static_cast<char>(code)); }

// A glyph is eight bytes, one for each row, and a set bit is an inked pixel. One byte other than
// zero is therefore enough to count as ink, and a blank needs all eight at zero.
TEST(Font8x8, PrintableAndSpecialGlyphsHaveInk) {
    std::vector<int> codes = {196, 0xFB, 30, 31, 16, 17, 0x12, 0x1D, 132};
    for (int c = 32; c <= 126; ++c)
        if (c != ' ') codes.push_back(c);
    for (int c : codes) {
        const uint8_t* rows = pc::glyph8x8(static_cast<uint8_t>(c));
        EXPECT_TRUE(std::any_of(rows, rows + 8, [](uint8_t r) { return r != 0; })) << "code " << c;
    }
    const uint8_t* blank = pc::glyph8x8(' ');
    EXPECT_TRUE(std::all_of(blank, blank + 8, [](uint8_t r) { return r == 0; }));
}

TEST(Font8x8, GlyphsAreInPcOrderAndOrientation) {
    // 'I' is a centred upright bar; 196 a full-width line; 30 points up (its
    // lowest inked row is its widest).
    const uint8_t* i = pc::glyph8x8('I');
    // 0x18 has bits 3 and 4 set, the middle two of the eight columns.
    EXPECT_EQ(i[3], 0x18) << "rows top first, bit 7 leftmost";
    const uint8_t* line = pc::glyph8x8(196);
    EXPECT_TRUE(std::any_of(line, line + 8, [](uint8_t r) { return r == 0xFF; }));
    const uint8_t* up = pc::glyph8x8(30);
    // These walk in from the top and the bottom to the outermost inked rows. They have no limit of
    // their own and end because code 30 has ink, which the test above checks.
    int first = 0, last = 7;
    while (up[first] == 0) ++first;
    while (up[last] == 0) --last;
    EXPECT_LT(std::popcount(up[first]), std::popcount(up[last]));
}

TEST(Font8x8, CentAndYenStandOnAStemAndRightGuillemetMirrorsTheLeft) {
    // The three codes where other code pages keep other letters (o and O
    // with a stroke, the currency sign).
    for (int c : {155, 157}) EXPECT_EQ(pc::glyph8x8(static_cast<uint8_t>(c))[7], 0x18) << "code " << c;
    const uint8_t* left = pc::glyph8x8(174);
    const uint8_t* right = pc::glyph8x8(175);
    // Moves bit b to 7 - b, so 0x03 becomes 0xC0 and a symmetric row such as 0x18 stays as it is.
    auto mirrored = [](uint8_t r) {
        uint8_t m = 0;
        for (int b = 0; b < 8; ++b)
            if (r & (1 << b)) m = static_cast<uint8_t>(m | 1 << (7 - b));
        return m;
    };
    int differing = 0;
    // The XOR leaves a bit for each pixel in which the mirrored left glyph and the right one
    // disagree. Summed over the rows, 8 of the 64 pixels may differ, since the two are drawn
    // separately and need not match exactly.
    for (int r = 0; r < 8; ++r) differing += std::popcount(static_cast<uint8_t>(mirrored(left[r]) ^ right[r]));
    EXPECT_LE(differing, 8) << "175 is the right guillemet, a near mirror of 174";
    EXPECT_TRUE(std::any_of(right, right + 8, [](uint8_t r) { return r != 0; }));
}

// A code without strokes still moves the pen by the width of a space, so the text after it does
// not slide left.
TEST(StrokedFont, PrintableGlyphsHaveStrokesOthersAdvanceAsBlank) {
    for (int c = 33; c <= 126; ++c) EXPECT_FALSE(pc::stroked::segments(c).empty()) << "code " << c;
    for (int c : {0, 1, 30, 127, 0xB0, 0xDB, 0xFB, 0xFF}) {
        EXPECT_TRUE(pc::stroked::segments(c).empty()) << "code " << c;
        EXPECT_EQ(pc::stroked::advance(c), pc::stroked::advance(' ')) << "code " << c;
    }
}

// y grows downwards: at 1/1 the capitals stand on row 10 and reach up to row 3, which makes the
// height 7. Scaled heights get a tolerance of one pixel because both ends are rounded to whole
// pixels.
TEST(StrokedFont, VerticalMetricsScaleWithTheFactor) {
    const Box unit = bounds(strokes("EH", 1, 1, 1, 1));
    EXPECT_EQ(unit.y1, 10) << "baseline";
    EXPECT_EQ(unit.y1 - unit.y0, 7) << "cap height";
    const Box triple = bounds(strokes("EH", 3, 1, 3, 1));
    EXPECT_NEAR(triple.y1 - triple.y0, 3 * (unit.y1 - unit.y0), 1);

    const std::tuple<int, int> factors[] = {{1, 1}, {2, 1}, {3, 1}, {2, 3}};
    for (auto [m, d] : factors) {
        const double f = double(m) / d;
        const Box b = bounds(strokes("EH", m, d, m, d));
        // The baseline must be the exact rounding: at 2/3 it is 6.67 and so 7, while the height of
        // 4.67 may come out as 4 or 5.
        EXPECT_EQ(b.y1, std::lround(10 * f)) << m << "/" << d;
        EXPECT_NEAR(b.y1 - b.y0, 7 * f, 1) << m << "/" << d;
    }
}

// Each line is 32 characters long and must take no more than 189 pixels, even with a name made of
// W, a wide letter. The box check adds that no stroke sticks out to the left of the start or
// beyond the width the font reports.
TEST(StrokedFont, ExpertLinesFitTheirColumn) {
    for (const char* line :
         {"  1234 I love Fallix !          ", "123456 Mr. Smith wins again boss", "999999 WWWWWWWWWWWWWWWWWWWWWWWWW"}) {
        ASSERT_EQ(std::string_view(line).size(), 32u);
        const int width = pc::stroked_text_width(line, 1, 1);
        EXPECT_LE(width, 189) << line;
        const Box b = bounds(strokes(line, 1, 1, 1, 1));
        EXPECT_GE(b.x0, 0) << line;
        EXPECT_LE(b.x1, width) << line;
    }
}

TEST(StrokedFont, EveryGlyphFitsTheEditorGrid) {
    for (int c = 0; c < 256; ++c) {
        const auto segs = strokes(one(c), 1, 1, 1, 1);
        // A blank code has no box to measure.
        if (segs.empty()) continue;
        const Box b = bounds(segs);
        EXPECT_LE(b.x1 - b.x0, 7) << "code " << c;
        EXPECT_GE(b.y0, 0) << "code " << c;
    }
}

// The multisets leave out the drawing order but still count a segment drawn twice. A kerning or
// rounding error between the letters would show as a segment at the wrong x.
TEST(StrokedFont, TextIsLaidOutGlyphAfterGlyph) {
    // At 2/1 the advance of H is a whole number of pixels, so the second H
    // is the first moved right by exactly that.
    const int adv = pc::stroked_text_width("H", 2, 1);
    std::multiset<std::tuple<int, int, int, int>> expected, actual;
    for (const Segment& s : strokes("H", 2, 1, 2, 1)) {
        expected.insert({s.x1, s.y1, s.x2, s.y2});
        expected.insert({s.x1 + adv, s.y1, s.x2 + adv, s.y2});
    }
    for (const Segment& s : strokes("HH", 2, 1, 2, 1)) actual.insert({s.x1, s.y1, s.x2, s.y2});
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(pc::stroked_text_width("HH", 2, 1), 2 * adv);
}

// An accented letter must begin with exactly the strokes of its base, in the same order, and add
// its marks after them: 0x84 draws the whole a first. The advance stays that of the base, so an
// accent does not change the width of a line.
TEST(StrokedFont, AccentedLettersAddMarksToTheirBase) {
    const std::tuple<int, char> letters[] = {{0x84, 'a'}, {0x94, 'o'}, {0x81, 'u'}, {0x8E, 'A'}, {0x99, 'O'},
                                             {0x9A, 'U'}, {0x82, 'e'}, {0x8A, 'e'}, {0x85, 'a'}, {0x83, 'a'},
                                             {0x88, 'e'}, {0x93, 'o'}, {0x96, 'u'}, {0x87, 'c'}, {0xA4, 'n'},
                                             {0x90, 'E'}, {0x80, 'C'}, {0xA5, 'N'}, {0x86, 'a'}, {0x8F, 'A'}};
    for (auto [code, base] : letters) {
        const auto composed = strokes(one(code), 1, 1, 1, 1);
        const auto plain = strokes(one(base), 1, 1, 1, 1);
        EXPECT_GT(composed.size(), plain.size()) << "code " << code;
        EXPECT_EQ(pc::stroked::advance(code), pc::stroked::advance(base)) << "code " << code;
        // The base letter is kept whole.
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), composed.begin(),
                               [](const Segment& a, const Segment& b) {
                                   return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
                               }))
            << "code " << code;
    }
    EXPECT_FALSE(pc::stroked::segments(0xE1).empty()) << "sharp s";
}

// The stroke starts at 0 and ends at the advance itself, so neighbouring cells meet without a gap
// and a row of them reads as one line.
TEST(StrokedFont, BoxLineSpansItsCell) {
    const auto segs = strokes(one(196), 1, 1, 1, 1);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].y1, segs[0].y2);
    EXPECT_EQ(std::min(segs[0].x1, segs[0].x2), 0);
    EXPECT_EQ(std::max(segs[0].x1, segs[0].x2), pc::stroked_text_width(one(196), 1, 1));
}

}  // namespace
