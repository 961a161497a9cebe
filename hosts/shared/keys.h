// SPDX-License-Identifier: GPL-2.0-or-later
// What a key of today's keyboard puts into the PC's keyboard controller and
// BIOS buffer, whatever host reported it. A host names the key by its set-1
// make code and says what the layout and the modifiers make of it; the
// translation from there is the same for every host.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hosts {

struct KeyModifiers {
    bool shift = false, ctrl = false;
    bool alt = false;       // either Alt key
    bool left_alt = false;  // the left one, which is Alt on every layout
    bool num_lock = false;
};

// A key going down: its make code; grey for the separate cursor and editing
// keys (Insert to PgDn and the arrows), not those of the keypad, which share
// their codes; the letter 'a' to 'z' that it stands for on the layout, or 0.
struct KeyDown {
    uint8_t scan = 0;
    bool grey = false;
    int letter = 0;
};

// What the machine gets for a key going down.
struct KeyEntry {
    enum Kind {
        word,       // key_press(scan, bios); bios -1 stores nothing
        text,       // key_press(scan, -1), then the character the layout types as key_text
        right_alt,  // Alt (bios) if the layout types only the key's own character, else AltGr: text
    } kind = word;
    int bios = -1;
};
KeyEntry key_entry(const KeyDown& key, const KeyModifiers& mods);

// The set-1 make code of a letter key 'a' to 'z' on the US layout.
uint8_t letter_scan_code(int letter);

// The next character of UTF-8 text at pos (advanced past it); a malformed
// sequence gives U+FFFD, which no code page holds.
char32_t next_utf8(std::string_view s, size_t& pos);

// The code-page-437 bytes of UTF-8 text; characters outside it are dropped.
std::vector<uint8_t> to_cp437(std::string_view utf8);

}  // namespace hosts
