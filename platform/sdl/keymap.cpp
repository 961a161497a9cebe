/*
 * Turns SDL keyboard events into the machine's key presses, releases and typed characters.
 * KeyMapper::handle takes each event in turn: a press goes through key_down, which reports the
 * physical scan code and, where the key alone decides it, the character or extended code with it.
 * Ordinary character keys report no entry and leave the character to the SDL text event that
 * follows, so the user's layout decides it. A key struck with right Alt is held back until the
 * next event or flush() shows whether it was Alt or AltGr. So events must arrive in SDL's order,
 * with flush() after each batch.
 */
#include "platform/sdl/keymap.h"

#include <array>
#include <cstring>

#include "platform/input.h"

namespace platform {

namespace {

// Marks a press that enters no character of its own. The words built in key_down are a scan or
// extended code shifted up by 8 with a character below, so they are never negative and cannot be
// mistaken for it.
constexpr int no_entry = -1;

// Unicode of the code-page-437 bytes 128 to 255.
constexpr std::array<char16_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Plain ASCII keeps its value; the rest is searched for in the table, where the index plus 128 is
// the byte: U+00E9 stands at index 2 and gives 130. Control characters and DEL give -1, like a
// character the code page lacks.
int cp437_of(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    for (size_t i = 0; i < cp437_high.size(); ++i)
        if (cp437_high[i] == c) return static_cast<int>(128 + i);
    return -1;
}

// The next character of UTF-8 text at pos (advanced past it); a malformed
// sequence gives U+FFFD, which no code page holds.
char32_t next_utf8(std::string_view s, size_t& pos) {
    // Goes through unsigned char so that bytes from 0x80 up do not turn negative in the
    // comparisons below. The caller must pass a pos inside the text, as the lead byte is read
    // unchecked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos++);
    // The lead byte tells how many continuation bytes follow; -1 stands for a byte that cannot
    // start a character, such as a stray continuation byte.
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead: five, four or three of them for one, two or three extra
    // bytes. C3 A9 gives 3 from the lead, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k, ++pos) {
        // The offending byte is not consumed, so the next call reads it as a lead and a broken
        // sequence does not swallow the good character after it.
        if (pos >= s.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (byte(pos) & 0x3F);
    }
    return c;
}

// The scancode range runs over both Ctrl, Shift, Alt and GUI keys, which SDL numbers in one block.
bool is_modifier(SDL_Scancode key) {
    return (key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI) || key == SDL_SCANCODE_CAPSLOCK ||
           key == SDL_SCANCODE_NUMLOCKCLEAR || key == SDL_SCANCODE_SCROLLLOCK ||
           key == SDL_SCANCODE_APPLICATION;
}

bool is_enter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

// The BIOS's extended code for F1 to F12, alone or with Shift, Ctrl, Alt.
int function_key_code(int index, bool shift, bool ctrl, bool alt) {
    // When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift. The index counts
    // from 0, so Ctrl+F3 is 94 + 2 = 96. F11 and F12 lie in a block of their own with two codes to
    // a column: Shift+F12 is 133 + 1 + 2 = 136.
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

// The letter a key stands for on the current layout ('a' to 'z'), or 0. A
// layout without Latin letters (Cyrillic, Greek) keeps the physical one, so
// Ctrl and Alt combinations still work there.
int letter_of(const SDL_Keysym& key) {
    // The layout's letter comes first: on a French keyboard the key in the Q position counts as
    // 'a'. A letter position that types ASCII punctuation on the current layout gives 0, not its
    // physical letter.
    if (key.sym >= 'a' && key.sym <= 'z') return key.sym;
    if (key.sym > 0x7F && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'a' + (key.scancode - SDL_SCANCODE_A);
    return 0;
}

}  // namespace

// Goes by the key's position, not by the layout. Twin keys share one code (both Ctrl keys, Enter
// and keypad Enter, the arrows and the keypad), so press and release must both come through here
// to agree. 0 means the key has no code and is ignored by the callers.
uint8_t pc_scan_code(SDL_Scancode key) {
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    static constexpr uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return letters[key - SDL_SCANCODE_A];
    // SDL places 0 after 9, as the PC codes do, so 1 gives 0x02 and 0 gives 0x0B.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1));
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    // The table follows SDL's order: 1 to 9, then 0, then the period.
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_PERIOD) return keypad[key - SDL_SCANCODE_KP_1];
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    default: return 0;
    }
}

std::vector<uint8_t> to_cp437(std::string_view utf8) {
    std::vector<uint8_t> out;
    // The loop has no step of its own: next_utf8 moves on by at least one byte even on malformed
    // text, so it ends. Characters without a code-page byte are left out, so the result can be
    // shorter than the text or empty.
    for (size_t pos = 0; pos < utf8.size();)
        if (int c = cp437_of(next_utf8(utf8, pos)); c >= 0) out.push_back(static_cast<uint8_t>(c));
    return out;
}

// True asks the caller to toggle full screen; every other event gives false.
bool KeyMapper::handle(const SDL_Event& event) {
    // Only a text event can prove a held key to be AltGr. Anything else settles it as Alt first,
    // so that its press is reported before, say, its own release.
    if (pending_ && event.type != SDL_TEXTINPUT) flush();
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        want_text_ = false;  // the text of a repeat or of Alt+Enter is not wanted either
        if (event.key.repeat) return false;  // the machine makes its own repeats
        // Alt+Enter belongs to the window, so its press never reaches the machine.
        if (is_enter(key.scancode) && (key.mod & KMOD_ALT)) return true;
        key_down(key);
        return false;
    }
    case SDL_KEYUP:
        if (uint8_t scan = pc_scan_code(event.key.keysym.scancode)) key_release(scan);
        return false;
    case SDL_TEXTINPUT:
        text(event.text.text);
        return false;
    default:
        return false;
    }
}

void KeyMapper::key_down(const SDL_Keysym& key) {
    const uint8_t scan = pc_scan_code(key.scancode);
    // want_text_ is still false here, so text typed by a key without a PC code is dropped as well.
    if (scan == 0) return;
    const bool shift = key.mod & KMOD_SHIFT, ctrl = key.mod & KMOD_CTRL;
    const bool left_alt = key.mod & KMOD_LALT, alt = key.mod & KMOD_ALT;
    // The scan code goes in the high byte and the character in the low one: Ctrl+C is 0x2E03. An
    // extended code has a zero low byte: F1 is 59 << 8 = 0x3B00.
    const auto word = [scan](int character) { return scan << 8 | character; };
    const auto extended = [](int code) { return code << 8; };

    if (is_modifier(key.scancode)) return key_press(scan, no_entry);
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12)
        return key_press(scan, extended(function_key_code(key.scancode - SDL_SCANCODE_F1, shift, ctrl, alt)));

    // The keypad is a cursor pad unless NumLock is on (Shift swaps the two).
    const bool keypad = key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_PERIOD;
    // Digits need exactly one of NumLock and Shift. They then fall through to the character path
    // below, where the text event supplies them.
    const bool keypad_digits = keypad && ((key.mod & KMOD_NUM) != 0) != shift;
    if ((keypad && !keypad_digits) || (key.scancode >= SDL_SCANCODE_INSERT && key.scancode <= SDL_SCANCODE_UP)) {
        if (alt || scan == 0x4C) return key_press(scan, no_entry);  // keypad 5 moves nothing
        return key_press(scan, extended(ctrl ? ctrl_navigation_code(scan) : scan));
    }

    // These keys have fixed control characters, so they are settled here without waiting for text.
    // Shift+Tab enters character 0 under Tab's scan code.
    switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE: return key_press(scan, alt ? no_entry : word(27));
    case SDL_SCANCODE_BACKSPACE: return key_press(scan, alt ? no_entry : word(ctrl ? 127 : 8));
    case SDL_SCANCODE_TAB: return key_press(scan, alt || ctrl ? no_entry : word(shift ? 0 : 9));
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return key_press(scan, word(ctrl ? 10 : 13));
    default: break;
    }

    // The entry follows the layout's letter while the press keeps the physical code: Alt with the
    // French A key presses 0x10 but enters 0x1E00.
    const int letter = letter_of(key);
    if (alt) {
        int alt_word = no_entry;
        if (letter) alt_word = extended(pc_scan_code(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'))));
        else if (scan >= 0x02 && scan <= 0x0B) alt_word = extended(scan + 118);  // Alt+1..Alt+0: 120..129
        // Left Alt is never AltGr, so it is settled at once, even with right Alt held too. Right
        // Alt alone waits in pending_key_ for text() or flush().
        if (left_alt) return key_press(scan, alt_word);
        pending_ = true;
        pending_key_ = {scan, alt_word, key.sym};
        return;
    }
    // Ctrl+A to Ctrl+Z enter 1 to 26. Alt was tested before, so Ctrl+Alt counts as Alt.
    if (ctrl) return key_press(scan, letter ? word(letter - 'a' + 1) : no_entry);

    // A character key: the layout's text input tells which character it is.
    key_press(scan, no_entry);
    want_text_ = true;
}

void KeyMapper::text(const char* utf8) {
    // The length is bounded by the event's fixed text buffer.
    const std::string_view s(utf8, strnlen(utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE));
    if (pending_) {
        // Right Alt that only echoes the key's own character is Alt; one
        // that types something else (@ \ { on a German layout) is AltGr.
        pending_ = false;
        size_t pos = 0;
        char32_t first = s.empty() ? 0 : next_utf8(s, pos);
        // SDL's key symbol for a letter is lower case, so a capital from Shift or CapsLock is
        // folded before the comparison; otherwise right Alt+Shift+Q would pass for AltGr.
        if (first >= 'A' && first <= 'Z') first += 'a' - 'A';
        // Right Alt+Q that types "q" enters the Alt word 0x1000. If it types "@" instead, the
        // press goes out without an entry and the "@" follows as text.
        if (first == static_cast<char32_t>(pending_key_.base)) return key_press(pending_key_.scan, pending_key_.alt_word);
        key_press(pending_key_.scan, no_entry);
        want_text_ = true;
    }
    if (!want_text_) return;
    for (uint8_t c : to_cp437(s)) key_text(c);
}

// Called when the next event is not text and at the end of each batch. Text that comes later is
// dropped, because want_text_ is still false.
void KeyMapper::flush() {
    if (!pending_) return;
    pending_ = false;
    key_press(pending_key_.scan, pending_key_.alt_word);
}

}  // namespace platform
