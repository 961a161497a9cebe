// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar and the pull-down menus: layout, hot keys, separators,
// scrolling, the mouse on the bar and in a menu, and moving between menus.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/input.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;

// Runs the menu bar and the pull-down menus against scripted keys and clicks, then checks the
// result code, the highlight and the pixels. A pull-down is opened by setsub, run by getsub and
// closed by takesub, while getmenu runs the bar; getsub leaves the window open, so a test that
// goes on to the bar closes it first. The bar and the pull-down communicate through cfg.pmen and
// cfg.oldpme, and through the last event in `in`. The calls block until an event ends them, so
// input has to be queued beforehand.
const menuentry sep(11, separator_char);
// Entry 0 is a placeholder: bar entries count from 1, so cfg.pmen 1 is "File" and 2 is "Help".
const std::array<menuentry, 3> bar{"", "File", "Help"};
const std::array<bool, 3> bar_flags{false, true, true};
// Counted from 1, the separators are entries 4 and 8, "Options" is 5 and "Quit" is 9; the expected
// rows below rest on this order.
const std::vector<menuentry> file_menu{"New Game", "Load Game",  "Save Game", sep,   "Options    ",
                                       "Level up", "Level down", sep,         "Quit"};
const std::vector<menuentry> help_menu{"Help", "About"};

// Flag 0 belongs to entry 1 of a pull-down, unlike bar_flags, where index 0 goes with the
// placeholder.
std::array<bool, 40> all_active() {
    std::array<bool, 40> a;
    a.fill(true);
    return a;
}

// n entries "Ax", "Bx", ... with separators at the given entry numbers.
std::vector<menuentry> long_menu(int n, std::vector<int> separators = {}) {
    std::vector<menuentry> m;
    // Past 26 entries the first characters run on beyond Z, so hot key cases should stay with the
    // letters.
    for (int i = 0; i < n; ++i) m.push_back(std::string(1, static_cast<char>('A' + i)) + "x");
    for (int e : separators) m[e - 1] = sep;
    return m;
}

// Filled by the help callbacks, which are plain functions and have no fixture to write to; SetUp
// empties it.
std::vector<std::string> topics;
void record_topic(const std::string& topic) { topics.push_back(topic); }
// A help viewer that runs its own loop and eats the event that ends it.
void modal_help(const std::string& topic) {
    topics.push_back(topic);
    while (!pressed()) {}
}

class Menus : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        topics.clear();
        start_toolkit();
        // The blanker would swallow the key that wakes it, and a scripted key would be lost.
        cfg.sleepenable = false;
        // The placeholder does not count: the bar array has three elements but two entries.
        cfg.nmen = 2;
        setmenu(bar, bar_flags, cfg.pmen, cfg.nmen);
        // Whatever goes wrong, a modal loop ends some time.
        for (int i = 0; i < 4; ++i) host.key(keys::esc, 30'000'000 + i * 1000);
    }

    // Gives back the code that getmenu leaves in in.key, and drops its result parameter.
    int16_t run_bar() {
        int16_t result = 0;
        getmenu(bar, bar_flags, cfg.pmen, cfg.nmen, result);
        return in.key;
    }

    // Only opens the window, under the current bar entry, and may correct `current` and `top`.
    // Tests that need the window's position for a click call this first and run() afterwards.
    void open(const std::vector<menuentry>& entries, int width = 11) {
        setsub(menpos(bar, cfg.pmen), entries, flags, current, top, static_cast<uint8_t>(entries.size()),
               static_cast<uint8_t>(width));
    }

    int16_t run(const std::vector<menuentry>& entries, int width = 11) {
        int16_t result = 0;
        getsub(0, entries, flags, current, top, static_cast<uint8_t>(entries.size()), static_cast<uint8_t>(width),
               result);
        // getsub reports its result twice, by reference and in in.key, and callers may use either.
        EXPECT_EQ(result, in.key);
        return result;
    }

    int16_t open_and_run(const std::vector<menuentry>& entries, int width = 11) {
        open(entries, width);
        return run(entries, width);
    }

    // The highlighted entry, counted from 1.
    int chosen() const { return top + current; }

    // A left click at a screen position.
    void click(int x, int y, int64_t at = 0) { host.click(x, y, 0, at); }

    std::array<bool, 40> flags = all_active();
    // `current` is the highlighted row among the visible ones, from 1; `top` is the number of
    // entries scrolled off above. With top 4 and row 11 the highlight is on entry 15.
    uint8_t current = 1, top = 0;
};

// ---- the bar ----

TEST_F(Menus, barColumnsFollowTheCaptions) {
    EXPECT_EQ(menpos(bar, 0), 7);
    EXPECT_EQ(menpos(bar, 1), 7);
    // "File" takes its 4 characters and 2 more: 7 + 6 = 13.
    EXPECT_EQ(menpos(bar, 2), 13);
    std::vector<menuentry> wide(16, std::string(18, 'w'));
    // Fourteen entries of 18 + 2 columns come before entry 15: 7 + 280 = 287, which wraps to 31.
    EXPECT_EQ(menpos(wide, 15), (7 + 14 * 20) % 256) << "the column is a byte";
}

TEST_F(Menus, theCurrentBarEntryIsHighlightedUntilTakemenu) {
    host.key(keys::esc);
    EXPECT_EQ(run_bar(), 27);
    // "File" at column 7: its box from x 16 to 16 + 32 + 16 = 64.
    EXPECT_EQ(count(16, 1, 16, 14, cfg.cedge2), 14);
    EXPECT_EQ(count(64, 1, 64, 14, cfg.cedge1), 14);
    EXPECT_EQ(pixel(18, 2), cfg.cmenucur);
    EXPECT_EQ(menus.pmenname, "File");
    // getmenu leaves the highlight standing when it ends, so that it can stay while a pull-down is
    // open; takemenu is what removes it.
    takemenu(bar, bar_flags, cfg.pmen);
    EXPECT_EQ(pixel(16, 5), cfg.cmenu);
    EXPECT_EQ(pixel(18, 2), cfg.cmenu);
    EXPECT_EQ(pixel(64, 5), cfg.cmenu);
}

struct BarCase {
    std::vector<uint16_t> keys;
    int16_t result;
    uint8_t pmen;
};

class MenuBarKeys : public Menus, public ::testing::WithParamInterface<BarCase> {};

TEST_P(MenuBarKeys, moveAlongTheBar) {
    const BarCase& c = GetParam();
    int64_t at = 0;
    for (uint16_t k : c.keys) host.key(k, at += 1000);
    EXPECT_EQ(run_bar(), c.result);
    EXPECT_EQ(cfg.pmen, c.pmen);
    // Both must agree when the bar ends, because getsub takes a difference between them as a
    // change from outside and closes the menu.
    EXPECT_EQ(cfg.oldpme, c.pmen);
    EXPECT_EQ(menus.pmenname, bar[c.pmen]);
}

// Right and Left stop at the ends of the bar. A letter finds its entry in either case and ends the
// bar at once with 13, while an unknown letter and Down are passed over until the Esc.
INSTANTIATE_TEST_SUITE_P(Keys, MenuBarKeys,
                         ::testing::Values(BarCase{{keys::enter}, 13, 1}, BarCase{{keys::right, keys::enter}, 13, 2},
                                           BarCase{{keys::right, keys::right, keys::enter}, 13, 2},
                                           BarCase{{keys::right, keys::left, keys::left, keys::enter}, 13, 1},
                                           BarCase{{keys::end, keys::enter}, 13, 2},
                                           BarCase{{keys::end, keys::home, keys::esc}, 27, 1},
                                           BarCase{{keys::ch('h')}, 13, 2},
                                           BarCase{{keys::right, keys::ch('F')}, 13, 1},
                                           BarCase{{keys::ch('x'), keys::down, keys::esc}, 27, 1}),
                         [](const auto& info) { return test::key_names(info.param.keys); });

struct BarClick {
    int x, y;
    int16_t result;  // Esc follows when the click does not end the bar
    uint8_t pmen;
};

class MenuBarClicks : public Menus, public ::testing::WithParamInterface<BarClick> {};

// The slot is x div 56 + 1: x 55 is slot 1, x 56 slot 2 and x 300 slot 6, which has no entry. A
// click on the current entry opens it with 13; one on the other entry moves the highlight there,
// and the bar then waits until the Esc. Vertically, 14 still belongs to the bar and 15 does not.
TEST_P(MenuBarClicks, slotsAre56PixelsWide) {
    const BarClick& c = GetParam();
    click(c.x, c.y);
    host.key(keys::esc, 500'000);
    EXPECT_EQ(run_bar(), c.result);
    EXPECT_EQ(cfg.pmen, c.pmen);
}

// The first entry's box reaches x 64, but x 56 already is slot 2.
INSTANTIATE_TEST_SUITE_P(Slots, MenuBarClicks,
                         ::testing::Values(BarClick{55, 5, 13, 1}, BarClick{56, 5, 27, 2}, BarClick{63, 14, 27, 2},
                                           BarClick{300, 5, 27, 1}, BarClick{30, 15, 27, 1}, BarClick{30, 200, 27, 1}),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the coordinates are joined without a comma.
                             return "x" + std::to_string(info.param.x) + "_y" + std::to_string(info.param.y);
                         });

TEST_F(Menus, aPressOnTheBarBeforeGetmenuOpensThatEntry) {
    click(80, 5);
    // The press is used up here, so getmenu has to find it in `in` when it starts. 80 div 56 + 1
    // gives slot 2, which opens at once although the highlight was on 1.
    while (!pressed()) {}
    EXPECT_EQ(run_bar(), 13);
    EXPECT_EQ(cfg.pmen, 2);
}

// ---- opening a pull-down menu ----

TEST_F(Menus, aShortMenuHasNoSlider) {
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    EXPECT_EQ(wins.pwin, wins.nwin);
    EXPECT_EQ(w.x, 8 * 7 - 40);
    EXPECT_EQ(w.y, 16);
    EXPECT_EQ(w.dx, 112);
    // Nine rows of 13 pixels and 30 for the rest.
    EXPECT_EQ(w.dy, 147);
    host.key(keys::esc);
    EXPECT_EQ(run(file_menu), 27);
    // A slider's frame would pass through this point.
    EXPECT_EQ(pixel(w.x + 100, w.y + 4), cfg.cwindow);
}

TEST_F(Menus, aLongMenuShowsElevenRowsAndASlider) {
    // One entry more than the eleven rows that fit, the shortest list that needs a slider. The
    // height stays at eleven rows and the window grows 15 pixels wider.
    auto entries = long_menu(12);
    open(entries);
    const Window& w = wins.win[wins.nwin];
    EXPECT_EQ(w.dx, 112 + 15);
    EXPECT_EQ(w.dy, 13 * 11 + 30);
    host.key(keys::esc);
    EXPECT_EQ(run(entries), 27);
    EXPECT_EQ(count(w.x + 100, w.y + 4, w.x + 100, w.y + 160, cfg.cframe), 157) << "the slider's frame";
}

TEST_F(Menus, aPassiveEntryIsGreyButCanBeChosen) {
    flags[2] = false;  // "Save Game"
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    // Row 3 runs from y 38 to 51 and row 2 from 25 to 38, so the grey must be in the first and
    // absent from the second.
    EXPECT_GT(count(w.x + 1, w.y + 38, w.x + 103, w.y + 51, cfg.csmenup), 0);
    EXPECT_EQ(count(w.x + 1, w.y + 25, w.x + 103, w.y + 38, cfg.csmenup), 0);
    host.key(keys::ch('g'));
    EXPECT_EQ(run(file_menu), 13);
    EXPECT_EQ(chosen(), 3);
}

TEST_F(Menus, theHighlightIsDrawnOnTheCurrentRow) {
    current = 2;
    open(file_menu);
    host.key(keys::esc);
    run(file_menu);
    const Window& w = wins.win[wins.nwin];
    // Row 2: (1, 25) to (103, 38) of the window.
    EXPECT_EQ(pixel(w.x + 1, w.y + 25), cfg.cmenucur);
    EXPECT_EQ(pixel(w.x + 103, w.y + 38), cfg.cmenucur);
    EXPECT_EQ(pixel(w.x + 1, w.y + 24), cfg.cmenu);
}

TEST_F(Menus, setsubStartsAtTheTopWhenCurrentIsBeyondTheRows) {
    // The file menu has nine entries, so row 10 does not exist; the scroll position is dropped
    // along with it.
    current = 10;
    top = 3;
    open(file_menu);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(top, 0);
    takesub();
    EXPECT_EQ(wins.nwin, 0);
}

// ---- keys in a pull-down menu ----

struct SubCase {
    std::vector<menuentry> entries;
    uint8_t top, current;
    std::vector<uint16_t> keys;  // Esc follows
    uint8_t top_after, current_after;
    // 27 is the Esc that follows; cases whose keys choose an entry give 13 instead.
    int16_t result = 27;
};

// "of20_sep12_top0_row11_down": the menu's length and separators, where it
// stands and the keys pressed.
std::string sub_case_name(const ::testing::TestParamInfo<SubCase>& info) {
    const SubCase& c = info.param;
    std::string name = "of" + std::to_string(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].starts_with(separator_char)) name += "_sep" + std::to_string(i + 1);
    // Names must be unique within one instantiation, so the starting position is part of them as
    // well as the keys.
    return name + "_top" + std::to_string(c.top) + "_row" + std::to_string(c.current) + "_" + test::key_names(c.keys);
}

class MenuKeys : public Menus, public ::testing::WithParamInterface<SubCase> {};

TEST_P(MenuKeys, moveTheHighlight) {
    const SubCase& c = GetParam();
    top = c.top;
    current = c.current;
    int64_t at = 0;
    for (uint16_t k : c.keys) host.key(k, at += 1000);
    // Ends the menu when the keys did not; after a hot key has chosen an entry it stays unused.
    host.key(keys::esc, at + 1000);
    EXPECT_EQ(open_and_run(c.entries), c.result);
    EXPECT_EQ(top, c.top_after);
    EXPECT_EQ(current, c.current_after);
}

// Eleven rows show at a time, so `top` can reach 20 - 11 = 9 here and 19 with thirty entries.
const auto twenty = long_menu(20);
const auto thirty = long_menu(30);
const auto ends_are_separators = std::vector<menuentry>{sep, "One", "Two", sep};

// A letter matches inside an entry too, and the last match wins: G stands in entries 1, 2 and 3,
// and 3 is chosen. A match out of view scrolls just far enough, so entry 15 lands on row 11 with
// top 4. Without a match nothing moves.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, MenuKeys,
    ::testing::Values(SubCase{file_menu, 0, 1, {keys::ch('l')}, 0, 7, 13},  // "Level down", the last L
                      SubCase{file_menu, 0, 1, {keys::ch('G')}, 0, 3, 13},  // "Save Game"
                      SubCase{file_menu, 0, 2, {keys::ch('z')}, 0, 2},      // no match
                      SubCase{twenty, 0, 1, {keys::ch('o')}, 4, 11, 13},    // entry 15 of 20
                      SubCase{twenty, 0, 1, {keys::ch('c')}, 0, 3, 13}, SubCase{twenty, 3, 5, {keys::ch('z')}, 3, 5}),
    sub_case_name);

// A page is eleven entries and keeps the row: thirty goes from top 0 to 11, still on row 5. Twenty
// cannot go past top 9, so the highlight jumps to the last row instead, and on the way up to the
// first. Home and End stay within the visible rows, while Ctrl+PgUp and Ctrl+PgDn go to the ends
// of the list.
INSTANTIATE_TEST_SUITE_P(
    Scrolling, MenuKeys,
    ::testing::Values(SubCase{twenty, 0, 11, {keys::down}, 1, 11}, SubCase{twenty, 9, 11, {keys::down}, 9, 11},
                      SubCase{twenty, 3, 1, {keys::up}, 2, 1}, SubCase{twenty, 0, 1, {keys::up}, 0, 1},
                      SubCase{twenty, 0, 5, {keys::pgdn}, 9, 11}, SubCase{thirty, 0, 5, {keys::pgdn}, 11, 5},
                      SubCase{twenty, 9, 5, {keys::pgup}, 0, 1}, SubCase{thirty, 15, 5, {keys::pgup}, 4, 5},
                      SubCase{twenty, 0, 5, {keys::pgup}, 0, 1}, SubCase{file_menu, 0, 2, {keys::pgdn}, 0, 9},
                      SubCase{twenty, 5, 6, {keys::home}, 5, 1}, SubCase{twenty, 5, 6, {keys::end}, 5, 11},
                      SubCase{twenty, 0, 3, {keys::ctrl_pgdn}, 9, 11}, SubCase{twenty, 5, 6, {keys::ctrl_pgup}, 0, 1},
                      SubCase{file_menu, 0, 2, {keys::ctrl_pgdn}, 0, 9}),
    sub_case_name);

// A move that lands on a separator goes on to a neighbour. With entry 12 a separator, Down from
// row 11 scrolls to top 1, where row 11 is entry 12, so the highlight moves up to row 10; the next
// Down gives top 2, row 11, entry 13. With entry 5 a separator, Up from top 5 scrolls twice, to
// entry 4. At the ends of a list the highlight stays on the outermost real entry.
INSTANTIATE_TEST_SUITE_P(Separators, MenuKeys,
                         ::testing::Values(SubCase{file_menu, 0, 3, {keys::down}, 0, 5},
                                           SubCase{file_menu, 0, 5, {keys::up}, 0, 3},
                                           SubCase{file_menu, 0, 7, {keys::down}, 0, 9},
                                           SubCase{file_menu, 0, 9, {keys::up}, 0, 7},
                                           SubCase{file_menu, 0, 1, {keys::down, keys::down, keys::down}, 0, 5},
                                           // separators at the ends of the list
                                           SubCase{ends_are_separators, 0, 2, {keys::up}, 0, 2},
                                           SubCase{ends_are_separators, 0, 3, {keys::down}, 0, 3},
                                           SubCase{ends_are_separators, 0, 2, {keys::end}, 0, 3},
                                           SubCase{ends_are_separators, 0, 3, {keys::home}, 0, 2},
                                           SubCase{ends_are_separators, 0, 3, {keys::pgup}, 0, 2},
                                           // separators at the edges of the visible rows
                                           // the window scrolled under a resting highlight: it moves on upwards
                                           SubCase{long_menu(20, {12}), 0, 11, {keys::down}, 1, 10},
                                           SubCase{long_menu(20, {12}), 0, 11, {keys::down, keys::down}, 2, 11},
                                           SubCase{long_menu(30, {17}), 0, 6, {keys::pgdn}, 11, 5},
                                           SubCase{long_menu(30, {17}), 0, 5, {keys::pgdn, keys::down}, 11, 7},
                                           SubCase{long_menu(20, {11}), 0, 10, {keys::down}, 1, 11},
                                           SubCase{long_menu(20, {5}), 5, 1, {keys::up}, 3, 1},
                                           SubCase{long_menu(20, {20}), 0, 1, {keys::ctrl_pgdn}, 9, 10}),
                         sub_case_name);

TEST_F(Menus, openingOnASeparatorHighlightsARealEntry) {
    current = 1;
    open(ends_are_separators);
    EXPECT_EQ(current, 2);
}

TEST_F(Menus, enterInAnEmptyMenuLeavesIt) {
    std::vector<menuentry> none;
    host.key(keys::enter);
    // There is no entry to choose, so the result must not be 13. A window without rows is just the
    // 30 pixels that other menus add to theirs.
    EXPECT_EQ(open_and_run(none), 27);
    EXPECT_EQ(wins.win[wins.nwin].dy, 30);
}

TEST_F(Menus, keyboardScrollingMovesTheSlider) {
    current = 11;
    host.keys({keys::down, keys::down, keys::esc});
    open_and_run(twenty);
    EXPECT_EQ(top, 2);
    // The slider has to be redrawn at the new `top` after scrolling by keys as well as by mouse.
    EXPECT_EQ(sliders.drawn[0], 2);
}

// ---- leaving a menu for its neighbour ----

TEST_F(Menus, rightOnTheLastBarEntryKeepsItAndTheBarWaits) {
    // Both are set, since a difference between them would close the menu before the key is read.
    cfg.pmen = cfg.oldpme = 2;
    host.key(keys::right);
    // Right gives its code even where there is no further entry. What tells the bar to wait is
    // that cfg.pmen has not changed.
    EXPECT_EQ(open_and_run(help_menu, 7), -77);
    EXPECT_EQ(cfg.pmen, 2);
    takesub();
    host.key(keys::esc, 1000);
    EXPECT_EQ(run_bar(), 27) << "the bar waited for the Esc";
}

TEST_F(Menus, rightMovesToTheNextMenuAndTheBarOpensItAtOnce) {
    host.key(keys::right);
    EXPECT_EQ(open_and_run(file_menu), -77);
    EXPECT_EQ(cfg.pmen, 2);
    takesub();
    // No key is queued before the Escs at 30 s, so 13 shows that the bar opened the entry without
    // waiting for input.
    EXPECT_EQ(run_bar(), 13);
    EXPECT_EQ(cfg.pmen, 2);
    EXPECT_EQ(menus.pmenname, "Help");
}

TEST_F(Menus, leftOnTheFirstBarEntryKeepsIt) {
    host.key(keys::left);
    EXPECT_EQ(open_and_run(file_menu), -75);
    EXPECT_EQ(cfg.pmen, 1);
}

// A bar entry changed from outside closes the menu at once, as a press at
// the last click: one on the bar names its slot, one in the menu only closes it.
TEST_F(Menus, aBarEntryChangedFromOutsideClosesTheMenuAsAPressAtTheLastClick) {
    struct Case {
        uint16_t x, y;
        uint8_t pmen_after;
    };
    // x 20 on the bar is slot 1, so the entry goes back to 1. The other two clicks lie below the
    // bar and leave the 2 that was set from outside.
    for (auto c : {Case{20, 5, 1}, Case{100, 300, 2}, Case{60, 50, 2}}) {
        open(file_menu);
        cfg.pmen = 2;
        cfg.oldpme = 1;
        in.mouse_clicked_x = c.x;
        in.mouse_clicked_y = c.y;
        EXPECT_EQ(run(file_menu), 27) << c.x << "," << c.y;
        EXPECT_EQ(cfg.pmen, c.pmen_after) << c.x << "," << c.y;
        // getsub leaves its window open, and the next round opens a new one.
        takesub();
    }
}

// ---- the mouse in and around a menu ----

TEST_F(Menus, aClickOnAnotherBarEntryClosesTheMenuAndOpensThatOne) {
    // x 60 still lies inside the box drawn around "File", but 60 div 56 + 1 makes it slot 2.
    click(60, 5);
    EXPECT_EQ(open_and_run(file_menu), 27);
    EXPECT_EQ(cfg.pmen, 2);
    takesub();
    EXPECT_EQ(run_bar(), 13) << "opened at once";
    EXPECT_EQ(cfg.pmen, 2);
}

TEST_F(Menus, aClickOnTheOwnBarEntryOrOutsideOnlyClosesTheMenu) {
    for (auto [x, y] : {std::pair{20, 5}, std::pair{400, 300}}) {
        click(x, y);
        EXPECT_EQ(open_and_run(file_menu), 27);
        EXPECT_EQ(cfg.pmen, 1);
        takesub();
        // Without a changed entry the bar must not open by itself; an early 13 would show that it
        // did.
        host.key(keys::esc, 500'000);
        EXPECT_EQ(run_bar(), 27) << "the bar waited";
    }
}

TEST_F(Menus, pressingAndReleasingOnARowChoosesIt) {
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    // Row r runs from y 13r - 1 to 13r + 12, so 13r + 6 is near its middle: 32 for row 2.
    click(w.x + 30, w.y + 2 * 13 + 6);  // row 2
    EXPECT_EQ(run(file_menu), 13);
    EXPECT_EQ(chosen(), 2);
}

TEST_F(Menus, aReleaseOnAnotherRowOnlyMovesTheHighlight) {
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    // The window has to be open before the callbacks are queued, as they read its position through
    // the reference when they run.
    host.after(0, [&w] {
        pc::mouse_move(w.x + 30, w.y + 2 * 13 + 6);
        pc::mouse_button(0, true);
    });
    host.after(50'000, [&w] {  // moved and released in one report
        // Pressed on row 2 and released on row 5: choosing needs both on the same row, so the
        // highlight follows and the menu stays open until the Esc.
        pc::mouse_move(w.x + 30, w.y + 5 * 13 + 6);
        pc::mouse_button(0, false);
    });
    host.key(keys::esc, 500'000);
    EXPECT_EQ(run(file_menu), 27);
    EXPECT_EQ(chosen(), 5);
}

TEST_F(Menus, aClickOnASeparatorChoosesNothing) {
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    // Row 4 is a separator. It passes the highlight on in the direction it came from, so press and
    // release end on different entries and neither chooses.
    click(w.x + 30, w.y + 4 * 13 + 6);
    host.key(keys::esc, 500'000);
    EXPECT_EQ(run(file_menu), 27);
    EXPECT_EQ(chosen(), 3) << "the press moved on down to Options, the release from there on up";
}

TEST_F(Menus, aButtonHeldOnASeparatorMovesTheHighlightOnOnce) {
    open(file_menu);
    const Window& w = wins.win[wins.nwin];
    // The button stays down, so many polls see it on row 8. If the separator were handled again,
    // the highlight would come from 9 below and end on 7.
    host.after(0, [&w] {
        pc::mouse_move(w.x + 30, w.y + 8 * 13 + 6);
        pc::mouse_button(0, true);
    });
    host.key(keys::esc, 500'000);
    EXPECT_EQ(run(file_menu), 27);
    EXPECT_EQ(chosen(), 9) << "from New Game down onto the separator, on to Quit";
}

// The slider's track runs from y 19 of the menu, 127 pixels long; with 20
// entries a click d pixels down it scrolls Trunc(d / 127 x 9) entries away.
int track_y(int d) { return 4 + 15 + d; }

TEST_F(Menus, aClickOnTheSliderScrollsALongMenu) {
    open(twenty);
    const Window& w = wins.win[wins.nwin];
    // 60 / 127 x 9 is 4.25, cut to 4. The highlight keeps its row, so it now stands on entry 5.
    click(w.x + 100 + 7, w.y + track_y(60));
    host.key(keys::esc, 500'000);
    EXPECT_EQ(run(twenty), 27);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(sliders.drawn[0], 4);
}

TEST_F(Menus, holdingTheSliderArrowKeepsScrolling) {
    open(twenty);
    const Window& w = wins.win[wins.nwin];
    host.after(0, [&w] {
        // Eight pixels above the slider's lower end, which is inside the arrow below the track.
        pc::mouse_move(w.x + 100 + 7, w.y + 4 + 157 - 8);
        pc::mouse_button(0, true);
    });
    // One second would be enough for about 18 rows, but 9 is the last position, so the scrolling
    // must stop there with the button still down.
    host.after(1'000'000, [] { pc::mouse_button(0, false); });
    host.key(keys::esc, 1'200'000);
    EXPECT_EQ(run(twenty), 27);
    EXPECT_EQ(top, 9) << "down to the end, about 18 rows a second";
    EXPECT_EQ(sliders.drawn[0], 9);
}

TEST_F(Menus, aSliderScrollOntoASeparatorKeepsTheHighlightOnAVisibleEntry) {
    auto entries = long_menu(20, {3});
    top = 1;
    current = 1;
    open(entries);
    const Window& w = wins.win[wins.nwin];
    // 30 / 127 x 9 is 2.1, cut to 2. Row 1 then shows entry 3, the separator, so the highlight
    // moves to row 2, entry 4.
    click(w.x + 100 + 7, w.y + track_y(30));
    host.key(keys::esc, 500'000);
    run(entries);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(current, 2);
}

// ---- help ----

TEST_F(Menus, f1OnTheBarAsksForHelpOnTheBarEntry) {
    set_menu_help(record_topic);
    host.keys({keys::right, keys::f1, keys::esc});
    EXPECT_EQ(run_bar(), 27);
    EXPECT_EQ(topics, std::vector<std::string>{"Help"});
}

TEST_F(Menus, f1InAMenuAsksForHelpOnTheBarEntryAndTheHighlightedEntry) {
    set_menu_help(record_topic);
    // No getmenu runs before this menu, so the bar entry's name, the first part of the topic, is
    // set by hand.
    menus.pmenname = "File";
    current = 2;
    host.keys({keys::f1, keys::down, keys::enter});
    EXPECT_EQ(open_and_run(file_menu), 13);
    EXPECT_EQ(topics, std::vector<std::string>{"File Load Game"});
    // F1 leaves the menu open and the highlight in place, so Down goes on from entry 2 to 3.
    EXPECT_EQ(chosen(), 3);
}

TEST_F(Menus, afterHelpTheMenusGoOn) {
    set_menu_help(modal_help);
    menus.pmenname = "File";
    // The Esc after each F1 ends the help, not the menu.
    host.keys({keys::f1, keys::esc, keys::enter});
    EXPECT_EQ(run_bar(), 13);
    // If the help's Esc reached the menu it would end with 27, and the Q that chooses "Quit" would
    // never be read.
    host.keys({keys::f1, keys::esc, keys::ch('q')});
    EXPECT_EQ(open_and_run(file_menu), 13);
    EXPECT_EQ(chosen(), 9);
    // One topic from the bar and one from the menu, in the order asked: the bar gives its entry
    // alone, the menu adds the highlighted one.
    EXPECT_EQ(topics, (std::vector<std::string>{"File", "File New Game"}));
}

TEST_F(Menus, withoutHelpF1DoesNothing) {
    host.keys({keys::f1, keys::enter});
    EXPECT_EQ(run_bar(), 13);
    host.keys({keys::f1, keys::enter});
    EXPECT_EQ(open_and_run(file_menu), 13);
    EXPECT_EQ(chosen(), 1);
}

}  // namespace
