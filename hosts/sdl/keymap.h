// SPDX-License-Identifier: GPL-2.0-or-later
// Turns SDL keyboard events into what a PC keyboard and its BIOS would have
// produced: set-1 scan codes and BIOS key words (keys.h), handed on through
// input.h.
// Pure translation with no display needed, so tests can drive it directly.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "hosts/shared/keys.h"

namespace hosts {

// The set-1 make code of a physical key, 0 for a key the PC did not have.
uint8_t pc_scan_code(SDL_Scancode key);

class KeyMapper {
public:
    // Translates one event (non-keyboard events are ignored). Returns true
    // for Alt+Enter, which goes no further: the host switches full screen.
    bool handle(const SDL_Event& event);

    // Delivers a key still waiting to learn whether Right Alt was AltGr;
    // the host calls it once the event queue is drained.
    void flush();

private:
    void key_down(const SDL_Keysym& key);
    void text(const char* utf8);

    // Whether the TEXTINPUT after the last key down carries its character,
    // rather than repeating a character the key already stored (or one the
    // OS typed for an Alt or Ctrl combination).
    bool want_text_ = false;

    // Right Alt is Alt on some layouts and AltGr on others; the key that went
    // down with it waits for its text to tell (see flush).
    struct Pending {
        uint8_t scan = 0;
        int alt_word = -1;
        SDL_Keycode base = 0;  // what the key types without modifiers
    };
    bool pending_ = false;
    Pending pending_key_;
};

}  // namespace hosts
