// SPDX-License-Identifier: GPL-2.0-or-later
// The window stack: every dialog, menu and panel is a window whose opening
// saves the screen under it and whose closing puts that back. Slot 0 is the
// whole screen. The current window's top-left corner is the drawing origin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace toolkit {

// The deepest nesting the program reaches: the five game panels and the
// paused game's legend, a pull-down menu, the help editor opened from it
// with F1, one of the editor's boxes, and over that the close question and
// a hot key's box, one inside the other.
constexpr int maxwin = 11;

struct Window {
    uint32_t size = 0;         // bytes of the saved screen image
    uint16_t x = 0, y = 0;     // screen position of the top-left corner
    uint16_t dx = 0, dy = 0;   // extents as opened (with the shadow margin); dx 0 marks a free slot
    std::vector<uint8_t> ref;  // the saved screen image, owned by the slot
    bool back = false;         // a background panel
};

struct WindowStack {
    std::array<Window, maxwin + 1> win{};  // slot 0 is the whole screen
    uint8_t nwin = 0;                      // top slot in use
    uint8_t pwin = 0;                      // current window
    uint8_t oldpwin = 0;                   // current window before the last activewindow
    bool first = false;                    // set by every open; dialogs draw their fixed parts while true
    uint8_t refused = 0;                   // opens refused for want of a slot, each closed by its restorewindow
};

extern WindowStack& wins;

// The current window, the one current before it and the viewport, as an
// interrupted caller had them: what a hot key's action or the blanker gives back.
struct CurrentWindow {
    uint8_t pwin = 0, oldpwin = 0;
    pc::Viewport view;
};
CurrentWindow currentwindow();
void restorecurrent(const CurrentWindow& c);

// A box that can open from anywhere (a hot key's, the close question) asks
// first and is refused with a beep when no slot is left.
bool room_for_window();

// An open with every slot in use is refused with a beep: nothing is saved
// or drawn, the current window stays, and the matching restorewindow
// closes nothing.
void savewindow(int x, int y, int dx, int dy, bool frame);
void savewindow2(int x, int y, int dx, int dy, uint8_t c);
void activewindow(uint8_t n);
void restorewindow();

}  // namespace toolkit
