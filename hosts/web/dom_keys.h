// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the browser's keyboard events into what a PC keyboard and its BIOS
// would have produced (keys.h), handed on through input.h: DOM `code` names
// the physical key, DOM `key` carries the character the layout types.
#pragma once

#include <cstdint>
#include <string_view>

namespace hosts {

// The set-1 make code of a DOM key code, 0 for a key the PC did not have;
// grey is set for the separate cursor and editing keys.
uint8_t dom_scan_code(std::string_view code, bool& grey);

struct DomKeyEvent {
    std::string_view code, key;
    bool shift = false, ctrl = false, alt = false, repeat = false;
};

// A shortcut of the browser's that the game does not use (reload, zoom,
// back and forward, the address bar, bookmarks, the developer tools...):
// it passes to the browser and never reaches the machine.
bool browser_shortcut(const DomKeyEvent& e);

// A key only the editor has a use for (its Ctrl and Alt letters, F7 and
// the function keys nothing uses), or a Ctrl or Alt digit: outside the
// editor it is the browser's (find, history, the tabs, its menus). The game
// screen's own stay the game's everywhere: Ctrl+S, Ctrl+Q, Ctrl+P, Alt+C, Alt+P.
bool editor_only(const DomKeyEvent& e);

class DomKeys {
public:
    // A key went down. Returns true when the page keeps the key from the
    // browser's own use (every key the machine knows but the browser's
    // shortcuts, and outside the editor the editor's own keys).
    bool down(const DomKeyEvent& e);
    bool up(const DomKeyEvent& e);
    // The page lost the keyboard: keys held now will send no release here.
    void release_all();

    // Alt+Enter asked for full screen since the last call.
    bool take_fullscreen_request();

private:
    bool right_alt_held_ = false;
    bool fullscreen_request_ = false;
};

}  // namespace hosts
