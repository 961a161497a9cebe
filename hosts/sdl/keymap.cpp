// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/keymap.h"

#include <array>
#include <cstring>

#include "pc/input.h"

namespace hosts {
using namespace pc;

namespace {

// Turns SDL key events into scan codes and characters for the emulated keyboard. A key down is
// looked up by position for its scan code and by layout for its letter, and key_entry then decides
// its path: sent at once with a BIOS word, sent bare with the character following from the text
// event, or held back until Right Alt proves to be Alt or AltGr. The two flags want_text_ and
// pending_ carry that decision from one event to the next, so events must arrive in queue order,
// with flush() after the last.
constexpr int no_entry = -1;

bool is_enter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

// The letter a key stands for on the current layout ('a' to 'z'), or 0. A
// layout without Latin letters (Cyrillic, Greek) keeps the physical one, so
// Ctrl and Alt combinations still work there.
int letter_of(const SDL_Keysym& key) {
    if (key.sym >= 'a' && key.sym <= 'z') return key.sym;
    // A Cyrillic keycode such as 0x444 on the physical A key gives 'a'. ASCII punctuation on a
    // letter key stays below the bound and gives 0, since that layout does have Latin letters.
    if (key.sym > 0x7F && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'a' + (key.scancode - SDL_SCANCODE_A);
    return 0;
}

}  // namespace

uint8_t pc_scan_code(SDL_Scancode key) {
    // Indexed in SDL's order, 1 to 9, then 0, then the period: keypad 0 is index 9, hence 0x52.
    static constexpr uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return letter_scan_code('a' + (key - SDL_SCANCODE_A));
    // SDL places 0 after 9, as the PC's number row does, so 0 gives 0x02 + 9 = 0x0B.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1));
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_PERIOD) return keypad[key - SDL_SCANCODE_KP_1];
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x38;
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

bool KeyMapper::handle(const SDL_Event& event) {
    // A held key must reach the machine before whatever comes next, its own release included, or
    // presses and releases would swap order.
    if (pending_ && event.type != SDL_TEXTINPUT) flush();
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        want_text_ = false;                  // the text of a repeat or of Alt+Enter is not wanted either
        if (event.key.repeat) return false;  // the machine makes its own repeats
        if (is_enter(key.scancode) && (key.mod & KMOD_ALT)) return true;
        key_down(key);
        return false;
    }
    case SDL_KEYUP:
        if (uint8_t scan = pc_scan_code(event.key.keysym.scancode)) key_release(scan);
        return false;
    case SDL_TEXTINPUT: text(event.text.text); return false;
    default: return false;
    }
}

void KeyMapper::key_down(const SDL_Keysym& key) {
    const uint8_t scan = pc_scan_code(key.scancode);
    if (scan == 0) return;
    // KMOD_ALT matches either Alt key and KMOD_LALT the left one alone, which lets the two be told
    // apart.
    const KeyModifiers mods{(key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_ALT) != 0,
                            (key.mod & KMOD_LALT) != 0, (key.mod & KMOD_NUM) != 0};
    // The cursor block shares its codes with the keypad (Left and keypad 4 are both 0x4B), so this
    // flag keeps them distinct.
    const bool grey = key.scancode >= SDL_SCANCODE_INSERT && key.scancode <= SDL_SCANCODE_UP;
    const KeyEntry entry = key_entry({scan, grey, letter_of(key)}, mods);
    switch (entry.kind) {
    case KeyEntry::word: return key_press(scan, entry.bios);
    case KeyEntry::text:  // the layout's text input tells which character it is
        key_press(scan, no_entry);
        want_text_ = true;
        return;
    case KeyEntry::right_alt:
        // Nothing is sent yet: text() or flush() delivers the key.
        pending_ = true;
        pending_key_ = {scan, entry.bios, key.sym};
        return;
    }
}

void KeyMapper::text(const char* utf8) {
    // The length is bounded by the size of SDL's fixed text array.
    const std::string_view s(utf8, strnlen(utf8, SDL_TEXTINPUTEVENT_TEXT_SIZE));
    if (pending_) {
        // Right Alt that only echoes the key's own character is Alt; one
        // that types something else (@ \ { on a German layout) is AltGr.
        pending_ = false;
        size_t pos = 0;
        char32_t first = s.empty() ? 0 : next_utf8(s, pos);
        // With Shift or Caps Lock the echo is a capital, while the keycode is lower case: 'Q' must
        // still match 'q'.
        if (first >= 'A' && first <= 'Z') first += 'a' - 'A';
        if (first == static_cast<char32_t>(pending_key_.base))
            return key_press(pending_key_.scan, pending_key_.alt_word);
        key_press(pending_key_.scan, no_entry);
        // AltGr+Q giving '@' differs from 'q', so the press went out bare and this same text is
        // delivered below.
        want_text_ = true;
    }
    if (!want_text_) return;
    for (uint8_t c : to_cp437(s)) key_text(c);
}

// No text came for the held key, so Right Alt counts as Alt; a second call does nothing.
void KeyMapper::flush() {
    if (!pending_) return;
    pending_ = false;
    key_press(pending_key_.scan, pending_key_.alt_word);
}

}  // namespace hosts
