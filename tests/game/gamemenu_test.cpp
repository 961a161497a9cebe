// SPDX-License-Identifier: GPL-2.0-or-later
// Menu mode through the real program: the File and Help menus, the Options
// dialog and the About box.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/entry.h"
#include "game/experts.h"
#include "game/fallix.h"
#include "game/game.h"
#include "game/menus.h"
#include "game/sound.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/program.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
namespace keys = hosts::keys;

using test::ms;
using test::second;

// Checks menu mode from the outside, by driving the whole program with timed keys and clicks. A
// test queues its input inside at_start, and callbacks set for later times copy the state,
// windows, pixels or colour registers into local variables. The copies are needed because the
// program goes on changing these until it ends. The input also has to end the program, with F5 or
// the Quit entry, so that run() returns and the expectations can be checked. From an open menu it
// takes one Esc to reach the bar and a second to reach play mode, where F5 works.
class GameMenu : public test::Program {
protected:
    // Keys 100 ms apart, from now.
    void script(std::initializer_list<uint16_t> words) { host.keys(words, 100 * ms); }

    // nwin is itself the index of the topmost window. The reference follows the live slot, so a
    // test that needs the window later copies it or its fields.
    static const toolkit::Window& top() { return toolkit::wins.win[toolkit::wins.nwin]; }
    // The Level panel's number.
    static std::vector<int> level_panel() {
        // 37 rows of 125 pixels, row by row, so two readings are equal only if the whole area
        // looks the same.
        std::vector<int> px;
        for (int y = 413; y < 450; ++y)
            for (int x = xpre + 10; x < xpre + 135; ++x) px.push_back(pixel(x, y));
        return px;
    }
};

// The row and the width are read while the reopened menu still shows. One step down from 5 gives
// 4, in the running game and in the start level alike.
TEST_F(GameMenu, theLetterLChoosesLevelDownAndTheMenuReopensOnIt) {
    st.startlevel = 5;
    State after;
    uint8_t row = 0;
    uint16_t menu_width = 0;
    at_start([&] {
        script({keys::esc, keys::enter, keys::ch('l')});
        host.after(500 * ms, [&] {
            after = st;
            row = gamemenus.file.current;
            menu_width = top().dx;
        });
        // G is sent without opening the menu again: it can choose Save Game only because the menu
        // came back by itself. The file on the disk then proves it.
        host.after(500 * ms, [&] { script({keys::ch('g'), keys::esc, keys::esc, keys::f5}); });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(after.level, 4);
    EXPECT_EQ(after.startlevel, 4);
    EXPECT_EQ(row, row_leveldown);
    EXPECT_EQ(menu_width, 8 * 11 + 24) << "the File menu is open again";
    EXPECT_TRUE(exists("tumblox.sav")) << "G chose Save Game";
}

// All six samples are on the disk, so a silent event 1 cannot be put down to a missing file. The
// box is unticked before Cancel, and the switch must stay off all the same.
TEST_F(GameMenu, optionsCancelKeepsTheUntickedBoxAndSoundOneStaysSilent) {
    for (int n = 1; n <= 6; ++n) {
        std::ofstream f("tumblox" + std::to_string(n), std::ios::binary);
        f << std::string(20, static_cast<char>(n));
    }
    std::vector<bool> enabled;
    uint8_t row = 0;
    State after;
    std::vector<int> played;
    at_start([&] {
        // A bar over a one-column gap in the bottom row.
        for (int c = 1; c <= smax; ++c) {
            // Row 1 is the bottom one, and only column 6 stays empty. The field and the screen are
            // changed together, since writing the field draws nothing.
            st.field[1][c] = c == 6 ? 0 : 3;
            block(c, 1, st.field[1][c]);
        }
        // The piece is taken off the screen with its old values before st.col changes; otherwise
        // squares of the old piece would stay behind.
        shape(st.s, st.z, st.col, st.orient, false);
        st.col = 1;
        shape(st.s, st.z, st.col, st.orient, true);
        script({keys::esc, keys::enter, keys::ch('o')});
        host.click(210, 185, 0, 400 * ms);  // "smashing line"
        host.key(keys::ch('c'), 600 * ms);
        host.after(800 * ms, [&] {
            for (int n = 1; n <= 6; ++n) enabled.push_back(sounds.sample[n].enable);
            row = gamemenus.file.current;
        });
        host.after(900 * ms, [&] {
            script({keys::esc, keys::esc, keys::space});
            // No drop key is sent, so the piece lands in its own time and the test waits for the
            // count of settled pieces. State and sounds are copied 100 ms later, 50 ms before F5
            // closes the program.
            when([] { return gameloop.settled == 1; },
                 [&] {
                     host.after(100 * ms, [&] {
                         after = st;
                         played = events_played();
                     });
                     host.key(keys::f5, 150 * ms);
                 });
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_EQ(row, row_options) << "the File menu opens again on Options";
    EXPECT_EQ(after.high, 50) << "a row was removed";
    EXPECT_EQ(played, std::vector<int>{}) << "without its sound";
}

// One end of the level range: the start level there and the keys that try to step past it.
struct BoundCase {
    const char* name;
    uint8_t startlevel;
    std::vector<uint16_t> choose;  // the keys that choose the entry in the open File menu
};

class GameMenuBounds : public GameMenu, public testing::WithParamInterface<BoundCase> {};

TEST_P(GameMenuBounds, levelUpAtHundredAndDownAtOneChangeNothing) {
    st.startlevel = GetParam().startlevel;
    std::vector<int> before, after;
    State state;
    at_start([&] {
        // The panel is kept as pixels before the menu opens, so the test also notices a number
        // redrawn wrongly while the state stayed right.
        before = level_panel();
        script({keys::esc, keys::enter});
        int64_t t = 300 * ms;
        // t grows before it is used: the first key comes at 400 ms. The five keys of LevelUp end
        // at 800 ms and are checked at 1100 ms; the single key of LevelDown is checked at 700 ms.
        for (uint16_t k : GetParam().choose) host.key(k, t += 100 * ms);
        host.after(t + 300 * ms, [&] {
            after = level_panel();
            state = st;
            script({keys::esc, keys::esc, keys::f5});
        });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(state.level, GetParam().startlevel);
    EXPECT_EQ(state.startlevel, GetParam().startlevel);
    EXPECT_EQ(after, before);
}

// The letter L belongs to Level Down, so Level Up is reached by moving four rows down and pressing
// Enter.
INSTANTIATE_TEST_SUITE_P(
    Entries, GameMenuBounds,
    testing::Values(BoundCase{"LevelUp", 100, {keys::down, keys::down, keys::down, keys::down, keys::enter}},
                    BoundCase{"LevelDown", 1, {keys::ch('l')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameMenu, rightOpensTheHelpMenuAndLeftGoesBack) {
    std::vector<std::pair<int, int>> menus_seen;
    std::vector<int> bar;
    // Called at 300, 500 and 700 ms, between the arrow keys at 400 and 600 ms, so each look finds
    // a menu that has had time to open.
    auto look = [&] {
        menus_seen.push_back({top().x, top().dx});
        bar.push_back(toolkit::cfg.pmen);
    };
    at_start([&] {
        script({keys::esc, keys::enter});
        host.after(300 * ms, look);
        host.key(keys::right, 400 * ms);
        host.after(500 * ms, look);
        host.key(keys::left, 600 * ms);
        host.after(700 * ms, look);
        host.after(800 * ms, [&] { script({keys::esc, keys::esc, keys::f5}); });
    });
    EXPECT_EQ(run(), 0);
    // File below x 16, 11 characters wide; Help below x 64, 7 wide.
    EXPECT_EQ(menus_seen, (std::vector<std::pair<int, int>>{{16, 112}, {64, 80}, {16, 112}}));
    // pmen counts the bar's entries from 1: File is 1 and Help is 2.
    EXPECT_EQ(bar, (std::vector<int>{1, 2, 1}));
}

// The three colours are read before the box opens, because the fade rewrites about_register while
// the box is up.
TEST_F(GameMenu, theAboutBoxFadesItsTextsInAndOutAndGivesRegister62Back) {
    pc::Rgb kept{}, grey{}, red{};
    pc::Rgb at_open{}, faded_in{};
    int text_pixels = 0;
    at_start([&] {
        kept = pc::dac_read(about_register);
        grey = pc::dac_read(7);
        red = pc::dac_read(4);
        script({keys::esc, keys::ch('h'), keys::ch('a')});
        // The box is recognised by its top left corner, and the first colour is read as soon as it
        // is there, before the fade has moved it.
        when([] { return top().x == 135 && top().y == 160; },
             [&] {
                 at_open = pc::dac_read(about_register);
                 // 62 & 15 is 14, the pixel value of the texts. They can be counted even while
                 // their colour equals the grey around them.
                 text_pixels = count(135, 160, 135 + 292, 160 + 176, about_register & 15);
                 host.after(2500 * ms, [&] { faded_in = pc::dac_read(about_register); });
                 host.key(keys::enter, 2600 * ms);
                 // Enter comes at 2.6 s; the wait until 4 s leaves the fade out time to finish
                 // before the next keys.
                 host.after(4 * second, [&] { script({keys::esc, keys::esc, keys::f5}); });
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_GT(text_pixels, 500);
    EXPECT_EQ(at_open, grey) << "the texts are drawn invisible, in the window's grey";
    EXPECT_EQ(faded_in, red);
    EXPECT_EQ(pc::dac_read(about_register), kept) << "register 62 holds its colour again";
    EXPECT_EQ(gamemenus.help.current, row_about);
}

// The piece first falls three rows, so that finding it at zmax again shows a new game and not the
// old one.
TEST_F(GameMenu, newGameLeavesTheProgramInMenuMode) {
    State in_menu, on_bar, back;
    uint16_t menu_width = 0;
    uint8_t top_on_bar = 0;
    at_start([&] {
        host.key(keys::space, 0);
        when([] { return st.play && st.z == zmax - 3; },
             [&] {
                 script({keys::esc, keys::enter, keys::ch('n')});
                 host.after(500 * ms, [&] {
                     in_menu = st;
                     menu_width = top().dx;
                 });
                 host.key(keys::esc, 600 * ms);
                 // 1.2 s after the first look, the piece must still be at zmax: nothing falls
                 // while the bar is active.
                 host.after(1700 * ms, [&] {
                     on_bar = st;
                     top_on_bar = toolkit::wins.nwin;
                 });
                 host.key(keys::esc, 1800 * ms);
                 host.after(2000 * ms, [&] { back = st; });
                 host.key(keys::f5, 2100 * ms);
             });
    });
    EXPECT_EQ(run(), 0) << "F5 works: play mode again after the last Esc";
    EXPECT_EQ(in_menu.z, zmax);
    EXPECT_EQ(in_menu.high, 0);
    EXPECT_FALSE(in_menu.play);
    EXPECT_EQ(menu_width, 112) << "the File menu is open again";
    EXPECT_EQ(top_on_bar, help_window) << "on the bar, over the new game's help panel";
    EXPECT_EQ(on_bar.z, zmax);
    EXPECT_FALSE(back.play) << "the new game waits, paused";
}

// The machine is looked at after the end: the keyboard is left at delay code 2 and rate code 15,
// and the card's output is off.
TEST_F(GameMenu, quitEndsTheProgramLikeF5) {
    at_start([&] { script({keys::esc, keys::enter, keys::ch('q')}); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_EQ(pc::machine().kbd.delay_code, 2);
    EXPECT_EQ(pc::machine().kbd.rate_code, 15);
    EXPECT_FALSE(sounds.dsp_speaker);
}

TEST_F(GameMenu, theHelpEntryKeepsTheGameScreenAsItWas) {
    // A copy of the whole window, taken after both Escs and before F5, since the slot may change
    // as the program closes.
    toolkit::Window help_panel;
    uint16_t menu_width = 0;
    at_start([&] {
        script({keys::esc, keys::ch('h'), keys::enter});
        host.after(500 * ms, [&] { menu_width = top().dx; });
        host.after(600 * ms, [&] { script({keys::esc, keys::esc}); });
        host.after(900 * ms, [&] { help_panel = top(); });
        host.key(keys::f5, 1 * second);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(menu_width, 8 * 7 + 24) << "the Help menu is open again";
    EXPECT_EQ(help_panel.x, help_x);
    EXPECT_EQ(help_panel.y, help_y);
    EXPECT_TRUE(help_panel.back);
}

}  // namespace
