// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/draw.h"

#include <cmath>
#include <cstdio>

#include "pc/graph.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

using namespace pc;

namespace {

// Text in the stroked font stands lower in its cell: its background bar
// moves down by a and grows by b - a.
struct BarOffset {
    int a, b;
};
BarOffset bar_offset() { return gettextsettings().font == small_font ? BarOffset{3, 4} : BarOffset{0, 0}; }

// A colour of 16 or more means no background, so what lies under the text stays; winframe relies
// on this to write its title on the coloured strip.
void text_bar(int x, int y, int chars, uint8_t bg) {
    if (bg >= 16) return;
    auto [a, b] = bar_offset();
    setfillstyle(solid_fill, bg);
    bar(x, y + a, x + 8 * chars - 1, y + 7 + b);
}

// The dark lines come last and so own the two shared corners, top right and bottom left. Swapping
// the colours turns a raised edge into a sunken one.
void edge(int x, int y, int dx, int dy, uint8_t light, uint8_t dark) {
    setcolor(light);
    line(x, y, x, y + dy);
    line(x, y, x + dx, y);
    setcolor(dark);
    line(x + dx, y, x + dx, y + dy);
    line(x, y + dy, x + dx, y + dy);
}

// Pads on the left only: 42 in width 5 gets three blanks, while a number longer than w is kept
// whole and runs past its bar.
std::string number_field(int32_t n, uint8_t w) {
    std::string s = std::to_string(n);
    if (s.size() < w) s.insert(0, w - s.size(), ' ');
    return s;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

void boxcol(int x, int y, int dx, int dy, uint8_t c) {
    if (dx == 0 || dy == 0) return;
    setfillstyle(solid_fill, c);
    bar(x, y, x + dx, y + dy);
}

void boxup(int x, int y, int dx, int dy) { edge(x, y, dx, dy, cfg.cedge1, cfg.cedge2); }

void boxdn(int x, int y, int dx, int dy) { edge(x, y, dx, dy, cfg.cedge2, cfg.cedge1); }

void framedn(int x, int y, int dx, int dy) {
    setcolor(cfg.cedge2);
    rectangle(x, y, x + dx - 1, y + dy - 1);
    setcolor(cfg.cedge1);
    rectangle(x + 1, y + 1, x + dx, y + dy);
}

void framestr(int x, int y, int dx, int dy, std::string_view s) {
    // Drawn only in a dialog's first pass; later passes of its loop leave the frame standing.
    if (!wins.first) return;
    framedn(x - 10, y - 10, dx, dy);
    // The caption's cell straddles the frame's top line at y - 10, and its background interrupts
    // that line.
    outstr(x, y - 13, s, cfg.cedge2, cfg.cwindow);
}

void winframe(std::string_view title, uint8_t c) {
    int w = wins.win[wins.pwin].dx;
    boxcol(6, 6, w - 20, 13, c);
    // Centred in the strip: in a window 230 wide, 13 characters start at (210 - 104) / 2 + 6 = 59.
    outstr(((w - 20) - 8 * static_cast<int>(title.size())) / 2 + 6, 9, title, 15, 16);
    setcolor(cfg.cedge2);
    line(6, 20, w - 14, 20);
    setcolor(cfg.cedge1);
    line(6, 21, w - 14, 21);
}

void outstr(int x, int y, std::string_view s, uint8_t fg, uint8_t bg) {
    text_bar(x, y, static_cast<int>(s.size()), bg);
    setcolor(fg);
    outtextxy(x, y, s);
}

void outint(int x, int y, int32_t n, uint8_t w, uint8_t fg, uint8_t bg) {
    text_bar(x, y, w, bg);
    setcolor(fg);
    outtextxy(x, y, number_field(n, w));
}

void loutint(int x, int y, int32_t n, uint8_t w, uint8_t fg, uint8_t bg) {
    std::string s = number_field(n, w);
    left(s);
    // The bar still spans w characters, so a shorter number wipes out a longer one before it.
    text_bar(x, y, w, bg);
    setcolor(fg);
    outtextxy(x, y, s);
}

void left(std::string& s) {
    size_t i = s.find_first_not_of(' ');
    s.erase(0, i == std::string::npos ? s.size() : i);
}

std::string xstr(double x, uint8_t w, uint8_t n) {
    std::string sign = x < 0 ? "-" : "";
    // |x| with 15 significant digits: d.dddddddddddddd and a four-digit exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", std::fabs(x));
    std::string r = buf;
    size_t epos = r.find('E');
    std::string m = r.substr(0, epos);
    std::string q = m.substr(0, 1) + m.substr(2);
    int k = std::stoi(r.substr(epos + 1));

    // Keeps n digits by cutting, not rounding: 1.2999 with n = 2 gives 1.2.
    m = m.substr(0, std::min<size_t>(m.size(), size_t{n} + 1));
    while (!m.empty() && m.back() == '0') m.pop_back();
    if (!m.empty() && m.back() == '.') m.pop_back();

    std::string e = k == 0 ? "" : "e" + std::to_string(k);

    // The mantissa gives way to the exponent: -1.2345e10 in width 7 becomes -1.2e10.
    std::string scientific = (sign + m).substr(0, static_cast<size_t>(std::max(0, w - static_cast<int>(e.size())))) + e;

    std::string f;
    for (char c : m)
        if (c != '.') f += c;
    if (k < 0) {
        // For 0.00123, k is -3: four characters, "0.00", go before the digits 123.
        f = std::string("0.00000000000000000000").substr(0, static_cast<size_t>(1 - k)) + f;
    } else if (static_cast<size_t>(k) + 1 < f.size()) {
        f.insert(static_cast<size_t>(k) + 1, ".");
    } else {
        // Whole digits come from the uncut q, so 1234.5 with n = 2 still shows 1234 and not 1200.
        f = (q + "00000000000000000000").substr(0, static_cast<size_t>(k) + 1);
    }
    std::string fixed = sign + f;
    return fixed.size() <= w ? fixed : scientific;
}

void menutext(int x, int y, std::string_view s, uint8_t c) {
    setcolor(c);
    if (!s.empty() && s[0] == separator_char) {
        int len = static_cast<int>(s.size());
        setcolor(cfg.cedge2);
        line(x - 6, y + 4, x + 8 * len + 6, y + 4);
        setcolor(cfg.cedge1);
        line(x - 6, y + 5, x + 8 * len + 6, y + 5);
        return;
    }
    // A capital first letter is itself the underlined one, and later capitals stay plain.
    // Otherwise a capital further on marks the letter to underline and is shown small: "sAve"
    // appears as "Save" with the a underlined.
    bool capital_first = !s.empty() && is_upper(s[0]);
    for (size_t i = 0; i < s.size(); ++i) {
        int cx = x + 8 * static_cast<int>(i);
        char ch = s[i];
        if (is_upper(ch)) {
            char shown = capital_first ? ch : static_cast<char>(ch + 32);
            outtextxy(cx, y, std::string_view(&shown, 1));
            if (!capital_first || i == 0) outtextxy(cx, y + 1, "_");
        } else {
            char shown = i == 0 ? to_upper(ch) : ch;
            outtextxy(cx, y, std::string_view(&shown, 1));
        }
    }
}

}  // namespace toolkit
