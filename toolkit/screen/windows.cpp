// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/screen/windows.h"

#include "pc/graph.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"

namespace toolkit {

using namespace pc;

namespace {

// A refused opening is counted because its caller will still call `restorewindow`, which then only
// takes the count down instead of closing a window that did open.
bool refuse_when_full() {
    if (room_for_window()) return false;
    ++wins.refused;
    beep();
    return true;
}

// Steps common to both kinds of window: save the area under it in the current
// viewport, then (after drawing) record it relative to its parent.
uint8_t save_area(int x, int y, int dx, int dy, Window& slot) {
    // The pointer must be off the screen before `getimage`, or it would be saved with the
    // background and painted back later; `opened` shows it again.
    mouse_cursor(false);
    uint8_t n = ++wins.nwin;
    slot.size = imagesize(x, y, x + dx, y + dy);
    slot.ref.assign(slot.size, 0);
    getimage(x, y, x + dx, y + dy, slot.ref.data());
    return n;
}

// A window opened over a background panel belongs to the screen.
const Window& parent() {
    // This changes `pwin` as well as reading it, so the later call from `record` finds the same
    // parent.
    if (wins.win[wins.pwin].back) wins.pwin = 0;
    return wins.win[wins.pwin];
}

void record(uint8_t n, Window&& slot, int x, int y, int dx, int dy) {
    // Turns viewport coordinates into screen ones: x = 20 in a parent at 100 is stored as 120. It
    // must run before `opened` makes the new window current.
    const Window& p = parent();
    slot.x = static_cast<uint16_t>(p.x + x);
    slot.y = static_cast<uint16_t>(p.y + y);
    slot.dx = static_cast<uint16_t>(dx);
    slot.dy = static_cast<uint16_t>(dy);
    slot.back = false;
    wins.win[n] = std::move(slot);
}

void opened(uint8_t n) {
    wins.pwin = n;
    mouse_cursor(true);
    wins.first = true;
}

}  // namespace

CurrentWindow currentwindow() { return {wins.pwin, wins.oldpwin, getviewsettings()}; }

// Sets both numbers directly, since `activewindow` would overwrite `oldpwin`.
void restorecurrent(const CurrentWindow& c) {
    wins.pwin = c.pwin;
    wins.oldpwin = c.oldpwin;
    setviewport(c.view.x1, c.view.y1, c.view.x2, c.view.y2, c.view.clip);
}

bool room_for_window() { return wins.nwin < maxwin; }

// The size includes the shadow: with dx = 200 the viewport ends at x + 192 and the right shadow
// strip starts at x + 193.
void savewindow(int x, int y, int dx, int dy, bool frame) {
    if (refuse_when_full()) return;
    Window slot;
    uint8_t n = save_area(x, y, dx, dy, slot);
    boxcol(x, y, dx - 8, dy - 8, cfg.cwindow);
    boxup(x, y, dx - 8, dy - 8);
    if (frame) framedn(x + 4, y + 4, dx - 16, dy - 16);
    if (cfg.shadowc) {
        boxcol(x + 8, y + dy - 7, dx - 8, 7, cfg.cshadow);
        boxcol(x + dx - 7, y + 8, 7, dy - 8, cfg.cshadow);
    }
    const Window& p = parent();
    setviewport(p.x + x, p.y + y, p.x + x + dx - 8, p.y + y + dy - 8, false);
    record(n, std::move(slot), x, y, dx, dy);
    opened(n);
}

void savewindow2(int x, int y, int dx, int dy, uint8_t c) {
    if (refuse_when_full()) return;
    Window slot;
    uint8_t n = save_area(x, y, dx, dy, slot);
    setfillstyle(solid_fill, c);
    bar(x, y, x + dx, y + dy);
    setcolor(cfg.cframe);
    rectangle(x, y, x + dx, y + dy);
    const Window& p = parent();
    setviewport(p.x + x, p.y + y, p.x + x + dx, p.y + y + dy, true);
    record(n, std::move(slot), x, y, dx, dy);
    opened(n);
}

void activewindow(uint8_t n) {
    wins.oldpwin = wins.pwin;
    wins.pwin = n;
    const Window& w = wins.win[n];
    setviewport(w.x, w.y, w.x + w.dx, w.y + w.dy, false);
}

void restorewindow() {
    // Openings are refused only when the table is full, so the refused windows are the innermost
    // and their closings come first.
    if (wins.refused > 0) {
        --wins.refused;
        return;
    }
    mouse_cursor(false);
    // The saved position is in screen coordinates, so the viewport has to be the whole screen.
    setviewport(0, 0, getmaxx(), getmaxy(), true);
    Window& w = wins.win[wins.pwin];
    if (!w.ref.empty()) putimage(w.x, w.y, w.ref.data());
    w.ref = {};
    // A zero width marks the slot as free. With windows 1 to 3 open, closing 2 leaves `nwin` at 3;
    // closing 3 then takes it down to 1.
    w.dx = 0;
    while (wins.win[wins.nwin].dx == 0) --wins.nwin;
    wins.pwin = wins.nwin;
    const Window& top = wins.win[wins.pwin];
    if (!top.back) setviewport(top.x, top.y, top.x + top.dx, top.y + top.dy, false);
    mouse_cursor(true);
}

}  // namespace toolkit
