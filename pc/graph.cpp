// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/graph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "pc/fonts/fonts.h"

namespace pc {

namespace {

Graphics& g() { return machine().gfx; }
// Drawing marks what it may have changed, in screen pixels, for the window.
void touched(int x1, int y1, int x2, int y2) {
    machine().screen_dirty = true;
    machine().damage.add(x1, y1, x2, y2);
}
void touched() { touched(0, 0, screen_width - 1, screen_height - 1); }
// Pixels drawn one by one have marked themselves.
void plotted() { machine().screen_dirty = true; }

// The screen rectangle that drawing may reach now.
struct Limits {
    int x1, y1, x2, y2;
};
Limits limits() {
    const Viewport& v = g().view;
    if (!v.clip) return {0, 0, screen_width - 1, screen_height - 1};
    return {std::max(v.x1, 0), std::max(v.y1, 0), std::min(v.x2, screen_width - 1), std::min(v.y2, screen_height - 1)};
}

// Plots at viewport coordinates.
void plot(int x, int y, uint8_t c, const Limits& lim) {
    int sx = x + g().view.x1, sy = y + g().view.y1;
    if (sx < lim.x1 || sx > lim.x2 || sy < lim.y1 || sy > lim.y2) return;
    g().screen[sy * screen_width + sx] = c & 15;
    machine().damage.add(sx, sy, sx, sy);
}

// The points of a line from (x1, y1) to (x2, y2), both ends included.
template <class Point>
void bresenham(int x1, int y1, int x2, int y2, Point point) {
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        point(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

void thin_line(int x1, int y1, int x2, int y2, uint8_t c, const Limits& lim) {
    bresenham(x1, y1, x2, y2, [&](int x, int y) { plot(x, y, c, lim); });
}

void draw_line(int x1, int y1, int x2, int y2, uint8_t c, int thickness) {
    Limits lim = limits();
    thin_line(x1, y1, x2, y2, c, lim);
    if (thickness < 3) return;
    // A thick line is three lines side by side, across its main direction.
    bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
    for (int d : {-1, 1}) {
        if (flat) thin_line(x1, y1 + d, x2, y2 + d, c, lim);
        else thin_line(x1 + d, y1, x2 + d, y2, c, lim);
    }
}

// The common case of text: a whole 8 x 8 glyph inside the limits, written
// row by row. False when it would be clipped.
bool bitmap_glyph(const uint8_t* rows, int x, int y, uint8_t c, const Limits& lim) {
    int sx = x + g().view.x1, sy = y + g().view.y1;
    if (sx < lim.x1 || sx + 7 > lim.x2 || sy < lim.y1 || sy + 7 > lim.y2) return false;
    uint8_t colour = c & 15;
    for (int r = 0; r < 8; ++r) {
        uint8_t* out = &g().screen[(sy + r) * screen_width + sx];
        for (int b = 0; b < 8; ++b)
            if (rows[r] & (0x80 >> b)) out[b] = colour;
    }
    machine().damage.add(sx, sy, sx + 7, sy + 7);
    return true;
}

// A stroked character drawn alone, as the pixels its strokes cover, measured
// from the text origin. The editor draws its text one character at a time on
// a fixed grid, so each character of a size is traced once and then copied.
struct TracedGlyph {
    std::vector<std::pair<int, int>> pixels;
    std::vector<int> offsets;              // of the same pixels in the screen's rows
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // their bounds; empty while x2 < x1
    // Each row's pixels as a mask over the eight bytes from the left bound,
    // for a glyph that narrow: a row is drawn with one load and one store.
    struct Row {
        int offset;
        uint64_t mask;
    };
    std::vector<Row> rows;
};

// The rows of a traced glyph no wider than eight pixels.
void make_rows(TracedGlyph& t) {
    if (t.x2 < t.x1 || t.x2 - t.x1 >= 8) return;
    for (auto [x, y] : t.pixels) {  // sorted by x, then y
        const int offset = y * screen_width + t.x1;
        auto row =
            std::find_if(t.rows.begin(), t.rows.end(), [&](const TracedGlyph::Row& r) { return r.offset == offset; });
        if (row == t.rows.end()) row = t.rows.insert(t.rows.end(), {offset, 0});
        uint8_t bytes[8];
        std::memcpy(bytes, &row->mask, 8);
        bytes[x - t.x1] = 0xFF;
        std::memcpy(&row->mask, bytes, 8);
    }
}

struct GlyphCache {
    int mx = 0, dx = 0, my = 0, dy = 0;
    std::array<std::optional<TracedGlyph>, 256> glyphs;
};

// The traced characters of one size; tracing another size starts afresh.
GlyphCache& glyphs_of_size(int mx, int dx, int my, int dy) {
    static GlyphCache cache;
    if (cache.mx != mx || cache.dx != dx || cache.my != my || cache.dy != dy) cache = {mx, dx, my, dy, {}};
    return cache;
}

const TracedGlyph& traced(GlyphCache& cache, uint8_t code) {
    std::optional<TracedGlyph>& slot = cache.glyphs[code];
    if (slot) return *slot;
    TracedGlyph t;
    char c = static_cast<char>(code);
    stroked_text(std::string_view(&c, 1), cache.mx, cache.dx, cache.my, cache.dy, [&](const Segment& s) {
        bresenham(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) { t.pixels.emplace_back(x, y); });
    });
    std::sort(t.pixels.begin(), t.pixels.end());
    t.pixels.erase(std::unique(t.pixels.begin(), t.pixels.end()), t.pixels.end());
    for (auto [x, y] : t.pixels) {
        t.offsets.push_back(y * screen_width + x);
        if (t.x2 < t.x1) t.x1 = t.x2 = x, t.y1 = t.y2 = y;
        t.x1 = std::min(t.x1, x), t.x2 = std::max(t.x2, x);
        t.y1 = std::min(t.y1, y), t.y2 = std::max(t.y2, y);
    }
    make_rows(t);
    slot = std::move(t);
    return *slot;
}

// The traced character at viewport (x, y): the same pixels as its strokes.
// Called for every character of the editor's text, so it looks the machine
// up once and marks the damage once.
void traced_glyph(Machine& m, const TracedGlyph& t, int x, int y) {
    if (t.x2 < t.x1) return;
    Graphics& gr = m.gfx;
    const Viewport& v = gr.view;
    Limits lim = v.clip ? Limits{std::max(v.x1, 0), std::max(v.y1, 0), std::min(v.x2, screen_width - 1),
                                 std::min(v.y2, screen_height - 1)}
                        : Limits{0, 0, screen_width - 1, screen_height - 1};
    int ox = x + v.x1, oy = y + v.y1;
    uint8_t colour = gr.color & 15;
    uint8_t* screen = gr.screen.data();
    const bool inside = ox + t.x1 >= lim.x1 && ox + t.x2 <= lim.x2 && oy + t.y1 >= lim.y1 && oy + t.y2 <= lim.y2;
    if (inside && !t.rows.empty() && (oy + t.y2) * screen_width + ox + t.x1 + 8 <= screen_width * screen_height) {
        uint8_t* origin = screen + oy * screen_width + ox;
        const uint64_t fill = colour * 0x0101010101010101ull;
        for (const TracedGlyph::Row& r : t.rows) {
            uint64_t v;
            std::memcpy(&v, origin + r.offset, 8);
            v = (v & ~r.mask) | (fill & r.mask);
            std::memcpy(origin + r.offset, &v, 8);
        }
    } else if (inside) {
        uint8_t* origin = screen + oy * screen_width + ox;
        for (int offset : t.offsets) origin[offset] = colour;
    } else {
        for (auto [px, py] : t.pixels) {
            int sx = ox + px, sy = oy + py;
            if (sx >= lim.x1 && sx <= lim.x2 && sy >= lim.y1 && sy <= lim.y2) screen[sy * screen_width + sx] = colour;
        }
    }
    int left = std::max(ox + t.x1, lim.x1), right = std::min(ox + t.x2, lim.x2);
    int top = std::max(oy + t.y1, lim.y1), bottom = std::min(oy + t.y2, lim.y2);
    if (left <= right && top <= bottom) m.damage.add(left, top, right, bottom);
    m.screen_dirty = true;
}

struct ImageHeader {
    uint16_t width, height;
};

}  // namespace

bool detect_vga() { return machine().host->open_video(); }

void initgraph() {
    Graphics& gr = g();
    gr = Graphics{};
    gr.graphics_mode = true;
    touched();
}

void closegraph() {
    g().graphics_mode = false;
    machine().host->close_video();
}

int getmaxx() { return screen_width - 1; }
int getmaxy() { return screen_height - 1; }

void setviewport(int x1, int y1, int x2, int y2, bool clip) { g().view = {x1, y1, x2, y2, clip}; }
Viewport getviewsettings() { return g().view; }

void setcolor(int c) { g().color = static_cast<uint8_t>(c); }
int getcolor() { return g().color; }
void setbkcolor(int c) {
    g().background = static_cast<uint8_t>(c & 15);
    g().palette[0] = static_cast<uint8_t>(g().palette[c & 15]);
    touched();
}
void setfillstyle(int pattern, int c) {
    g().fill_pattern = pattern;
    g().fill_color = static_cast<uint8_t>(c);
}
void setlinestyle(int thickness) { g().thickness = thickness == thick_width ? 3 : 1; }

void bar(int x1, int y1, int x2, int y2) {
    Limits lim = limits();
    const Viewport& v = g().view;
    int left = std::max(x1 + v.x1, lim.x1), right = std::min(x2 + v.x1, lim.x2);
    int top = std::max(y1 + v.y1, lim.y1), bottom = std::min(y2 + v.y1, lim.y2);
    if (left > right || top > bottom) return;
    auto c = static_cast<uint8_t>(g().fill_pattern == empty_fill ? g().background : g().fill_color & 15);
    for (int y = top; y <= bottom; ++y)
        std::memset(&g().screen[y * screen_width + left], c, static_cast<size_t>(right - left + 1));
    touched(left, top, right, bottom);
}

void line(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2, g().color, g().thickness);
    plotted();
}

void rectangle(int x1, int y1, int x2, int y2) {
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

void putpixel(int x, int y, int c) {
    plot(x, y, static_cast<uint8_t>(c), limits());
    plotted();
}

int getpixel(int x, int y) {
    int sx = x + g().view.x1, sy = y + g().view.y1;
    if (sx < 0 || sx >= screen_width || sy < 0 || sy >= screen_height) return 0;
    return g().screen[sy * screen_width + sx];
}

uint32_t imagesize(int x1, int y1, int x2, int y2) {
    auto w = static_cast<uint32_t>(std::abs(x2 - x1) + 1), h = static_cast<uint32_t>(std::abs(y2 - y1) + 1);
    return static_cast<uint32_t>(sizeof(ImageHeader)) + w * h;
}

void getimage(int x1, int y1, int x2, int y2, uint8_t* image) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    ImageHeader h{static_cast<uint16_t>(x2 - x1 + 1), static_cast<uint16_t>(y2 - y1 + 1)};
    std::memcpy(image, &h, sizeof h);
    uint8_t* out = image + sizeof h;
    for (int y = y1; y <= y2; ++y) {
        int sy = y + g().view.y1;
        int sx = x1 + g().view.x1;
        if (sy >= 0 && sy < screen_height && sx >= 0 && sx + h.width <= screen_width) {
            std::memcpy(out, &g().screen[sy * screen_width + sx], h.width);
            out += h.width;
            continue;
        }
        for (int x = x1; x <= x2; ++x) *out++ = static_cast<uint8_t>(getpixel(x, y));
    }
}

namespace {

// An image's bytes onto the screen, each kept to the sixteen colours, eight
// at a time: the byte loop, which a build at -O2 leaves as it is (the image
// might overlap the screen, for all the compiler knows), took five times as
// long.
void copy_colours(uint8_t* to, const uint8_t* from, int n) {
    constexpr uint64_t low_nibbles = 0x0F0F0F0F0F0F0F0Full;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, from + i, sizeof eight);
        eight &= low_nibbles;
        std::memcpy(to + i, &eight, sizeof eight);
    }
    for (; i < n; ++i) to[i] = from[i] & 15;
}

}  // namespace

void putimage(int x, int y, const uint8_t* image) {
    ImageHeader h;
    std::memcpy(&h, image, sizeof h);
    const uint8_t* in = image + sizeof h;
    const Limits lim = limits();
    const Viewport& v = g().view;
    const int left = std::max(x + v.x1, lim.x1), right = std::min(x + v.x1 + h.width - 1, lim.x2);
    const int top = std::max(y + v.y1, lim.y1), bottom = std::min(y + v.y1 + h.height - 1, lim.y2);
    if (left > right || top > bottom) return;
    uint8_t* screen = g().screen.data();
    for (int sy = top; sy <= bottom; ++sy) {
        const uint8_t* from = in + (sy - y - v.y1) * h.width + (left - x - v.x1);
        copy_colours(screen + sy * screen_width + left, from, right - left + 1);
    }
    touched(left, top, right, bottom);
}

void settextstyle(int font, int direction, int size) {
    g().font = font == small_font ? small_font : default_font;
    g().direction = direction;
    g().char_size = size;
}

void setusercharsize(int mult_x, int div_x, int mult_y, int div_y) {
    Graphics& gr = g();
    gr.mult_x = mult_x;
    gr.div_x = div_x > 0 ? div_x : 1;
    gr.mult_y = mult_y;
    gr.div_y = div_y > 0 ? div_y : 1;
}

TextSettings gettextsettings() { return {g().font, g().direction, g().char_size}; }

void outtextgrid(int x, int y, std::string_view text, int pitch) {
    Machine& m = machine();
    Graphics& gr = m.gfx;
    if (gr.font != small_font) {
        for (size_t k = 0; k < text.size(); ++k) outtextxy(x + static_cast<int>(k) * pitch, y, text.substr(k, 1));
        return;
    }
    int mx = gr.mult_x, dx = gr.div_x, my = gr.mult_y, dy = gr.div_y;
    if (gr.char_size > 0) mx = my = gr.char_size, dx = dy = 1;
    GlyphCache& cache = glyphs_of_size(mx, dx, my, dy);
    for (size_t k = 0; k < text.size(); ++k)
        traced_glyph(m, traced(cache, static_cast<uint8_t>(text[k])), x + static_cast<int>(k) * pitch, y);
}

void outtextxy(int x, int y, std::string_view text) {
    Machine& m = machine();
    Graphics& gr = m.gfx;
    if (gr.font == small_font && text.size() == 1) {
        outtextgrid(x, y, text, 0);
        return;
    }
    Limits lim = limits();
    if (gr.font == small_font) {
        int mx = gr.mult_x, dx = gr.div_x, my = gr.mult_y, dy = gr.div_y;
        if (gr.char_size > 0) mx = my = gr.char_size, dx = dy = 1;
        stroked_text(text, mx, dx, my, dy,
                     [&](const Segment& s) { thin_line(x + s.x1, y + s.y1, x + s.x2, y + s.y2, gr.color, lim); });
    } else {
        int size = std::max(gr.char_size, 1);
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = glyph8x8(static_cast<uint8_t>(text[i]));
            int cx = x + static_cast<int>(i) * 8 * size;
            if (size == 1 && bitmap_glyph(rows, cx, y, gr.color, lim)) continue;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (rows[r] & (0x80 >> c))
                        for (int py = 0; py < size; ++py)
                            for (int px = 0; px < size; ++px)
                                plot(cx + c * size + px, y + r * size + py, gr.color, lim);
        }
    }
    plotted();
}

void setpalette(int i, int value) {
    g().palette[i & 15] = static_cast<uint8_t>(value & 63);
    touched();
}

std::array<uint8_t, 16> getpalette() { return g().palette; }

Rgb dac_read(int reg) { return g().dac[reg & 255]; }

void dac_write(int reg, Rgb rgb) {
    for (auto& v : rgb) v &= 63;
    g().dac[reg & 255] = rgb;
    touched();
}

}  // namespace pc
