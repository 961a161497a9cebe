// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/dom_keys.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "hosts/shared/keys.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace hosts {
using namespace pc;

namespace {

struct CodeScan {
    std::string_view code;
    uint8_t scan;
};

// Every key of a PC keyboard by the name the browser gives it.
constexpr CodeScan code_scans[] = {
    {"Escape", 0x01},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"NumpadEnter", 0x1C},
    {"ControlLeft", 0x1D},
    {"ControlRight", 0x1D},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"ShiftLeft", 0x2A},
    {"Backslash", 0x2B},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"NumpadDivide", 0x35},
    {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37},
    {"AltLeft", 0x38},
    {"AltRight", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"NumpadSubtract", 0x4A},
    {"NumpadAdd", 0x4E},
    {"IntlBackslash", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"MetaLeft", 0x5B},
    {"OSLeft", 0x5B},
    {"MetaRight", 0x5C},
    {"OSRight", 0x5C},
    {"ContextMenu", 0x5D},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"Home", 0x47},
    {"ArrowUp", 0x48},
    {"PageUp", 0x49},
    {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D},
    {"End", 0x4F},
    {"ArrowDown", 0x50},
    {"PageDown", 0x51},
    {"Insert", 0x52},
    {"Delete", 0x53},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
};

constexpr std::array<std::string_view, 10> grey_codes = {"Home", "ArrowUp",   "PageUp",   "ArrowLeft", "ArrowRight",
                                                         "End",  "ArrowDown", "PageDown", "Insert",    "Delete"};

// The one character of a DOM key value, or 0 for a named key ("Enter",
// "Dead", "Unidentified") or several characters.
char32_t character_of(std::string_view key) {
    if (key.empty()) return 0;
    size_t pos = 0;
    const char32_t c = next_utf8(key, pos);
    return pos == key.size() && c != 0xFFFD ? c : 0;
}

// The letter a key stands for on the layout ('a' to 'z'), or 0. A layout
// without Latin letters keeps the physical one, so Ctrl and Alt combinations
// still work there.
int letter_of(const DomKeyEvent& e, char32_t typed) {
    if (typed >= 'a' && typed <= 'z') return static_cast<int>(typed);
    if (typed >= 'A' && typed <= 'Z') return static_cast<int>(typed - 'A' + 'a');
    const bool letter_key = e.code.size() == 4 && e.code.substr(0, 3) == "Key" && e.code[3] >= 'A' && e.code[3] <= 'Z';
    if (letter_key && typed > 0x7F) return 'a' + (e.code[3] - 'A');
    return 0;
}

void type(uint8_t scan, char32_t typed, std::string_view key) {
    key_press(scan, -1);
    if (typed)
        for (uint8_t c : to_cp437(key)) key_text(c);
}

}  // namespace

uint8_t dom_scan_code(std::string_view code, bool& grey) {
    grey = false;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return letter_scan_code('a' + (code[3] - 'A'));
    for (std::string_view g : grey_codes)
        if (g == code) grey = true;
    for (const CodeScan& c : code_scans)
        if (c.code == code) return c.scan;
    return 0;
}

namespace {

bool one_of(std::string_view code, std::initializer_list<std::string_view> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool letter_in(int letter, std::string_view letters) {
    return letter != 0 && letters.find(static_cast<char>(letter)) != std::string_view::npos;
}

}  // namespace

bool browser_shortcut(const DomKeyEvent& e) {
    const int letter = letter_of(e, character_of(e.key));
    if (e.alt && !e.ctrl)  // back, forward, home page; the address bar
        return !e.shift && (one_of(e.code, {"ArrowLeft", "ArrowRight", "Home"}) || letter == 'd');
    if (!e.ctrl || e.alt) return false;
    // Zoom in, out and back, on the main keys and the keypad.
    if (one_of(e.code, {"Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0"})) return true;
    // With Shift: hard reload, developer tools (I, J, C), bookmarks bar and
    // manager (B, O), clearing the browsing data.
    if (e.shift) return letter_in(letter, "rijcbo") || e.code == "Delete";
    // Reload, address bar, bookmark, downloads, view source, open a file,
    // find again, search. The game's own (S, Q, P, and the editor's F, H,
    // K, Y, B, C, V) stay the game's.
    return letter_in(letter, "rldjuoge");
}

bool editor_only(const DomKeyEvent& e) {
    if (one_of(e.code, {"F6", "F7", "F8", "F10"})) return true;
    if (e.ctrl == e.alt) return false;  // plain keys, and Ctrl+Alt (AltGr on some systems)
    const char32_t typed = character_of(e.key);
    // Only a key that types a digit: AltGr+7 types "{" on a German layout.
    if (typed >= '1' && typed <= '9') return true;
    return letter_in(letter_of(e, typed), e.ctrl ? "abcdefghijklmnortuvwxyz" : "abdefghijklmnoqrstuvwxyz");
}

namespace {
// F11 (full screen) and F12 (developer tools) reach the machine and stay
// the browser's as well.
bool browser_keeps(uint8_t scan) { return scan == 0x57 || scan == 0x58; }
}  // namespace

bool DomKeys::down(const DomKeyEvent& e) {
    if (browser_shortcut(e)) return false;
    if (key_use() != KeyUse::editor && editor_only(e)) return false;
    bool grey = false;
    const uint8_t scan = dom_scan_code(e.code, grey);
    if (scan == 0) return false;
    if (e.code == "AltRight") right_alt_held_ = true;
    if (e.repeat) return true;  // the machine makes its own repeats
    if (scan == 0x1C && e.alt) {
        fullscreen_request_ = true;
        return true;
    }
    const char32_t typed = character_of(e.key);
    const bool keypad = e.code.substr(0, 6) == "Numpad";
    // The browser tells NumLock only through what a keypad key types.
    const bool num_lock = keypad && (typed != 0) != e.shift;
    const KeyModifiers mods{e.shift, e.ctrl, e.alt, e.alt && !right_alt_held_, num_lock};
    const KeyEntry entry = key_entry({scan, grey, letter_of(e, typed)}, mods);
    switch (entry.kind) {
    case KeyEntry::word: key_press(scan, entry.bios); break;
    case KeyEntry::text: type(scan, typed, e.key); break;
    case KeyEntry::right_alt:
        // Right Alt that types the key's own letter or digit is Alt; one that
        // types something else (@ \ { on a German layout) is AltGr.
        if ((typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9') ||
            !typed)
            key_press(scan, entry.bios);
        else type(scan, typed, e.key);
        break;
    }
    return !browser_keeps(scan);
}

bool DomKeys::up(const DomKeyEvent& e) {
    bool grey = false;
    const uint8_t scan = dom_scan_code(e.code, grey);
    if (scan == 0) return false;
    if (e.code == "AltRight") right_alt_held_ = false;
    key_release(scan);
    return !browser_keeps(scan);
}

void DomKeys::release_all() {
    right_alt_held_ = false;
    // The held key stops repeating, as if it came up.
    if (const int held = machine().kbd.held_scan; held >= 0) key_release(static_cast<uint8_t>(held));
}

bool DomKeys::take_fullscreen_request() { return std::exchange(fullscreen_request_, false); }

}  // namespace hosts
