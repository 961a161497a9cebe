// SPDX-License-Identifier: GPL-2.0-or-later
// The one-line text field: drawing, entering and leaving the edit loop,
// replacing, inserting, limits, blanks and the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/inputfield.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;

// A field at (100, 100) of the screen, 12 characters wide: its box is
// x 97 to 195 and y 96 to 110; character k starts at x 100 + 8 (k - 1).
constexpr int fx = 100, fy = 100, fw = 12;
constexpr int inside_x = 101, inside_y = 103, outside_x = 300, outside_y = 300;
constexpr int64_t no_double_click = 500'000;  // microseconds after a click
constexpr uint8_t field_colour = 15, caret_colour = 0, text_colour = 0;

class InputField : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        boxcol(0, 0, 639, 479, 1);
        wins.first = false;
    }

    // One pass of the dialog after a click into the field (or wherever).
    void edit(std::string& text, uint8_t max_length = 80, bool keep_blanks = false) {
        input(fx, fy, text, max_length, fw, field_colour, caret_colour, text_colour, escaped, keep_blanks);
    }

    // Scripts a click at (x, y), then the keys, and waits for the click as a dialog does.
    void click_then(int x, int y, const std::vector<uint16_t>& words) {
        while (pressed()) {  // a release left from before would hide the press
        }
        click(x, y);
        int64_t t = 10'000;
        for (uint16_t w : words) host.key(w, t += 10'000);
        while (!pressed()) {}
        ASSERT_EQ(in.key, 0);
    }

    // A click as a hand makes it: the field's caret blinking can keep the poll
    // away for a tick, and a press and release within one poll is only a release.
    void click(int x, int y, int button = 0, int64_t delay_us = 0) {
        host.after(delay_us, [x, y, button] {
            pc::mouse_move(x, y);
            pc::mouse_button(button, true);
        });
        host.after(delay_us + 80'000, [button] { pc::mouse_button(button, false); });
    }

    static int cell_x(int k) { return fx + 8 * (k - 1); }

    bool escaped = true;
};

TEST_F(InputField, theFirstPassOnlyDraws) {
    wins.first = true;
    cfg.act = 5;
    host.key(keys::esc, 1'000'000);  // would end an edit loop that should not run
    std::string text = "abc";
    edit(text);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(cfg.act, 5);
    EXPECT_EQ(in.key, 255);
    EXPECT_EQ(pixel(98, 97), field_colour);
    EXPECT_EQ(pixel(97, 96), cfg.cframe);
    EXPECT_GT(count(cell_x(1), fy + 1, cell_x(4) - 1, fy + 8, text_colour), 10) << "the text";
}

TEST_F(InputField, aLaterPassWithTheLastClickOutsideDoesNothing) {
    in.mouse_clicked_x = 196;  // one past the box
    in.mouse_clicked_y = 103;
    std::string text = "two words";
    auto screen = pc::machine().gfx.screen;
    edit(text);
    EXPECT_EQ(text, "two words");
    EXPECT_TRUE(escaped);
    EXPECT_EQ(pc::machine().gfx.screen, screen);
}

TEST_F(InputField, typingReplacesTheOldText) {
    std::string text = "abc";
    click_then(inside_x, inside_y, {keys::ch('x'), keys::enter});
    cfg.act = 0;
    edit(text);
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(escaped);
    EXPECT_EQ(in.key, 13);
    EXPECT_EQ(cfg.act, 13);
}

// Replacing ends with the first key that moves the caret or changes the
// text; one that does neither (Backspace at the start, F1, Up, Down, Tab)
// leaves the next letter replacing.
TEST_F(InputField, aKeyThatMovesTheCaretOrChangesTheTextEndsTheReplacing) {
    struct Case {
        std::vector<uint16_t> words;
        const char* result;
    };
    for (const Case& c :
         {Case{{keys::right, keys::ch('x')}, "axbc"}, Case{{keys::end, keys::ch('x'), keys::ch('y')}, "abcxy"},
          Case{{keys::end, keys::backspace, keys::ch('x')}, "abx"}, Case{{keys::del, keys::ch('x')}, "xbc"},
          Case{{keys::end, keys::left, keys::del}, "ab"},
          Case{{keys::right, keys::right, keys::home, keys::ch('x')}, "xabc"},
          Case{{keys::backspace, keys::ch('x')}, "x"},
          Case{{keys::f1, keys::up, keys::down, keys::tab, keys::ch('x')}, "x"},
          Case{{keys::right, keys::right, keys::right, keys::right, keys::ch('x')}, "abcx"}}) {
        std::string text = "abc";
        std::vector<uint16_t> words = c.words;
        words.push_back(keys::enter);
        click_then(inside_x, inside_y, words);
        edit(text);
        EXPECT_EQ(text, c.result);
        pc::delay_ms(500);
    }
}

TEST_F(InputField, theTextStaysWithinTheWidthAndTheMaximumLength) {
    struct Case {
        uint8_t max_length;
        size_t length;
    };
    for (Case c : {Case{80, 12}, Case{5, 5}}) {
        std::string text;
        std::vector<uint16_t> words;
        for (char ch : std::string("abcdefghijklmnop")) words.push_back(keys::ch(ch));
        words.push_back(keys::enter);
        click_then(inside_x, inside_y, words);
        edit(text, c.max_length);
        EXPECT_EQ(text, std::string("abcdefghijklmnop").substr(0, c.length));
        pc::delay_ms(500);
    }
}

TEST_F(InputField, withoutKeepBlanksTheTextIsCutAtItsFirstBlank) {
    struct Case {
        bool keep_blanks;
        const char* result;
    };
    for (Case c : {Case{false, "two"}, Case{true, "two words x"}}) {
        std::string text = "two words";
        wins.first = true;
        edit(text, 80, c.keep_blanks);
        EXPECT_EQ(text, c.keep_blanks ? "two words" : "two") << "cut when the loop starts";
        wins.first = false;
        text = "two words";
        click_then(inside_x, inside_y, {keys::end, keys::space, keys::ch('x'), keys::enter});
        edit(text, 80, c.keep_blanks);
        EXPECT_EQ(text, c.result) << "and when it ends";
        pc::delay_ms(500);
    }
}

TEST_F(InputField, escKeepsTheEditsAndSetsTheFlag) {
    std::string text = "abc";
    click_then(inside_x, inside_y, {keys::end, keys::backspace, keys::esc});
    edit(text);
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(escaped);
    EXPECT_EQ(in.key, 27);
    EXPECT_EQ(cfg.act, 13);
}

TEST_F(InputField, theRightButtonEndsLikeEscAndADoubleClickLikeEnter) {
    std::string text = "abc";
    click(inside_x, inside_y);
    click(outside_x, outside_y, 1, no_double_click);
    while (!pressed()) {}
    edit(text);
    EXPECT_TRUE(escaped);
    pc::delay_ms(500);
    while (pressed()) {  // the right button's release
    }
    click(inside_x, inside_y);
    click(inside_x, inside_y, 0, 150'000);
    while (!pressed()) {}
    edit(text);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(in.key, 13);
    EXPECT_EQ(text, "abc");
}

TEST_F(InputField, aClickOutsideEndsWithTheClickForTheDialog) {
    std::string text = "abc";
    click(inside_x, inside_y);
    host.key(keys::end, 20'000);
    click(outside_x, outside_y, 0, no_double_click);
    while (!pressed()) {}
    edit(text);
    EXPECT_EQ(in.key, 0);
    EXPECT_EQ(in.mouse_clicked_x, outside_x);
    EXPECT_EQ(in.mouse_clicked_y, outside_y);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(text, "abc");
}

// While the next letter would replace the text, the text shows selected:
// the field's colours reversed over it, until a key moves the caret; a click
// before any key changed the text makes it replacing again.
TEST_F(InputField, theTextShowsSelectedWhileTheNextLetterReplacesIt) {
    std::string text = "abcdef";
    // Row fy - 1 lies above the glyphs: selected it is the text's colour,
    // but where the caret may stand.
    auto selected = [] { return count(cell_x(1), fy - 1, cell_x(7) - 2, fy - 1, text_colour) >= 8 * 6 - 2; };
    auto plain = [] { return count(cell_x(1), fy - 1, cell_x(7) - 2, fy - 1, field_colour) >= 8 * 6 - 2; };
    std::vector<bool> seen;
    auto look = [&](int64_t at) { host.after(at, [&] { seen.push_back(selected() && !plain()); }); };
    click_then(inside_x, inside_y, {});
    look(100'000);
    host.key(keys::end, 200'000);
    look(300'000);
    click(130, inside_y, 0, no_double_click);
    look(no_double_click + 200'000);
    host.key(keys::ch('x'), no_double_click + 300'000);
    look(no_double_click + 400'000);
    host.key(keys::enter, no_double_click + 500'000);
    edit(text);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(InputField, endOnALongTextStopsAfterTheField) {
    std::string text = "abcdefghijklmnopqrst";
    click_then(inside_x, inside_y, {keys::end, keys::backspace, keys::enter});
    edit(text);
    EXPECT_EQ(text, "abcdefghijkmnopqrst") << "the caret stood at 13: Backspace took the 12th character";
}

TEST_F(InputField, aClickPlacesTheCaret) {
    struct Case {
        int x;
        const char* result;
    };
    // (click x - 100 + 13) div 8, at least 1 and at most length + 1
    for (Case c : {Case{97, "abcdef"}, Case{102, "abcdef"}, Case{103, "bcdef"}, Case{120, "abdef"}, Case{126, "abdef"},
                   Case{127, "abcef"}, Case{190, "abcde"}}) {
        std::string text = "abcdef";
        click_then(inside_x, inside_y, {});  // the click that enters the field leaves the caret at 1
        click(c.x, inside_y, 0, no_double_click);
        host.key(keys::backspace, no_double_click + 50'000);
        host.key(keys::enter, no_double_click + 60'000);
        edit(text);
        pc::delay_ms(500);
        EXPECT_EQ(text, c.result) << "click at " << c.x;
    }
}

TEST_F(InputField, replacingAfterAClickShowsOnlyTheNewText) {
    std::string text = "abcdef";
    click_then(inside_x, inside_y, {});
    click(130, inside_y, 0, no_double_click);  // caret before the fourth character
    host.key(keys::ch('x'), no_double_click + 50'000);
    host.key(keys::ch('y'), no_double_click + 60'000);
    host.key(keys::enter, no_double_click + 70'000);
    edit(text);
    EXPECT_EQ(text, "xy");
    EXPECT_GT(count(cell_x(1), fy + 1, cell_x(2) - 1, fy + 8, text_colour), 5) << "x at the start";
    EXPECT_EQ(count(cell_x(3), fy - 3, fx + 8 * fw, fy + 10, text_colour), 0) << "nothing left of the old text";
}

TEST_F(InputField, aFieldLeftAloneWakesForTheCaretsBlinksOnly) {
    std::string text;
    click_then(inside_x, inside_y, {});
    host.key(keys::enter, 5'000'000);
    const int before = host.sleeps();
    edit(text);
    EXPECT_LT(host.sleeps() - before, 25) << "two blinks a second, not a wake-up a tick (91)";
}

TEST_F(InputField, theCaretBlinksSevenTenthsOnThreeTenthsOff) {
    std::string text;
    const int caret_x = fx - 1, caret_y = fy + 3;
    std::vector<bool> shown;  // sampled every 10 ms
    click_then(inside_x, inside_y, {});
    for (int ms = 10; ms < 5000; ms += 10)
        host.after(ms * 1000, [&] { shown.push_back(pixel(caret_x, caret_y) == caret_colour); });
    host.key(keys::enter, 5'000'000);
    edit(text);
    std::vector<std::pair<bool, int>> runs;
    for (bool s : shown)
        if (runs.empty() || runs.back().first != s) runs.emplace_back(s, 1);
        else ++runs.back().second;
    ASSERT_GE(runs.size(), 6u);
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        auto [on, n] = runs[i];
        // The timer counts whole ticks of 55 ms from the tick it was restarted in.
        if (on) EXPECT_TRUE(n >= 65 && n <= 72) << "shown " << n * 10 << " ms, run " << i;
        else EXPECT_TRUE(n >= 26 && n <= 34) << "hidden " << n * 10 << " ms, run " << i;
    }
}

}  // namespace
