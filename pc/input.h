// SPDX-License-Identifier: GPL-2.0-or-later
// What a host hands to the machine: raw keyboard and mouse events, in the
// terms of the PC (scan code set 1, BIOS key words, mouse-driver pixels).
// Hosts call these from Host::pump; tests call them through the headless host.
#pragma once

#include <cstdint>

namespace pc {

// A key went down. scan is its set-1 make code (it becomes lastscan).
// bios is the BIOS key-buffer word to store, scan << 8 | character
// (character 0 for extended keys), or -1 when the key fills no buffer entry
// itself (a shift key, or a key whose character follows as key_text).
// The machine repeats the entry at the typematic rate while the key is held;
// hosts pass only the first press, never the OS's own repeats.
void key_press(uint8_t scan, int bios);

// The character of the key pressed last, known only after key_press (text
// input of the keyboard layout), as a code-page-437 byte. Stored with the
// scan code of that key, and repeated while it is held.
void key_text(uint8_t character);

// A key came up: lastscan becomes scan + 128; its repeat stops.
void key_release(uint8_t scan);

// The pointer moved to (x, y) in pixels of the 640 x 480 screen.
void mouse_move(int x, int y);

// Button 0 left, 1 right, 2 middle went down or up at the pointer's position,
// at_us the host's time of the event (Host::now_us). The mouse driver queues
// it and shows it to the program as the hardware would have: no earlier than
// its time, and one report period (10 ms) after the same button's previous
// transition, so a press and release that arrive together are still seen in
// two polls. Other buttons (wheel, side buttons) are dropped here.
void mouse_button(int button, bool down, int64_t at_us);
// The same at the host's time of the event being handed on (Host::event_time_us).
void mouse_button(int button, bool down);

// The user asked to close the window.
void request_close();

// The host's picture is out of date (window exposed, resized).
void invalidate_screen();

}  // namespace pc
