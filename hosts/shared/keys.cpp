// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/shared/keys.h"

#include <array>

namespace hosts {

namespace {

constexpr int no_entry = -1;

// Unicode of the code-page-437 bytes 128 to 255.
constexpr std::array<char16_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

int cp437_of(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    for (size_t i = 0; i < cp437_high.size(); ++i)
        if (char32_t{cp437_high[i]} == c) return static_cast<int>(128 + i);
    return -1;
}

// Shift, Ctrl, Alt, the locks and the Windows and menu keys fill no entry.
bool is_modifier(uint8_t scan) {
    switch (scan) {
    case 0x1D:
    case 0x2A:
    case 0x36:
    case 0x38:
    case 0x3A:
    case 0x45:
    case 0x46:
    case 0x5B:
    case 0x5C:
    case 0x5D: return true;
    default: return false;
    }
}

// F1 to F12 as 0 to 11, or -1.
int function_key_index(uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return scan - 0x3B;
    if (scan == 0x57 || scan == 0x58) return 10 + (scan - 0x57);
    return -1;
}

// The keys that are a cursor pad on the keypad (7 8 9, 4 5 6, 1 2 3, 0 .).
bool is_cursor_pad(uint8_t scan) { return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E; }

// The BIOS's extended code for F1 to F12, alone or with Shift, Ctrl, Alt.
int function_key_code(int index, bool shift, bool ctrl, bool alt) {
    const int column = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
    if (index < 10) return std::array{59, 84, 94, 104}[column] + index;
    return 133 + (index - 10) + 2 * column;
}

// Ctrl with a cursor or editing key (the enhanced keyboard's codes).
int ctrl_navigation_code(uint8_t scan) {
    switch (scan) {
    case 0x47: return 119;  // Home
    case 0x48: return 141;  // Up
    case 0x49: return 132;  // PgUp
    case 0x4B: return 115;  // Left
    case 0x4D: return 116;  // Right
    case 0x4F: return 117;  // End
    case 0x50: return 145;  // Down
    case 0x51: return 118;  // PgDn
    case 0x52: return 146;  // Ins
    case 0x53: return 147;  // Del
    }
    return 0;
}

}  // namespace

uint8_t letter_scan_code(int letter) {
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return letter >= 'a' && letter <= 'z' ? letters[letter - 'a'] : 0;
}

KeyEntry key_entry(const KeyDown& key, const KeyModifiers& mods) {
    const uint8_t scan = key.scan;
    const auto word = [scan](int character) { return KeyEntry{KeyEntry::word, scan << 8 | character}; };
    const auto extended = [](int code) { return KeyEntry{KeyEntry::word, code << 8}; };
    const KeyEntry nothing{KeyEntry::word, no_entry};

    if (is_modifier(scan)) return nothing;
    if (int f = function_key_index(scan); f >= 0)
        return extended(function_key_code(f, mods.shift, mods.ctrl, mods.alt));

    // The keypad is a cursor pad unless NumLock is on (Shift swaps the two).
    if (is_cursor_pad(scan) && (key.grey || mods.num_lock == mods.shift)) {
        if (mods.alt || scan == 0x4C) return nothing;  // keypad 5 moves nothing
        return extended(mods.ctrl ? ctrl_navigation_code(scan) : scan);
    }

    switch (scan) {
    case 0x01: return mods.alt ? nothing : word(27);                               // Esc
    case 0x0E: return mods.alt ? nothing : word(mods.ctrl ? 127 : 8);              // Backspace
    case 0x0F: return mods.alt || mods.ctrl ? nothing : word(mods.shift ? 0 : 9);  // Tab
    case 0x1C: return word(mods.ctrl ? 10 : 13);                                   // Enter
    default: break;
    }

    if (mods.alt) {
        int alt_word = no_entry;
        if (key.letter) alt_word = letter_scan_code(key.letter) << 8;
        else if (scan >= 0x02 && scan <= 0x0B) alt_word = (scan + 118) << 8;  // Alt+1..Alt+0: 120..129
        return {mods.left_alt ? KeyEntry::word : KeyEntry::right_alt, alt_word};
    }
    if (mods.ctrl) return key.letter ? word(key.letter - 'a' + 1) : nothing;

    // A character key: the layout tells which character it is.
    return {KeyEntry::text, no_entry};
}

char32_t next_utf8(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos++);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k, ++pos) {
        if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (byte(pos) & 0x3F);
    }
    return c;
}

std::vector<uint8_t> to_cp437(std::string_view utf8) {
    std::vector<uint8_t> out;
    for (size_t pos = 0; pos < utf8.size();)
        if (int c = cp437_of(next_utf8(utf8, pos)); c >= 0) out.push_back(static_cast<uint8_t>(c));
    return out;
}

}  // namespace hosts
