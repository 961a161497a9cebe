// SPDX-License-Identifier: GPL-2.0-or-later
// A game controller as the machine sees it: keys pressed and released, held
// directions repeating at the keyboard's rate, and in the game A and B
// changing their keys between play and the menus.
#include <gtest/gtest.h>

#include "game/entry.h"
#include "game/fallix.h"
#include "game/game.h"
#include "pc/gamepad.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/poll.h"
#include "tests/support/program.h"
#include "toolkit/controls/menu.h"

namespace {

using pc::PadButton;
using pc::PadLayout;
using test::ms;
using test::second;
namespace keys = hosts::keys;

// wait_ms goes through the machine's own wait, on the test host's clock in microseconds, so the
// repeats of a held key fall due and are stored while it waits.
class GamepadDevice : public test::Rig {
protected:
    static pc::Keyboard& kbd() { return pc::machine().kbd; }
    static void wait_ms(int64_t n) { pc::wait_until(pc::machine().host->now_us() + n * ms); }
};

// The high byte of a word is the scan code, and a release is that code with bit 7 set: Up is 0x48
// when pressed and 0xC8 when let go. The buffer is emptied for each row because a row expects
// exactly one word, after the press and still after the release.
TEST_F(GamepadDevice, eachButtonPressesAndReleasesTheKeyOfItsLayout) {
    struct Case {
        PadButton button;
        PadLayout layout;
        uint16_t word;
    };
    for (auto c : std::initializer_list<Case>{{PadButton::a, PadLayout::play, keys::up},
                                              {PadButton::b, PadLayout::play, keys::down},
                                              {PadButton::a, PadLayout::menus, keys::enter},
                                              {PadButton::b, PadLayout::menus, keys::esc},
                                              {PadButton::start, PadLayout::play, keys::f1},
                                              {PadButton::start, PadLayout::menus, keys::f1},
                                              {PadButton::back, PadLayout::play, keys::esc},
                                              {PadButton::back, PadLayout::menus, keys::esc},
                                              {PadButton::up, PadLayout::menus, keys::up},
                                              {PadButton::down, PadLayout::play, keys::down},
                                              {PadButton::left, PadLayout::play, keys::left},
                                              {PadButton::right, PadLayout::menus, keys::right}}) {
        kbd().buffer.clear();
        pc::set_pad_layout(c.layout);
        pc::pad_button(3, c.button, true);
        ASSERT_EQ(kbd().buffer.size(), 1u) << static_cast<int>(c.button);
        EXPECT_EQ(kbd().buffer.front(), c.word) << static_cast<int>(c.button);
        EXPECT_EQ(pc::lastscan(), c.word >> 8);
        pc::pad_button(3, c.button, false);
        EXPECT_EQ(pc::lastscan(), (c.word >> 8) | 0x80) << "released";
        EXPECT_EQ(kbd().buffer.size(), 1u) << "a release stores nothing";
    }
}

// The steps build on each other, since the same value can mean different things. A direction is
// taken past about 16000 (15999 is still nothing, -16001 is Left) but let go only below about
// 8000: -9000 keeps Left held and -7000 drops it. The gap keeps a stick trembling near the edge
// from pressing again and again. A swing from one side to the other, 20000 to -32768, changes the
// key without a stop in the middle.
TEST_F(GamepadDevice, theStickHasADeadZoneAndLetsGoOnlyNearTheMiddle) {
    struct Step {
        int value;
        int held_scan;
    };
    constexpr int none = -1, left = 0x4B, right = 0x4D;
    for (auto s : std::initializer_list<Step>{{0, none},
                                              {-12000, none},
                                              {15999, none},
                                              {-16001, left},
                                              {-9000, left},
                                              {-7000, none},
                                              {20000, right},
                                              {-32768, left},
                                              {32767, right},
                                              {8001, right},
                                              {0, none}}) {
        pc::pad_stick_x(0, s.value);
        EXPECT_EQ(kbd().held_scan, s.held_scan) << s.value;
    }
}

// The repeats within the first 500 ms come at 250, 296, 342, 388, 433 and 479 ms; the next would
// be at 525. With the press that makes seven words. The second wait is as long as the first, so a
// direction that was not let go would add more.
TEST_F(GamepadDevice, aHeldDirectionRepeatsAtTheKeyboardRateUntilLetGo) {
    pc::set_typematic(0, 3);  // after 250 ms, every 45.87 ms: the game's rate
    pc::pad_stick_x(0, -30000);
    wait_ms(500);
    EXPECT_EQ(kbd().buffer.size(), 7u) << "the press and six repeats";
    pc::pad_stick_x(0, 0);
    wait_ms(500);
    EXPECT_EQ(kbd().buffer.size(), 7u);
    for (uint16_t word : kbd().buffer) EXPECT_EQ(word, keys::left);
}

// The layout changes while A is down. The release must lift the key that the press chose, Up, and
// not the Enter that A means in the menus; otherwise Up would stay held and repeat.
TEST_F(GamepadDevice, aButtonLiftsTheKeyItPressedAndAPadPulledOutLetsGoOfAll) {
    pc::set_pad_layout(PadLayout::play);
    pc::pad_button(1, PadButton::a, true);
    pc::set_pad_layout(PadLayout::menus);
    pc::pad_button(1, PadButton::a, false);
    EXPECT_EQ(pc::lastscan(), 0x48 | 0x80) << "Up, pressed in play, comes up";

    pc::pad_button(2, PadButton::right, true);
    pc::pad_removed(2);
    EXPECT_EQ(kbd().held_scan, -1) << "nothing repeats for a pad that is gone";
    // The press of Right left its own word, which has to go before the wait so that an empty
    // buffer afterwards proves there was no repeat.
    kbd().buffer.clear();
    wait_ms(1000);
    EXPECT_TRUE(kbd().buffer.empty());
}

class GamepadInTheGame : public test::Program {};

// Plays a timed script against the running program: A at the start, a look at the game and then
// Back at 100 ms, B at 300 ms, F5 at 600 ms. The gaps give the game's loop time to act on one step
// before the next. What the steps find is noted in local variables and judged after run() returns,
// when the game is over.
TEST_F(GamepadInTheGame, aTurnsInPlayBackOpensTheBarAndThereBIsEsc) {
    using namespace game;
    uint8_t orient_before = 0, orient_after = 0;
    bool resumed = false, bar_open = false, layout_in_bar = false;
    at_start([&] {
        orient_before = st.orient;
        host.after(0, [] { pc::pad_button(0, PadButton::a, true); });
        host.after(20 * ms, [] { pc::pad_button(0, PadButton::a, false); });
        // The piece and the play flag are read before Back is pressed, since Back takes the game
        // out of play.
        host.after(100 * ms, [&] {
            orient_after = st.orient;
            resumed = st.play;
            pc::pad_button(0, PadButton::back, true);
            pc::pad_button(0, PadButton::back, false);
        });
        // In the bar, B is Esc: back to the game, which F5 ends.
        host.after(300 * ms, [&] {
            bar_open = game::mainloop.editflag == false;
            layout_in_bar = pc::machine().pad.layout == PadLayout::menus;
            pc::pad_button(0, PadButton::b, true);
            pc::pad_button(0, PadButton::b, false);
        });
        // F5 ends the program only from the game. If B had left the bar open, the run would go on
        // until the watchdog stopped it, which is why the last check looks at the watchdog.
        host.key(keys::f5, 600 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_NE(orient_after, orient_before) << "A turned the piece";
    EXPECT_TRUE(resumed) << "a move key also resumes";
    EXPECT_TRUE(bar_open) << "Back went to the menu bar";
    EXPECT_TRUE(layout_in_bar);
    EXPECT_FALSE(watchdog_fired) << "B left the bar, so F5 reached the game";
}

}  // namespace
