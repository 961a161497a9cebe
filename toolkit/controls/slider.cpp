// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/controls/slider.h"

#include "pc/graph.h"
#include "toolkit/controls/buttons.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace toolkit {

namespace {

// The slider described along its length, so that one set of steps serves
// both orientations: `along` maps a distance from the start to (x, y).
struct Geometry {
    int x, y, w, h;
    bool vertical;
    int s, l;  // thickness and length

    Geometry(int x_, int y_, int w_, int h_)
        : x(x_), y(y_), w(w_), h(h_), vertical(w_ < h_), s(vertical ? w_ : h_), l(vertical ? h_ : w_) {}

    int px(int along) const { return vertical ? x : x + along; }
    int py(int along) const { return vertical ? y + along : y; }
    // A piece of the slider from `along`, `length` long, the full thickness.
    int pw(int length) const { return vertical ? w : length; }
    int ph(int length) const { return vertical ? length : h; }
    char first_glyph() const { return vertical ? char(30) : char(17); }
    char second_glyph() const { return vertical ? char(31) : char(16); }
};

bool hit(const Geometry& g, int along, int length) {
    return areaw(static_cast<uint16_t>(g.px(along)), static_cast<uint16_t>(g.py(along)),
                 static_cast<uint16_t>(g.pw(length)), static_cast<uint16_t>(g.ph(length)));
}

// The click's distance from the start of the track.
int track_distance(const Geometry& g) {
    const Window& w = wins.win[wins.pwin];
    return g.vertical ? in.mouse_clicked_y - (w.y + g.y + g.s) : in.mouse_clicked_x - (w.x + g.x + g.s);
}

// An arrow steps on the press and, while the button stays down, once a clock
// tick (18.2 a second), not on every poll: today's poll loop runs thousands
// of times a second, far faster than a person can follow the list. Any other
// tick is a later one: the count starts again from 0 at midnight.
bool arrow_steps() {
    int32_t now = ticks();
    if (in.key == ev_left_held && now == sliders.arrow_tick) return false;
    sliders.arrow_tick = now;
    return true;
}

void follow_mouse(const Geometry& g, int16_t& position, uint16_t visible, uint16_t total) {
    if (in.key != ev_left_press && in.key != ev_left_held) return;
    int range = total - visible;
    int track = g.l - 2 * g.s;
    if (hit(g, 0, g.s)) {
        if (position > 0 && arrow_steps()) --position;
    } else if (hit(g, g.l - g.s, g.s)) {
        if (position + visible < total && arrow_steps()) ++position;
    } else if (hit(g, g.s, track)) {
        position = static_cast<int16_t>(static_cast<double>(track_distance(g)) / track * range);
    }
}

void draw_arrows(const Geometry& g) {
    bool release = in.key == ev_left_release;
    bool press = in.key == ev_left_press;
    if (wins.first || release) {
        button(g.px(0), g.py(0), g.s, g.s, g.first_glyph(), false);
        button(g.px(g.l - g.s), g.py(g.l - g.s), g.s, g.s, g.second_glyph(), false);
    }
    if (press && hit(g, 0, g.s)) button(g.px(0), g.py(0), g.s, g.s, g.first_glyph(), true);
    if (press && hit(g, g.l - g.s, g.s)) button(g.px(g.l - g.s), g.py(g.l - g.s), g.s, g.s, g.second_glyph(), true);
}

// Clears a stretch of the track inside the frame; nothing when it is empty.
void clear_track(const Geometry& g, int along, int length) {
    if (g.vertical) boxcol(g.x + 1, g.y + along, g.w - 3, length, cfg.cwindow);
    else boxcol(g.x + along, g.y + 1, length, g.h - 3, cfg.cwindow);
}

void draw_thumb(const Geometry& g, int16_t position, uint16_t visible, uint16_t total) {
    double shown = static_cast<double>(visible) / total;
    int range = total - visible;
    int a = static_cast<int>(static_cast<double>(position) / range * (1 - shown) * (g.l - 3 * g.s - 1));
    int b = static_cast<int>(shown * (g.l - 3 * g.s));
    button(g.px(g.s + a), g.py(g.s + a), g.pw(g.s + b + 1), g.ph(g.s + b + 1), ' ', false);
    clear_track(g, g.s, a);
    clear_track(g, 2 * g.s + a + b, g.l - 3 * g.s - 1 - a - b);
}

}  // namespace

bool slider(int x, int y, int w, int h, int16_t& position, uint16_t visible, uint16_t total, uint8_t number) {
    if (total <= visible) return false;
    // Numbers outside the table have no remembered position to compare with.
    if (number < 1 || number > slider_count) return false;
    Geometry g(x, y, w, h);
    int16_t& drawn = sliders.drawn[number - 1];

    mouse_cursor(false);
    follow_mouse(g, position, visible, total);
    draw_arrows(g);
    mouse_cursor(true);
    if (position >= 0 && position == drawn && !wins.first) return false;

    drawn = position;
    bool changed = !wins.first;
    mouse_cursor(false);
    if (wins.first) {
        pc::setcolor(cfg.cframe);
        pc::rectangle(x, y, x + w - 1, y + h - 1);
    }
    draw_thumb(g, position, visible, total);
    mouse_cursor(true);
    return changed;
}

}  // namespace toolkit
