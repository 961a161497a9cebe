// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as the BIOS and the keyboard controller show it.
#pragma once

#include <cstdint>

namespace pc {

// What the program reads the keys for. A host whose keyboard is shown only
// on demand (a phone's) shows it while text is typed; a browser keeps its own
// shortcuts where the program has no use for them.
enum class KeyUse : uint8_t {
    game,    // commands: the game, the menus, the dialogs' buttons
    text,    // a text field takes what is typed
    editor,  // the text editor: typing and its command keys
};

KeyUse key_use();

// Sets the key use for as long as it lives and gives the one before back at
// its end, so that a text field inside the editor hands the keys back to it.
class KeyUseHeld {
public:
    explicit KeyUseHeld(KeyUse use);
    ~KeyUseHeld();
    KeyUseHeld(const KeyUseHeld&) = delete;
    KeyUseHeld& operator=(const KeyUseHeld&) = delete;

private:
    KeyUse previous_;
};

// A key word waits in the BIOS buffer.
bool keypressed();

// Reads one character: an ordinary key gives its character; an extended key
// gives 0, and the next call gives its scan code. Waits when none is there.
uint8_t readkey();

// The last byte of the keyboard controller: a make code below 128,
// a break code (make + 128) after a release.
uint8_t lastscan();

// The typematic setting of the AT keyboard: delay 0 to 3 for 250 to 1000 ms,
// rate 0 to 31 for 30 down to 2 repeats per second.
void set_typematic(int delay_code, int rate_code);

// Microseconds between repeats for an AT rate code.
int64_t repeat_interval_us(int rate_code);

// Puts the repeats that are due by `now` into the buffer (called by the machine).
void repeat_keys(int64_t now);

}  // namespace pc
