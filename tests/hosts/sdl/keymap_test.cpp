// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL keyboard translation, driven with synthetic events: what a key on
// today's keyboard puts into the BIOS buffer of the machine.
#include "hosts/sdl/keymap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/support/still_host.h"

namespace hosts {
using namespace pc;
namespace {

using test::StillHost;

// Builds SDL key and text events by hand, feeds them to a KeyMapper and checks what arrives in the
// keyboard state of the emulated machine, so no window and no SDL event queue are needed. The
// mapper writes to the state behind machine(), which the fixture reads back as 16-bit BIOS
// entries: scan code in the high byte, character in the low one. The key table sends one complete
// keystroke per case. The separate tests call handle() themselves, because they depend on the
// order of events, on repeats, on the return value or on lastscan. The last test checks the code
// page conversion without a mapper.
SDL_Event key_event(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL states the direction twice, in type and in state; both are set alike, so the result does
    // not depend on which one the mapper reads.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    // The scancode names the place on the keyboard, sym what the layout puts there: the German z
    // has SDL_SCANCODE_Y with 'z'. Both must be given, since an entry may take its scan code from
    // one and its character from the text.
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    // No separate press of Shift, Ctrl or Alt has to come first in the table cases; the modifiers
    // are the ones given here.
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_event(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event was zeroed and the copy stops one byte short of the array, so the text stays
    // terminated at any length.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// GoogleTest makes a new fixture object for each test, so no mapper carries a pending key or a
// remembered repeat from one test into the next.
class KeyMapperTest : public ::testing::Test {
protected:
    // The machine is not a member of the fixture and outlives it; without this reset, entries from
    // an earlier test would still be in the buffer and spoil the exact comparisons.
    void SetUp() override { reset(host_); }

    // A key going down and up as SDL reports it, with the text the layout
    // typed for it (nullptr: none), then the end of the host's pump.
    void tap(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, const char* text = nullptr) {
        mapper_.handle(key_event(SDL_KEYDOWN, scancode, sym, mod));
        // The text has to come between press and release, as it belongs to the key just pressed.
        // With nullptr no text event is sent at all, which is not the same as an empty one.
        if (text) mapper_.handle(text_event(text));
        mapper_.handle(key_event(SDL_KEYUP, scancode, sym, mod));
        mapper_.flush();
    }

    // Copies the buffer and takes nothing out of it, so a test can call this several times and
    // sees everything gathered since the reset, oldest first.
    static std::vector<uint16_t> entries() {
        const auto& buf = machine().kbd.buffer;
        return {buf.begin(), buf.end()};
    }

    StillHost host_;
    KeyMapper mapper_;
};

// One keystroke and the exact entries it must leave, in order; an empty list means that the key
// must leave none. Example: german_z expects 0x157A, the scan code 0x15 of the place where a US
// keyboard has Y, and 0x7A for 'z'. The name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;  // the layout's key, unmodified
    Uint16 mod;
    const char* text;
    std::vector<uint16_t> expected;
};

// Keys on a US layout unless a German (QWERTZ) or French one is named.
const KeyCase key_cases[] = {
    // Characters come from the layout's text, in code page 437.
    {"a", SDL_SCANCODE_A, 'a', 0, "a", {0x1E61}},
    {"shift_a", SDL_SCANCODE_A, 'a', KMOD_LSHIFT, "A", {0x1E41}},
    {"space", SDL_SCANCODE_SPACE, ' ', 0, " ", {0x3920}},
    {"digit_1", SDL_SCANCODE_1, '1', 0, "1", {0x0231}},
    {"german_z", SDL_SCANCODE_Y, 'z', 0, "z", {0x157A}},
    {"german_a_umlaut", SDL_SCANCODE_APOSTROPHE, 0xE4, 0, "\u00e4", {0x2884}},
    {"german_o_umlaut", SDL_SCANCODE_SEMICOLON, 0xF6, 0, "\u00f6", {0x2794}},
    {"german_u_umlaut", SDL_SCANCODE_LEFTBRACKET, 0xFC, 0, "\u00fc", {0x1A81}},
    {"german_capital_a_umlaut", SDL_SCANCODE_APOSTROPHE, 0xE4, KMOD_LSHIFT, "\u00c4", {0x288E}},
    {"german_capital_o_umlaut", SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_LSHIFT, "\u00d6", {0x2799}},
    {"german_capital_u_umlaut", SDL_SCANCODE_LEFTBRACKET, 0xFC, KMOD_LSHIFT, "\u00dc", {0x1A9A}},
    {"german_sharp_s", SDL_SCANCODE_MINUS, 0xDF, 0, "\u00df", {0x0CE1}},
    {"french_e_acute", SDL_SCANCODE_2, 0xE9, 0, "\u00e9", {0x0382}},
    {"outside_cp437_dropped", SDL_SCANCODE_E, 'e', 0, "\u20ac", {}},
    {"dead_key_pair", SDL_SCANCODE_X, 'x', 0, "\u00e2x", {0x2D83, 0x2D78}},  // an accent with no partner
    {"dead_key_pair_partly_cp437", SDL_SCANCODE_X, 'x', 0, "\u00b4x", {0x2D78}},
    // Control characters.
    {"ctrl_a", SDL_SCANCODE_A, 'a', KMOD_LCTRL, nullptr, {0x1E01}},
    {"ctrl_b", SDL_SCANCODE_B, 'b', KMOD_LCTRL, nullptr, {0x3002}},
    {"ctrl_c", SDL_SCANCODE_C, 'c', KMOD_RCTRL, nullptr, {0x2E03}},
    {"ctrl_h", SDL_SCANCODE_H, 'h', KMOD_LCTRL, nullptr, {0x2308}},
    {"ctrl_k", SDL_SCANCODE_K, 'k', KMOD_LCTRL, nullptr, {0x250B}},
    {"ctrl_p", SDL_SCANCODE_P, 'p', KMOD_LCTRL, nullptr, {0x1910}},
    {"ctrl_q", SDL_SCANCODE_Q, 'q', KMOD_LCTRL, nullptr, {0x1011}},
    {"ctrl_s", SDL_SCANCODE_S, 's', KMOD_LCTRL, nullptr, {0x1F13}},
    {"ctrl_v", SDL_SCANCODE_V, 'v', KMOD_LCTRL, nullptr, {0x2F16}},
    {"ctrl_y", SDL_SCANCODE_Y, 'y', KMOD_LCTRL, nullptr, {0x1519}},
    {"ctrl_z", SDL_SCANCODE_Z, 'z', KMOD_LCTRL, nullptr, {0x2C1A}},
    {"ctrl_shift_s", SDL_SCANCODE_S, 's', KMOD_LCTRL | KMOD_LSHIFT, nullptr, {0x1F13}},
    {"german_ctrl_z", SDL_SCANCODE_Y, 'z', KMOD_LCTRL, nullptr, {0x151A}},
    {"cyrillic_ctrl_c", SDL_SCANCODE_C, 0x0441, KMOD_LCTRL, nullptr, {0x2E03}},
    {"ctrl_digit_none", SDL_SCANCODE_5, '5', KMOD_LCTRL, nullptr, {}},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, {0x0E08}},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr, {0x0F09}},
    {"shift_tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, nullptr, {0x0F00}},
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, {0x1C0D}},
    {"keypad_enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, nullptr, {0x1C0D}},
    {"esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, {0x011B}},
    // Alt gives the key's scan code alone, never its character as well.
    {"alt_c", SDL_SCANCODE_C, 'c', KMOD_LALT, "c", {0x2E00}},
    {"alt_p", SDL_SCANCODE_P, 'p', KMOD_LALT, "p", {0x1900}},
    {"alt_h", SDL_SCANCODE_H, 'h', KMOD_LALT, "h", {0x2300}},
    {"alt_shift_c", SDL_SCANCODE_C, 'c', KMOD_LALT | KMOD_LSHIFT, "C", {0x2E00}},
    {"alt_1", SDL_SCANCODE_1, '1', KMOD_LALT, "1", {0x7800}},
    {"alt_5", SDL_SCANCODE_5, '5', KMOD_LALT, "5", {0x7C00}},
    {"alt_0", SDL_SCANCODE_0, '0', KMOD_LALT, "0", {0x8100}},
    {"alt_comma_none", SDL_SCANCODE_COMMA, ',', KMOD_LALT, ",", {}},
    {"german_alt_z", SDL_SCANCODE_Y, 'z', KMOD_LALT, "z", {0x2C00}},
    {"french_alt_1", SDL_SCANCODE_1, '&', KMOD_LALT, "&", {0x7800}},
    // Right Alt is Alt where it only echoes the key, AltGr where it types.
    {"right_alt_c", SDL_SCANCODE_C, 'c', KMOD_RALT, "c", {0x2E00}},
    {"right_alt_c_silent", SDL_SCANCODE_C, 'c', KMOD_RALT, nullptr, {0x2E00}},
    {"right_alt_2", SDL_SCANCODE_2, '2', KMOD_RALT, "2", {0x7900}},
    {"german_altgr_q_at", SDL_SCANCODE_Q, 'q', KMOD_RALT, "@", {0x1040}},
    {"german_altgr_7_brace", SDL_SCANCODE_7, '7', KMOD_RALT, "{", {0x087B}},
    {"german_altgr_sharp_s_backslash", SDL_SCANCODE_MINUS, 0xDF, KMOD_RALT, "\\", {0x0C5C}},
    {"german_altgr_m_micro", SDL_SCANCODE_M, 'm', KMOD_RALT, "\u00b5", {0x32E6}},
    // Function keys, alone and with Shift, Ctrl, Alt.
    {"f1", SDL_SCANCODE_F1, SDLK_F1, 0, nullptr, {0x3B00}},
    {"f10", SDL_SCANCODE_F10, SDLK_F10, 0, nullptr, {0x4400}},
    {"f11", SDL_SCANCODE_F11, SDLK_F11, 0, nullptr, {0x8500}},
    {"f12", SDL_SCANCODE_F12, SDLK_F12, 0, nullptr, {0x8600}},
    {"shift_f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, nullptr, {0x5400}},
    {"ctrl_f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, nullptr, {0x6700}},
    {"alt_f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, nullptr, {0x6800}},
    {"alt_f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT, nullptr, {0x8C00}},
    // The cursor keys, from the grey cluster and from the keypad.
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, nullptr, {0x4700}},
    {"up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, {0x4800}},
    {"pgup", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, nullptr, {0x4900}},
    {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, {0x4B00}},
    {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, nullptr, {0x4D00}},
    {"end", SDL_SCANCODE_END, SDLK_END, 0, nullptr, {0x4F00}},
    {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, nullptr, {0x5000}},
    {"pgdn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, nullptr, {0x5100}},
    {"ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, nullptr, {0x5200}},
    {"del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, nullptr, {0x5300}},
    {"shift_left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT, nullptr, {0x4B00}},
    {"keypad_home", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, nullptr, {0x4700}},
    {"keypad_up", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, nullptr, {0x4800}},
    {"keypad_pgup", SDL_SCANCODE_KP_9, SDLK_KP_9, 0, nullptr, {0x4900}},
    {"keypad_left", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, nullptr, {0x4B00}},
    {"keypad_right", SDL_SCANCODE_KP_6, SDLK_KP_6, 0, nullptr, {0x4D00}},
    {"keypad_end", SDL_SCANCODE_KP_1, SDLK_KP_1, 0, nullptr, {0x4F00}},
    {"keypad_down", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, nullptr, {0x5000}},
    {"keypad_pgdn", SDL_SCANCODE_KP_3, SDLK_KP_3, 0, nullptr, {0x5100}},
    {"keypad_ins", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, nullptr, {0x5200}},
    {"keypad_del", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, nullptr, {0x5300}},
    {"keypad_5_nothing", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, nullptr, {}},
    {"numlock_keypad_7", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7", {0x4737}},
    {"numlock_keypad_period", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, ".", {0x532E}},
    {"numlock_shift_keypad_up", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, nullptr, {0x4800}},
    {"keypad_minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, "-", {0x4A2D}},
    {"ctrl_home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, nullptr, {0x7700}},
    {"ctrl_end", SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL, nullptr, {0x7500}},
    {"ctrl_pgup", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, nullptr, {0x8400}},
    {"ctrl_pgdn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_RCTRL, nullptr, {0x7600}},
    {"ctrl_left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, nullptr, {0x7300}},
    {"ctrl_right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, nullptr, {0x7400}},
    {"ctrl_keypad_left", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL, nullptr, {0x7300}},
    // The shift keys themselves fill no entry.
    {"left_shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, nullptr, {}},
    {"right_shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, nullptr, {}},
    {"left_ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, nullptr, {}},
    {"right_ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, nullptr, {}},
    {"left_alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, nullptr, {}},
    {"right_alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, nullptr, {}},
    {"caps_lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, nullptr, {}},
    {"unknown_key", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0, nullptr, {}},
};

// TEST_P needs a class that is both fixture and parameter source; through KeyMapperTest each case
// gets its own mapper and a reset machine.
class KeyTable : public KeyMapperTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, FillsTheBiosBuffer) {
    const KeyCase& c = GetParam();
    tap(c.scancode, c.sym, c.mod, c.text);
    // The whole list is compared, so an entry too many fails like a missing one. That is why the
    // Alt cases pass a text: alt_c sends "c" and still may leave only 0x2E00, without a second
    // entry 0x2E63.
    EXPECT_EQ(entries(), c.expected);
}

// Without the name function the cases would be numbered, and a failure would not tell which key it
// was.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// lastscan holds only the latest code, so it is checked after every event. A release is the press
// code plus 128: Right gives 0x4D and then 0xCD, left Shift 0x2A and then 0xAA.
TEST_F(KeyMapperTest, ScanCodesReachLastscan) {
    mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
    EXPECT_EQ(machine().kbd.lastscan, 0x2A);
    mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT));
    EXPECT_EQ(machine().kbd.lastscan, 0x4D);
    mapper_.handle(key_event(SDL_KEYUP, SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT));
    EXPECT_EQ(machine().kbd.lastscan, 0x4D + 128);
    // SDL reports the modifiers as they are after the change, so the release of Shift itself
    // carries none.
    mapper_.handle(key_event(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0));
    EXPECT_EQ(machine().kbd.lastscan, 0x2A + 128);
    // Shift changed lastscan but filled no entry, and it left the code of the cursor key as it is.
    EXPECT_EQ(entries(), (std::vector<uint16_t>{0x4D00}));
}

TEST_F(KeyMapperTest, OsRepeatsAndTheirTextAreIgnored) {
    mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0));
    mapper_.handle(text_event("a"));
    // A text event has no repeat flag of its own, so its text can be dropped only because of the
    // repeated key press just before it.
    for (int i = 0; i < 3; ++i) {
        mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', 0, 1));
        mapper_.handle(text_event("a"));
    }
    // A repeat counts for nothing even when no first press was seen; otherwise 0x4B00 would follow
    // in the buffer.
    mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 1));
    mapper_.handle(key_event(SDL_KEYUP, SDL_SCANCODE_A, 'a', 0));
    EXPECT_EQ(entries(), (std::vector<uint16_t>{0x1E61}));
}

// A true answer from handle() tells the caller that the key was Alt+Enter; either Alt and either
// Enter key will do.
TEST_F(KeyMapperTest, AltEnterGoesToTheHostOnly) {
    EXPECT_TRUE(mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)));
    // Plain Enter must answer false. It is sent as a repeat because a first press would store
    // 0x1C0D and break the check for an empty buffer below.
    EXPECT_FALSE(mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 1)));
    EXPECT_TRUE(entries().empty());
}

// A text event brings no scan code, so without a key before it there is nothing to fill the high
// byte of an entry.
TEST_F(KeyMapperTest, TextWithoutAKeyIsDropped) {
    mapper_.handle(text_event("x"));
    EXPECT_TRUE(entries().empty());
}

// With right Alt the press alone does not tell Alt from AltGr. A text "@" after Q makes it AltGr
// (0x1040), while an echoed "c" or no text makes it Alt (0x2E00), so the entry has to wait.
TEST_F(KeyMapperTest, RightAltKeyWaitsOnlyUntilTheNextEvent) {
    // No text followed the key: the next event (here the release) settles it as Alt.
    mapper_.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_P, 'p', KMOD_RALT));
    EXPECT_TRUE(entries().empty());
    // This one event does two things: it settles the waiting P and then reports its own release.
    // No flush() is called, so the entry can come only from here.
    mapper_.handle(key_event(SDL_KEYUP, SDL_SCANCODE_P, 'p', KMOD_RALT));
    EXPECT_EQ(entries(), (std::vector<uint16_t>{0x1900}));
    // The release code must be the last one written; settling the waiting key must not leave the
    // press code 0x19 behind.
    EXPECT_EQ(machine().kbd.lastscan, 0x19 + 128);
}

TEST(Cp437, ConvertsUtf8AndDropsTheRest) {
    // Seven characters go in and six bytes come out: the euro sign has no place in code page 437
    // and vanishes without a substitute, and those after it still convert.
    EXPECT_EQ(to_cp437("a\u00c4\u00e9\u00df\u20ac\u2591\u00a0"), (std::vector<uint8_t>{'a', 142, 130, 225, 176, 255}));
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xff escape. The invalid byte is skipped and reading goes on with 'b'; the lone \xc3 at the
    // end lacks its second byte and gives nothing.
    EXPECT_EQ(to_cp437("\xff"
                       "b\xc3"),
              (std::vector<uint8_t>{'b'}));  // malformed and cut-off sequences
    // The first two of the euro sign's three bytes: neither may come out as a character of its
    // own.
    EXPECT_EQ(to_cp437("\xe2\x82"), (std::vector<uint8_t>{}));
}

}  // namespace
}  // namespace hosts
