// SPDX-License-Identifier: GPL-2.0-or-later
// The page's keyboard translation, driven with the browser's key events: what
// a key puts into the BIOS buffer of the machine, the same as in the window.
#include "hosts/web/dom_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/still_host.h"

namespace hosts {
using namespace pc;
namespace {

using test::StillHost;

// One bit each, so a row can join them with |: ctrl | shift is 3, and event() takes the bits apart
// again into the separate flags a browser event carries.
enum Mods { none = 0, shift = 1, ctrl = 2, alt = 4 };

// One key press and the words it must leave in the buffer. The high byte of a word is the scan
// code and the low byte the character, so 0x1E61 is scan code 0x1E with 'a' (0x61). An empty list
// means the press must store nothing.
struct DomCase {
    const char* name;
    const char* code;
    const char* key;  // what the layout makes of it, modifiers applied
    int mods;
    std::vector<uint16_t> expected;
};

// Googletest builds a new fixture for each test, so keys_ starts without held keys, while the
// machine is global and has to be reset by SetUp. host_ is declared before keys_ and so is
// destroyed after it.
class DomKeysTest : public ::testing::Test {
protected:
    void SetUp() override { reset(host_); }
    // The mods become flags of this one event. No key event for Shift, Ctrl or Alt itself is sent,
    // so a test that needs the modifier key held, as the right Alt test does, must send that event
    // first.
    static DomKeyEvent event(const char* code, const char* key, int mods, bool repeat = false) {
        return {code, key, (mods & shift) != 0, (mods & ctrl) != 0, (mods & alt) != 0, repeat};
    }
    // A press and its release with the same flags. The answers of down() and up() are dropped
    // here; tests that care who gets the key call down() themselves.
    void tap(const char* code, const char* key, int mods) {
        keys_.down(event(code, key, mods));
        keys_.up(event(code, key, mods));
    }
    // A copy of the waiting words, oldest first, in a type that compares with the expected vector.
    // Nothing is taken out of the buffer, so it can be called again.
    static std::vector<uint16_t> entries() {
        const auto& buf = machine().kbd.buffer;
        return {buf.begin(), buf.end()};
    }
    StillHost host_;
    DomKeys keys_;
};

// The scan code follows the place of the key and the character follows the layout: on a German
// keyboard KeyY types z, so the word is 0x157A, with 0x15 for the place and 0x7A for z. Ctrl goes
// by the layout's letter too (0x1A for Ctrl+Z), but a Cyrillic letter has no control code, so KeyC
// falls back on its place and gives 0x03. A character has to exist in code page 437: a with an
// umlaut becomes 0x84, the euro sign nothing.
const DomCase dom_cases[] = {
    {"a", "KeyA", "a", none, {0x1E61}},
    {"shift_a", "KeyA", "A", shift, {0x1E41}},
    {"german_z", "KeyY", "z", none, {0x157A}},
    {"german_a_umlaut", "Quote", "\u00e4", none, {0x2884}},
    {"outside_cp437_dropped", "KeyE", "\u20ac", none, {}},
    {"dead_key", "BracketLeft", "Dead", none, {}},
    {"ctrl_s", "KeyS", "s", ctrl, {0x1F13}},
    {"german_ctrl_z", "KeyY", "z", ctrl, {0x151A}},
    {"cyrillic_ctrl_c", "KeyC", "\u0441", ctrl, {0x2E03}},
    {"alt_c", "KeyC", "c", alt, {0x2E00}},
    {"alt_1", "Digit1", "1", alt, {0x7800}},
    {"backspace", "Backspace", "Backspace", none, {0x0E08}},
    {"shift_tab", "Tab", "Tab", shift, {0x0F00}},
    {"keypad_enter", "NumpadEnter", "Enter", none, {0x1C0D}},
    {"esc", "Escape", "Escape", none, {0x011B}},
    {"f1", "F1", "F1", none, {0x3B00}},
    {"alt_f12", "F12", "F12", alt, {0x8C00}},
    {"left", "ArrowLeft", "ArrowLeft", none, {0x4B00}},
    {"ctrl_pgdn", "PageDown", "PageDown", ctrl, {0x7600}},
    {"keypad_home", "Numpad7", "Home", none, {0x4700}},
    {"numlock_keypad_7", "Numpad7", "7", none, {0x4737}},
    {"numlock_shift_keypad_up", "Numpad8", "ArrowUp", shift, {0x4800}},
    {"keypad_5_nothing", "Numpad5", "Clear", none, {}},
    {"keypad_minus", "NumpadSubtract", "-", none, {0x4A2D}},
    {"left_shift", "ShiftLeft", "Shift", shift, {}},
    {"unknown_key", "MediaPlayPause", "MediaPlayPause", none, {}},
};

class DomKeyTable : public DomKeysTest, public ::testing::WithParamInterface<DomCase> {};

// The editor use matters for rows such as alt_1: here it must store 0x7800, while on the game
// screen the same key is left to the browser, as the shortcut table below expects.
TEST_P(DomKeyTable, FillsTheBiosBufferAsTheWindowDoes) {
    const DomCase& c = GetParam();
    const KeyUseHeld editor(KeyUse::editor);  // where every key the PC had reaches the machine
    tap(c.code, c.key, c.mods);
    EXPECT_EQ(entries(), c.expected);
}

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// letters, digits and underscores, or googletest refuses it.
INSTANTIATE_TEST_SUITE_P(Keys, DomKeyTable, ::testing::ValuesIn(dom_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the key typed decides what the right Alt meant. KeyP still reports its own letter p, so it
// is Alt+P: scan code 0x19 with character 0. KeyQ reports @ instead of q, so it is a typed
// character: scan code 0x10 with 0x40. AltRight has to stay down around both taps, and its own
// release comes without the alt flag, as the modifier is up by then.
TEST_F(DomKeysTest, RightAltIsAltWhereItTypesTheKeyAndAltGrElsewhere) {
    keys_.down(event("AltRight", "Alt", alt));
    tap("KeyP", "p", alt);
    tap("KeyQ", "@", alt);  // a layout whose AltGr the browser reports as Alt
    keys_.up(event("AltRight", "Alt", none));
    EXPECT_EQ(entries(), (std::vector<uint16_t>{0x1900, 0x1040}));
}

// A true answer means the page keeps the key from the browser. The repeat must get that answer
// too, yet add no second word, because the machine makes its own repeats of a held key. The last
// scan code is then the release, 0x1E + 128 = 0x9E.
TEST_F(DomKeysTest, BrowserRepeatsAreIgnoredButKeptFromTheBrowser) {
    EXPECT_TRUE(keys_.down(event("KeyA", "a", none)));
    EXPECT_TRUE(keys_.down(event("KeyA", "a", none, true)));
    EXPECT_TRUE(keys_.up(event("KeyA", "a", none)));
    EXPECT_EQ(entries(), (std::vector<uint16_t>{0x1E61}));
    EXPECT_EQ(machine().kbd.lastscan, 0x1E + 128);
}

// Taking the request also clears it, so one press gives one switch: the first call answers true
// and the second false. The machine must not see the Enter, or the program would act on it as
// well.
TEST_F(DomKeysTest, AltEnterAsksForFullScreenOnly) {
    EXPECT_TRUE(keys_.down(event("Enter", "Enter", alt)));
    EXPECT_TRUE(keys_.take_fullscreen_request());
    EXPECT_FALSE(keys_.take_fullscreen_request());
    EXPECT_TRUE(entries().empty());
}

// No use is set here, unlike in the table test, where the editor gets Alt+F12. Ctrl+S at the end
// shows that down() does not simply turn every key away.
TEST_F(DomKeysTest, F11AndF12AndUnknownKeysStayTheBrowsers) {
    EXPECT_FALSE(keys_.down(event("F11", "F11", none)));
    EXPECT_FALSE(keys_.down(event("F12", "F12", none)));
    EXPECT_FALSE(keys_.down(event("BrowserBack", "BrowserBack", none)));
    EXPECT_TRUE(keys_.down(event("KeyS", "s", ctrl)));
}

// One key press and who must get it. The use defaults to the game screen, so a row names it just
// where the editor or a text field is reading.
struct Shortcut {
    const char* name;
    const char* code;
    const char* key;
    int mods;
    bool browsers;
    KeyUse use = KeyUse::game;  // what the program reads the keys for then
};

// The same press can change hands with the use: Ctrl+F belongs to the editor while that reads the
// keys, but to the browser on the game screen and in a text field. Letters are judged by the
// layout and not by place, so KeyO that reports r still reloads with Ctrl. With Alt the typed
// character counts: Alt+1 reporting 1 is the browser's, but Digit7 reporting a brace in a text
// field is typing and stays with the page.
const Shortcut shortcuts[] = {
    {"ctrl_r_reloads", "KeyR", "r", ctrl, true},
    {"ctrl_shift_r_reloads", "KeyR", "R", ctrl | shift, true},
    {"ctrl_plus_zooms_in", "Equal", "+", ctrl | shift, true},
    {"ctrl_equal_zooms_in", "Equal", "=", ctrl, true},
    {"ctrl_minus_zooms_out", "Minus", "-", ctrl, true},
    {"ctrl_0_zooms_back", "Digit0", "0", ctrl, true},
    {"ctrl_keypad_plus_zooms_in", "NumpadAdd", "+", ctrl, true},
    {"alt_left_goes_back", "ArrowLeft", "ArrowLeft", alt, true},
    {"alt_right_goes_forward", "ArrowRight", "ArrowRight", alt, true},
    {"ctrl_l_address_bar", "KeyL", "l", ctrl, true},
    {"alt_d_address_bar", "KeyD", "d", alt, true},
    {"ctrl_d_bookmarks", "KeyD", "d", ctrl, true},
    {"ctrl_shift_b_bookmarks_bar", "KeyB", "B", ctrl | shift, true},
    {"ctrl_shift_i_developer_tools", "KeyI", "I", ctrl | shift, true},
    {"ctrl_r_by_the_layouts_letter", "KeyO", "r", ctrl, true},
    {"ctrl_s_blanks", "KeyS", "s", ctrl, false},
    {"ctrl_q_quits", "KeyQ", "q", ctrl, false},
    {"ctrl_p_prints", "KeyP", "p", ctrl, false},
    {"ctrl_f_finds_in_the_editor", "KeyF", "f", ctrl, false, KeyUse::editor},
    {"ctrl_h_in_the_editor", "KeyH", "h", ctrl, false, KeyUse::editor},
    {"ctrl_b_marks_a_block", "KeyB", "b", ctrl, false, KeyUse::editor},
    {"f7_finds_in_the_editor", "F7", "F7", none, false, KeyUse::editor},
    {"ctrl_1_in_the_editor", "Digit1", "1", ctrl, false, KeyUse::editor},
    {"alt_h_hides_in_the_editor", "KeyH", "h", alt, false, KeyUse::editor},
    {"ctrl_f_finds_in_the_page_on_the_game_screen", "KeyF", "f", ctrl, true},
    {"ctrl_h_history_on_the_game_screen", "KeyH", "h", ctrl, true},
    {"ctrl_f_finds_in_the_page_in_a_text_field", "KeyF", "f", ctrl, true, KeyUse::text},
    {"f6_address_bar_on_the_game_screen", "F6", "F6", none, true},
    {"f7_caret_browsing_on_the_game_screen", "F7", "F7", none, true},
    {"f10_on_the_game_screen", "F10", "F10", none, true},
    {"ctrl_1_first_tab_on_the_game_screen", "Digit1", "1", ctrl, true},
    {"ctrl_9_last_tab_on_the_game_screen", "Digit9", "9", ctrl, true},
    {"alt_1_first_tab_on_the_game_screen", "Digit1", "1", alt, true},
    {"alt_f_browser_menu_on_the_game_screen", "KeyF", "f", alt, true},
    {"alt_e_browser_menu_on_the_game_screen", "KeyE", "e", alt, true},
    {"altgr_7_types_a_brace_in_a_text_field", "Digit7", "{", alt, false, KeyUse::text},
    {"altgr_q_types_an_at_in_a_text_field", "KeyQ", "@", alt, false, KeyUse::text},
    {"f1_pauses", "F1", "F1", none, false},
    {"f9_sound", "F9", "F9", none, false},
    {"ctrl_s_blanks_in_a_text_field", "KeyS", "s", ctrl, false, KeyUse::text},
    {"alt_c_photo", "KeyC", "c", alt, false},
    {"alt_p_prints_inverted", "KeyP", "p", alt, false},
    {"ctrl_q_quits_in_the_editor", "KeyQ", "q", ctrl, false, KeyUse::editor},
    {"minus_level_down", "Minus", "-", none, false},
    {"left_moves", "ArrowLeft", "ArrowLeft", none, false},
    {"ctrl_left", "ArrowLeft", "ArrowLeft", ctrl, false},
};

class BrowserShortcuts : public DomKeysTest, public ::testing::WithParamInterface<Shortcut> {};

TEST_P(BrowserShortcuts, PassToTheBrowserUnlessTheGameUsesThem) {
    const Shortcut& s = GetParam();
    const KeyUseHeld use(s.use);
    // down() answers true when the page keeps the key, the opposite of the row's browsers flag.
    EXPECT_EQ(keys_.down(event(s.code, s.key, s.mods)), !s.browsers);
    keys_.up(event(s.code, s.key, s.mods));
    // Looked at after the release, so neither half of the press may have stored a word. For keys
    // the page keeps, this test checks just the answer; the words themselves are the first table's
    // matter.
    if (s.browsers) {
        EXPECT_TRUE(entries().empty()) << "the game never sees the browser's shortcut";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BrowserShortcuts, ::testing::ValuesIn(shortcuts),
                         [](const auto& info) { return std::string(info.param.name); });

// No key-up event follows here, so without release_all() the machine would go on repeating the
// arrow. A held_scan of -1 means that no key is held.
TEST_F(DomKeysTest, LosingTheKeyboardStopsTheHeldKey) {
    keys_.down(event("ArrowDown", "ArrowDown", none));
    keys_.release_all();
    EXPECT_EQ(machine().kbd.held_scan, -1);
}

}  // namespace
}  // namespace hosts
