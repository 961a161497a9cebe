/*
 * Keeps the pointer's position, show counter, held buttons and click counts in the shared
 * machine's mouse record. Moves and button changes write it; mouse_status reads it, and the two
 * report calls also clear the count they return. Nothing is drawn here: visible changes only set
 * dirty flags, which present_now acts on later.
 */
#include "platform/mouse.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/machine.h"

namespace platform {

uint16_t mouse_reset() {
    Machine& m = machine();
    m.mouse.installed = m.host->has_mouse();
    if (!m.mouse.installed) return 0;
    m.mouse.counter = -1;
    m.mouse.count = {};
    m.pointer_dirty = true;
    return 0xFFFF;
}

void mouse_show() {
    Mouse& mo = machine().mouse;
    // Showing stops at 0, so extra shows are not saved up; two hides from 0 give -2 and need two
    // shows.
    if (mo.counter < 0) ++mo.counter;
    machine().pointer_dirty = true;
}

void mouse_hide() {
    Mouse& mo = machine().mouse;
    --mo.counter;
    machine().pointer_dirty = true;
}

MouseState mouse_status() {
    Mouse& mo = machine().mouse;
    return {mo.x, mo.y, mo.buttons};
}

ButtonReport mouse_presses(int button) {
    auto& c = machine().mouse.count[button];
    ButtonReport r{c.presses, c.press_x, c.press_y};
    c.presses = 0;
    return r;
}

ButtonReport mouse_releases(int button) {
    auto& c = machine().mouse.count[button];
    ButtonReport r{c.releases, c.release_x, c.release_y};
    c.releases = 0;
    return r;
}

void mouse_move(int x, int y) {
    Machine& m = machine();
    m.mouse.x = std::clamp(x, 0, screen_width - 1);
    m.mouse.y = std::clamp(y, 0, screen_height - 1);
    if (m.mouse.counter >= 0) m.pointer_dirty = true;
}

void mouse_button(int button, bool down) {
    Mouse& mo = machine().mouse;
    if (button < 0 || button > 2) return;
    auto bit = static_cast<uint8_t>(1 << button);
    auto& c = mo.count[button];
    if (down) {
        mo.buttons |= bit;
        ++c.presses;
        // The position is the one mouse_move last stored, so a move must be passed on before its
        // click.
        c.press_x = mo.x;
        c.press_y = mo.y;
    } else {
        mo.buttons &= static_cast<uint8_t>(~bit);
        ++c.releases;
        c.release_x = mo.x;
        c.release_y = mo.y;
    }
}

void request_close() { machine().close_requested = true; }

void invalidate_screen() {
    machine().screen_dirty = true;
    machine().damage.all();
}

}  // namespace platform

