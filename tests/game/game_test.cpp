// SPDX-License-Identifier: GPL-2.0-or-later
// Play mode through the real program: the start-up screen, gravity on the
// toolkit's clock, drops, rows, scoring and levels, the pause and its help
// panel, the Experts scroll keys, loading and the end of a game.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/board.h"
#include "game/entry.h"
#include "game/experts.h"
#include "game/fallix.h"
#include "game/game.h"
#include "game/menus.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "pc/signals.h"
#include "tests/support/program.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
namespace keys = hosts::keys;

using test::ms;
using test::second;
// Length of one timer tick in seconds, the margin by which a measured fall may run over its
// computed interval.
constexpr double tick = 1.0 / pc::ticks_per_second;

// Ground for the play tests. A test schedules its keys and looks inside at_start, then run()
// carries the program to its exit code. The game state goes on changing until then, so callbacks
// copy what they need into locals of the test, and the checks follow run().
class GameLoop : public test::Program {
protected:
    // The current piece becomes another shape, on the screen as well.
    static void replace_piece(uint8_t shapeno) {
        // The old shape has to be wiped while st.col still holds its number; once that is
        // overwritten, the cells of the former piece could not be found again. Position and
        // orientation stay, so the new shape appears in the same place.
        shape(st.s, st.z, st.col, st.orient, false);
        st.col = shapeno;
        shape(st.s, st.z, st.col, st.orient, true);
    }
    // Fills one row but for gap_column, in the field and on the screen together, so that the
    // picture matches what the game computes with. A gap_column outside 1 to smax would leave the
    // row complete.
    static void fill_row(int row, int gap_column, uint8_t value = 3) {
        for (int c = 1; c <= smax; ++c) {
            st.field[row][c] = c == gap_column ? 0 : value;
            block(c, row, st.field[row][c]);
        }
    }
    // Counts edge-coloured pixels in the 8 by 8 square of the check mark, both ends included. Zero
    // means that no mark is drawn, which is also the result when the panel itself is absent.
    static int help_mark_pixels() {
        return count(sound_mark_x, sound_mark_y, sound_mark_x + 7, sound_mark_y + 7, toolkit::cfg.cedge2);
    }
    // Counts the pixels of one colour in the caption strip of the Playground. The tests pass 4 for
    // the red caption of a paused game and 3 for the cyan one of a running game.
    static int playground_caption(uint8_t colour) { return count(180, 34, 379, 47, colour); }
};

TEST_F(GameLoop, startsPausedWithTheHelpPanelAndThePieceWaitingAtTheTop) {
    State early, later;
    toolkit::WindowStack windows;
    int red_caption = 0, legend = 0, mark = 0, title = 0, piece = 0;
    // Start values that the checks reject: 0 and 3 are expected, so a callback that did not run
    // cannot pass unnoticed.
    uint8_t delay = 9, rate = 99;
    at_start([&] {
        early = st;
        windows = toolkit::wins;
        red_caption = playground_caption(4);
        legend = count(22, 213, 150, 290, toolkit::cfg.cedge2);
        mark = help_mark_pixels();
        title = count(520, 4, 615, 11, toolkit::cfg.cscomand);
        // Looks at a box of four by four cells from the fifth column on, in the top four rows, for
        // the colour of the current piece. That is where a piece enters, with st.s at smax / 2.
        piece = count(xmin + 4 * spix, ymin, xmin + 8 * spix - 1, ymin + 4 * zpix - 1, cellcolour(st.col));
        delay = pc::machine().kbd.delay_code;
        rate = pc::machine().kbd.rate_code;
        // Three seconds are about ten fall intervals at level 1 (0.3 s), so a piece that wrongly
        // fell would be well below the top. F5 comes a millisecond later, after the copy is taken.
        host.after(3 * second, [&] { later = st; });
        host.key(keys::f5, 3 * second + ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_FALSE(exists(toolkit::error_file));
    EXPECT_EQ(toolkit::cfg.helpfile, "tumblox.hlp");

    EXPECT_FALSE(early.play);
    EXPECT_EQ(early.level, 1);
    EXPECT_EQ(early.high, 0);
    EXPECT_EQ(windows.nwin, help_window);
    // Position and size of the windows by their index on the stack. Entry 0, the whole screen,
    // only keeps the indices aligned: the loop starts at 1. Entry 5 is the Playground and entry 6
    // the help panel.
    const int expected[7][4] = {{0, 0, 639, 479},    {10, 308, 150, 70},  {10, 393, 150, 70}, {10, 28, 150, 150},
                                {410, 28, 220, 435}, {174, 28, 219, 435}, {10, 188, 150, 111}};
    for (int n = 1; n <= 6; ++n) {
        const auto& w = windows.win[n];
        EXPECT_EQ(w.x, expected[n][0]) << n;
        EXPECT_EQ(w.y, expected[n][1]) << n;
        EXPECT_EQ(w.dx, expected[n][2]) << n;
        EXPECT_EQ(w.dy, expected[n][3]) << n;
        EXPECT_TRUE(w.back) << n;
        EXPECT_EQ(w.ref.empty(), n <= 4) << "only the Playground and the help panel keep what is under them";
    }
    EXPECT_GT(red_caption, 1500) << "Game paused - press key, on red";
    EXPECT_GT(legend, 300);
    EXPECT_GT(mark, 0) << "sound is on";
    EXPECT_GT(title, 30) << "Tumblox v1.0 on the bar";
    EXPECT_GT(piece, 0) << "the first piece stands at the top";
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(rate, 3);

    EXPECT_EQ(later.z, zmax) << "a paused piece does not fall";
    EXPECT_EQ(later.s, smax / 2);
    EXPECT_EQ(pc::machine().kbd.delay_code, 2) << "F5 gives the desktop its key rate back";
    EXPECT_EQ(pc::machine().kbd.rate_code, 15);
}

// Covers a piece that has no room to fall: gravity acting during the pause would show here as a
// settled piece and a new one at the top, not as a changed row.
TEST_F(GameLoop, aPausedPieceRestingOnTheStackStaysAsItIsForAMinute) {
    State later;
    at_start([&] {
        replace_piece(2);  // the square, rows 20 and 19 of columns 5 and 6
        // This cell lies directly under the square's lower row, 19, so the very next step down
        // would be blocked. It is set in the field and drawn, as the two are kept separately.
        st.field[18][5] = 1;
        block(5, 18, 1);
        host.after(60 * second, [&] { later = st; });
        host.key(keys::f5, 60 * second + ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(later.play);
    EXPECT_EQ(later.z, zmax);
    EXPECT_EQ(later.col, 2) << "no next piece entered";
    EXPECT_EQ(later.field[19][5], 0) << "nothing settled";
    EXPECT_EQ(gameloop.settled, 0u);
}

// One key pressed during the opening pause, and whether the game should run afterwards. The name
// becomes part of the test's name.
struct ResumeCase {
    const char* name;
    uint16_t key;
    bool resumes;
};

class GameResume : public GameLoop, public testing::WithParamInterface<ResumeCase> {};

// Sends the key as soon as the program is up and looks 1.5 seconds later. At level 1 a row takes
// 0.3 s plus tick rounding, so a started piece has left the top row by then, while an ignored key
// leaves both the piece and the help panel in place.
TEST_P(GameResume, onlyAMovementKeyF1OrSpaceStartsThePiece) {
    State after;
    int cyan_caption = 0;
    uint8_t top_window = 0;
    at_start([&] {
        host.key(GetParam().key, 0);
        host.after(1500 * ms, [&] {
            after = st;
            top_window = toolkit::wins.nwin;
            cyan_caption = playground_caption(3);
        });
        host.key(keys::f5, 1600 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(after.play, GetParam().resumes);
    if (GetParam().resumes) {
        EXPECT_LT(after.z, zmax) << "falling";
        EXPECT_EQ(top_window, playground_window) << "the help panel is gone";
        EXPECT_GT(cyan_caption, 1500);
    } else {
        EXPECT_EQ(after.z, zmax);
        EXPECT_EQ(top_window, help_window);
    }
}

// Enter counts among the starting keys. Plus and F9 do have an effect during the pause, on the
// level and the sound, yet must not end it.
INSTANTIATE_TEST_SUITE_P(Keys, GameResume,
                         testing::Values(ResumeCase{"Left", keys::left, true}, ResumeCase{"Right", keys::right, true},
                                         ResumeCase{"Up", keys::up, true}, ResumeCase{"Down", keys::down, true},
                                         ResumeCase{"Enter", keys::enter, true}, ResumeCase{"F1", keys::f1, true},
                                         ResumeCase{"Space", keys::space, true},
                                         ResumeCase{"Letter", keys::ch('a'), false},
                                         ResumeCase{"Plus", keys::ch('+'), false}, ResumeCase{"F9", keys::f9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is the start level, from which the expected interval is computed.
class GameGravity : public GameLoop, public testing::WithParamInterface<int> {};

// The fall timer counts whole ticks, and a new interval starts with the next tick.
TEST_P(GameGravity, thePieceFallsOneRowPerIntervalOfTheLevel) {
    // Set before run(), because the new game takes its level from startlevel.
    st.startlevel = static_cast<uint8_t>(GetParam());
    std::vector<int64_t> falls;
    uint8_t last_z = zmax;
    // Polls the piece's row every quarter of a millisecond and notes the time of each single step
    // down. A new piece jumps back to the top, which is no step of minus one and is not recorded.
    // The function schedules itself again by reference, so it must live until run() returns; after
    // six falls it stops.
    std::function<void()> watch = [&] {
        if (st.z == last_z - 1) falls.push_back(host.time_us());
        last_z = st.z;
        if (falls.size() < 6) host.after(ms / 4, watch);
    };
    at_start([&] {
        host.key(keys::space, 0);
        host.after(0, watch);
        host.key(keys::f5, 3 * second);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(falls.size(), 6u);
    // The interval shrinks with the square root of the level: 0.3 s at level 1, 0.15 s at level 4
    // and 0.03 s at level 100.
    double interval = 0.3 / std::sqrt(GetParam());
    // Six times give five differences, so the wait before the first fall is left out. At level 1,
    // 0.3 s is about 5.5 ticks of 0.055 s, which rounds up to 6 ticks or 0.33 s. Starting with the
    // next tick can add one more, hence two ticks of margin; the last millisecond covers the
    // polling.
    for (size_t i = 1; i < falls.size(); ++i) {
        double seconds = (falls[i] - falls[i - 1]) / 1e6;
        EXPECT_GT(seconds, interval) << "fall " << i;
        EXPECT_LT(seconds, interval + 2 * tick + 0.001) << "fall " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GameGravity, testing::Values(1, 4, 100),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The first piece falls a row as soon as the game runs (its timer ran out
// during the pause); the second piece shows the rule. (A landing over a hole
// plays its sound before the next piece comes: the test waits for the piece.)
TEST_F(GameLoop, aHardDropWorksOnlyAfterTheFirstStepDown) {
    // Holds the state 100 ms after a Down pressed while the second piece is still on its top row.
    State at_once;
    int32_t high_before = -1;
    int z_before = 0;
    State dropped;
    at_start([&] {
        host.key(keys::space, 0);
        // Waits for the second piece, as one settled piece and a row of zmax together mean that it
        // has just entered.
        when([] { return gameloop.settled == 1 && st.z == zmax; },
             [&] {
                 // The score is read here because the first piece may already have earned points;
                 // the drop is measured against this base.
                 high_before = st.high;
                 host.key(keys::down, 0);
                 // 100 ms is shorter than the 0.3 s interval of level 1, so gravity has not moved
                 // the piece yet, and a lower row could only come from the key.
                 host.after(100 * ms, [&] { at_once = st; });
                 // One row below the top the key is allowed to work. From here the drop must earn
                 // as many points as the rows it crosses.
                 when([] { return st.play && st.z == zmax - 1; },
                      [&] {
                          z_before = st.z;
                          host.key(keys::down, 0);
                          host.after(100 * ms, [&] { dropped = st; });
                          host.key(keys::f5, 150 * ms);
                      });
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(at_once.z, zmax) << "still on its first row";
    EXPECT_EQ(at_once.high, high_before);
    EXPECT_FALSE(at_once.bumm);
    EXPECT_LT(dropped.z, z_before);
    EXPECT_EQ(dropped.high - high_before, z_before - dropped.z) << "one point per row";
}

// Follows one drop in two looks: first resting on the stack with nothing written into the field,
// then settled after a sideways move made in between.
TEST_F(GameLoop, aTwelveRowDropScoresTwelveSoundsThenRestsOneMoreCycle) {
    write_samples();
    State rested, settled;
    std::vector<int> sounds_rested, sounds_settled;
    at_start([&] {
        replace_piece(2);  // the square, columns 5 and 6
        // Two cells in row 5 form the floor. The square covers rows z and z - 1, so it comes to
        // rest with z at 7 and its lower row at 6. Dropped from row 19, that makes 19 - 7 = 12
        // rows.
        st.field[5][5] = st.field[5][6] = 1;
        block(5, 5, 1);
        block(6, 5, 1);
        host.key(keys::space, 0);
        when([] { return st.play && st.z == zmax - 1; },
             [&] {
                 host.key(keys::down, 0);
                 host.after(100 * ms, [&] {
                     rested = st;
                     sounds_rested = events_played();
                 });
                 // Falls between the two looks, while the piece rests but can still move. It
                 // shifts the square from columns 5 and 6 to columns 4 and 5.
                 host.key(keys::left, 150 * ms);
                 host.after(300 * ms, [&] {
                     settled = st;
                     sounds_settled = events_played();
                 });
                 host.key(keys::f5, 350 * ms);
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(rested.z, 7);
    EXPECT_EQ(rested.high, 12);
    // The piece has touched down, yet the field cell under it is still 0: landing and settling are
    // separate steps, and the Left key below relies on the time between them.
    EXPECT_EQ(rested.aufsatz, 1);
    EXPECT_EQ(rested.field[7][5], 0) << "not settled yet";
    EXPECT_EQ(sounds_rested, std::vector<int>{fx_drop});
    // Slid left while resting, it settles there, over an empty cell.
    EXPECT_EQ(settled.field[7][4], 2);
    // Row 5 is empty in column 4, so the square's left half now covers a hole. That is what adds
    // fx_prisoned to the sounds, while the slide itself earns no points.
    EXPECT_EQ(settled.field[6][4], 2);
    EXPECT_EQ(settled.field[7][5], 2);
    EXPECT_EQ(settled.field[6][5], 2);
    EXPECT_EQ(settled.field[7][6], 0);
    EXPECT_EQ(settled.high, 12);
    EXPECT_EQ(sounds_settled, (std::vector<int>{fx_drop, fx_prisoned}));
    EXPECT_EQ(gameloop.settled, 1u);
}

// Score, level and number of full rows to start with, then the score, level and order of sounds
// expected once the bar has settled.
struct RowsCase {
    int32_t high;
    uint8_t level;
    int rows;
    int32_t high_after;
    uint8_t level_after;
    std::vector<int> sounds;
};

// Runs the same bar into a gap as deep as the case has rows.
class GameRows : public GameLoop, public testing::WithParamInterface<RowsCase> {};

// A bar falls into a one-column gap of the bottom rows.
TEST_P(GameRows, rowsScoreByTheLevelAndRaiseIt) {
    write_samples();
    const RowsCase& c = GetParam();
    State after;
    std::vector<int> played;
    // The full rows lack column 6, where the bar comes down upright. Settling there completes
    // between one and four rows at once.
    at_start([&] {
        for (int r = 1; r <= c.rows; ++r) fill_row(r, 6);
        replace_piece(1);
        st.high = c.high;
        // Both are set together, as a load would leave them, so that the starting level is not
        // itself taken for a change. The checks expect them to agree again at the end.
        st.level = st.oldlevel = c.level;
        host.key(keys::space, 0);
        when([] { return gameloop.settled == 1; },
             [&] {
                 // The look comes a little after settling, so that the rows, the points and the
                 // sounds that follow from it are included.
                 host.after(100 * ms, [&] {
                     after = st;
                     played = events_played();
                 });
                 host.key(keys::f5, 150 * ms);
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(after.high, c.high_after);
    EXPECT_EQ(after.level, c.level_after);
    EXPECT_EQ(after.oldlevel, c.level_after);
    EXPECT_EQ(played, c.sounds);
    // What stood above the removed rows came down: the rest of the bar.
    for (int r = 1; r <= 4 - c.rows; ++r) EXPECT_EQ(after.field[r][6], 1) << r;
    // Column 1 was filled in the completed rows and the bar never touches it, so an empty cell
    // here shows that the rows are really gone.
    EXPECT_EQ(after.field[1][1], 0);
}

// Points are added row by row, and a rise counts at once. From 950 at level 1 the first row gives
// 50, which reaches 1000 and level 2, so the second gives 70: 1070 in all, with the level sound
// after both rows. At level 100 four rows give 4 * 500 = 2000, and that score does not pull the
// level down. At level 250 a row gives 790, the whole part of 50 * sqrt(250).
INSTANTIATE_TEST_SUITE_P(Scores, GameRows,
                         testing::Values(RowsCase{950, 1, 2, 1070, 2, {fx_row, fx_row, fx_level}},
                                         RowsCase{0, 1, 1, 50, 1, {fx_row}},
                                         RowsCase{0, 100, 4, 2000, 100, {fx_row, fx_row, fx_row, fx_row}},
                                         // No byte holds level 301: the rise stops at 255.
                                         RowsCase{300'000, 250, 1, 300'790, 255, {fx_row, fx_level}}),
                         [](const auto& info) {
                             const RowsCase& c = info.param;
                             return "score" + std::to_string(c.high) + "_level" + std::to_string(c.level) + "_rows" +
                                    std::to_string(c.rows);
                         });

// The level of the running game and the start level for later games are separate values, so a case
// states both before and after the key.
struct LevelKeyCase {
    const char* name;
    uint8_t startlevel;
    uint8_t level;  // set during play, as a loaded game does; 0 keeps the new game's
    char key;
    uint8_t level_after, startlevel_after;
};

class GameLevelKeys : public GameLoop, public testing::WithParamInterface<LevelKeyCase> {};

// The key arrives during the pause, which plus and minus do not end, so no row can change the
// level before the look.
TEST_P(GameLevelKeys, plusAndMinusStayWithinOneToAHundred) {
    const LevelKeyCase& c = GetParam();
    st.startlevel = c.startlevel;
    State after;
    at_start([&] {
        // Has to happen inside at_start: the new game has taken its level from startlevel by then
        // and would overwrite an earlier value.
        if (c.level) st.level = st.oldlevel = c.level;
        host.key(keys::ch(c.key), 0);
        host.after(100 * ms, [&] { after = st; });
        host.key(keys::f5, 150 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(after.level, c.level_after);
    EXPECT_EQ(after.oldlevel, c.level_after);
    EXPECT_EQ(after.startlevel, c.startlevel_after);
}

// The last two cases show that each value meets its own bound. With level 5 and start level 1,
// minus gives 4 and leaves 1; with level 50 and start level 100, plus gives 51 and leaves 100.
INSTANTIATE_TEST_SUITE_P(Bounds, GameLevelKeys,
                         testing::Values(LevelKeyCase{"PlusAtHundred", 100, 0, '+', 100, 100},
                                         LevelKeyCase{"MinusAtOne", 1, 0, '-', 1, 1},
                                         LevelKeyCase{"Plus", 1, 0, '+', 2, 2}, LevelKeyCase{"Minus", 7, 0, '-', 6, 6},
                                         LevelKeyCase{"MinusBelowStartLevelOne", 1, 5, '-', 4, 1},
                                         LevelKeyCase{"PlusWithStartLevelHundred", 100, 50, '+', 51, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameLoop, pageKeysScrollTheExpertsListInTwenties) {
    {
        // The list must exist before run(). It holds 45 entries in the program's own line format,
        // from 4500 points down to 100, enough for two full pages and a short third.
        std::ofstream f("tumblox.hi1", std::ios::binary);
        for (int i = 45; i >= 1; --i) f << "high " << entrytext(i * 100, "quote", " 5.3.26 ") << "\r\n";
    }
    std::vector<uint16_t> shown;
    std::vector<int> black;
    // Notes the scroll offset and how many black pixels the list area shows, since the places on
    // the first page differ in colour from the later ones.
    auto look = [&] {
        shown.push_back(experts.dhigh);
        black.push_back(count(xhig + 10, 59, xhig + 199, 438, 0));
    };
    at_start([&] {
        host.key(keys::pgup, 0);
        // The looks fall 80 ms after each key. PgUp at the top stays at 0, two PgDn go to 20 and
        // 40, and the third changes nothing because the 45 entries end on the page that starts at
        // 40.
        for (int i = 1; i <= 3; ++i) host.key(keys::pgdn, i * 100 * ms);
        for (int i = 0; i <= 3; ++i) host.after(i * 100 * ms + 80 * ms, look);
        host.key(keys::f5, 450 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown, (std::vector<uint16_t>{0, 20, 40, 40}));
    EXPECT_GT(black[0], 0) << "the experts proper are black";
    EXPECT_EQ(black[1], 0) << "places 21 to 40 are grey";
    EXPECT_EQ(black[2], 0);
}

// The game's loops read the clock for their own ends alone, so the machine
// sleeps through the ticks between (a window's program wakes from each sleep):
// a paused game waits for input and the blanker, a falling piece for its steps.
TEST_F(GameLoop, thePausedGameSleepsUntilTheBlankerAndAFallingPieceUntilItsSteps) {
    int paused_sleeps = -1, playing_sleeps = -1;
    std::array<uint8_t, 16> before_blanker{}, blanked{};
    at_start([&] {
        // Moves the last activity back so that 91 ticks are left until the blanker, which is 5 s
        // at about 18.2 ticks a second. The first count of sleeps ends at 4 s, before it comes.
        toolkit::in.idletime = toolkit::ticks() - 3281 + 91;  // the blanker is due in 5 s
        const int paused_from = host.sleeps();
        // The base count is captured by value, since the local is gone when the callback runs; the
        // results are captured by reference and live in the test body.
        host.after(4 * second, [&, paused_from] {
            paused_sleeps = host.sleeps() - paused_from;
            before_blanker = pc::getpalette();
        });
        host.after(5'200 * ms, [&] { blanked = pc::getpalette(); });
        host.key(keys::esc, 5'500 * ms);  // wakes the blanker
        host.key(keys::space, 6 * second);
        host.after(7 * second, [&] {
            // Counts from 7 to 10 s, one second after the start. Three seconds hold 55 ticks, so
            // about nine steps of 6 ticks, and two sleeps a step give 18, just under the bound of
            // 20.
            const int playing_from = host.sleeps();
            host.after(3 * second, [&, playing_from] { playing_sleeps = host.sleeps() - playing_from; });
        });
        host.key(keys::f5, 10'500 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_LT(paused_sleeps, 10) << "not one a tick (73)";
    EXPECT_NE(before_blanker, blanked) << "the blanker came";
    EXPECT_EQ(blanked[0], 0);
    // A step every 6 ticks at level 1: its wait, and the next tick's start.
    EXPECT_LE(playing_sleeps, 20) << "not one a tick (55)";
}

// Three looks, before, after one F9 and after a second. The mark must follow the setting within 80
// ms and come back with as many pixels as it had.
TEST_F(GameLoop, f9WhilePausedRedrawsTheMarkAtOnce) {
    std::vector<int> marks;
    std::vector<bool> on;
    auto look = [&] {
        marks.push_back(help_mark_pixels());
        on.push_back(st.soundc);
    };
    at_start([&] {
        look();
        host.key(keys::f9, 0);
        host.after(80 * ms, look);
        host.key(keys::f9, 100 * ms);
        host.after(180 * ms, look);
        host.key(keys::f5, 200 * ms);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(on, (std::vector<bool>{true, false, true}));
    EXPECT_GT(marks[0], 0);
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[2], marks[0]);
}

TEST_F(GameLoop, f9WhileRunningDrawsNothingAndTheNextPauseShowsNoMark) {
    std::vector<uint8_t> before, after;
    // Reads the whole 8 by 8 square rather than counting one colour, so that any change of pixels
    // there would be noticed.
    auto corner = [] {
        std::vector<uint8_t> px;
        for (int y = sound_mark_y; y < sound_mark_y + 8; ++y)
            for (int x = sound_mark_x; x < sound_mark_x + 8; ++x) px.push_back(static_cast<uint8_t>(pixel(x, y)));
        return px;
    };
    // The count starts at -1 because 0 is the expected result; without a look the check fails.
    int mark = -1, sound_line = 0;
    at_start([&] {
        host.key(keys::space, 0);
        // Taken once Space has removed the help panel, so the comparison is between two pictures
        // of the running game.
        host.after(80 * ms, [&] { before = corner(); });
        host.key(keys::f9, 100 * ms);
        host.after(180 * ms, [&] { after = corner(); });
        host.key(keys::space, 200 * ms);
        host.after(280 * ms, [&] {
            // The line of text is counted along with the mark. Pixels in the text prove that the
            // panel is back, so that a count of 0 for the mark means switched off and not merely
            // hidden.
            mark = help_mark_pixels();
            sound_line = count(22, 258, 101, 265, toolkit::cfg.cedge2);
        });
        host.key(keys::f5, 300 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(st.soundc);
    EXPECT_EQ(after, before) << "nothing drawn while the game runs";
    EXPECT_GT(sound_line, 0) << "F9   Sound";
    EXPECT_EQ(mark, 0) << "without the check mark";
}

// Compares three copies: before Esc, after a second in the menu and nearly a second after the
// return.
TEST_F(GameLoop, escGoesToTheBarAndBackWithTheGameAsItWas) {
    State running, in_menu, back;
    toolkit::Window top_in_menu;
    int highlight = 0;
    uint8_t top_back = 0;
    at_start([&] {
        host.key(keys::space, 0);
        // Two rows down, the piece is clearly falling, and there is plenty of room left for it to
        // fall on after the menu.
        when([] { return st.play && st.z == zmax - 2; },
             [&] {
                 running = st;
                 host.key(keys::esc, 0);
                 // A second would be enough for several steps at level 1, so an equal row shows
                 // that gravity stood still.
                 host.after(1 * second, [&] {
                     in_menu = st;
                     top_in_menu = toolkit::wins.win[toolkit::wins.nwin];
                     highlight = count(17, 2, 63, 13, toolkit::cfg.cmenucur);
                 });
                 // The second Esc follows the look by 10 ms, as the copy has to show the menu
                 // still open.
                 host.key(keys::esc, 1 * second + 10 * ms);
                 host.after(2 * second, [&] {
                     back = st;
                     top_back = toolkit::wins.nwin;
                 });
                 host.key(keys::f5, 2 * second + 10 * ms);
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(in_menu.z, running.z) << "nothing falls in menu mode";
    EXPECT_TRUE(in_menu.play);
    EXPECT_GT(highlight, 300) << "the File entry is highlighted";
    EXPECT_EQ(top_in_menu.x, 0) << "the bar runs with the screen's record on top";
    EXPECT_EQ(top_in_menu.dx, 639);
    EXPECT_TRUE(back.play);
    EXPECT_LT(back.z, running.z) << "falling again";
    EXPECT_EQ(top_back, playground_window);
    EXPECT_EQ(toolkit::wins.win[playground_window].x, 174) << "the Playground's record came back";
}

// The way through the menu puts another record on top of the window stack, so the help panel's own
// record has to return along with the pause, not just its picture.
TEST_F(GameLoop, escWhilePausedComesBackPaused) {
    State back;
    toolkit::Window help_record;
    int legend = 0;
    at_start([&] {
        host.keys({keys::esc, keys::esc}, 100 * ms);
        host.after(300 * ms, [&] {
            back = st;
            help_record = toolkit::wins.win[toolkit::wins.nwin];
            legend = count(22, 213, 150, 290, toolkit::cfg.cedge2);
        });
        host.key(keys::f5, 310 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(back.play);
    EXPECT_EQ(back.z, zmax);
    EXPECT_EQ(help_record.x, help_x);
    EXPECT_EQ(help_record.y, help_y);
    EXPECT_TRUE(help_record.back);
    EXPECT_GT(legend, 300) << "the help panel is still shown";
}

// Hard drops stack the pieces in the middle until no new piece fits. The
// game starts on 5 March 1995 at noon: its seed deals the same pieces, and
// the same score, every time.
class GameOver : public GameLoop {
protected:
    // Hides the base method of the same name to add two things: the fixed clock, set before the
    // game takes its seed, and the score, noted before the test's own steps. The callback is
    // captured by value because it is called later, during run().
    void drop_until_game_over(std::function<void()> in_dialog) {
        host.set_time(1995, 3, 5, 12, 0, 0);
        Program::drop_until_game_over([this, in_dialog] {
            // Read while the dialog is open, since the new game after it sets the score back to 0.
            score = st.high;
            in_dialog();
        });
    }
    // Stays -1 until the dialog opens, which is how the tests tell a game that did not end from
    // one that ended with 0 points.
    int32_t score = -1;
    // The list after that game with this quote: the game's score right-aligned
    // in 6 columns, the quote in 40, the date.
    std::string list_with(const std::string& quote) const {
        // The score must fit in 6 digits and the quote in 40 characters, or the padding lengths
        // would wrap around. A score of 1234 gets two blanks in front. The date is the one set on
        // the clock, and a single line is expected because the list starts empty.
        std::string points = std::to_string(score);
        return "high " + std::string(6 - points.size(), ' ') + points + " " + quote +
               std::string(40 - quote.size(), ' ') + "  5.3.95 \r\n";
    }
};

TEST_F(GameOver, theQuoteGoesIntoTheListAndANewGameWaits) {
    State after;
    uint8_t top = 0;
    drop_until_game_over([&] {
        // The click opens the field for typing, the letters follow 100 ms later and Enter closes
        // the box. Two seconds leave time for the new game to be set up.
        host.click(200, 224, 0, 100 * ms);
        host.after(200 * ms, [&] { host.type("Hello"); });
        host.key(keys::enter, 300 * ms);
        host.after(2 * second, [&] {
            after = st;
            top = toolkit::wins.nwin;
        });
        host.key(keys::f5, 2100 * ms);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_GE(score, 0) << "the Game Over dialog opened";
    EXPECT_EQ(read_file("tumblox.hi1"), list_with("Hello"));
    EXPECT_FALSE(after.play) << "a new game, paused";
    EXPECT_EQ(after.high, 0);
    EXPECT_EQ(top, help_window);
    // A new game must have cleared the whole field of the stack that ended the last one, so every
    // cell is looked at.
    int cells = 0;
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) cells += after.field[r][c] != 0;
    EXPECT_EQ(cells, 0);
}

// Closing the window in the box finishes it as Enter does, then quits; a
// signal there keeps the result too, without the box's question.
class GameOverEnd : public GameOver, public testing::WithParamInterface<bool> {};

TEST_P(GameOverEnd, writesTheResultAndTheQuoteFirst) {
    const bool by_signal = GetParam();
    // Must come before the signal is raised; without a handler SIGTERM would end the test process
    // itself.
    pc::install_signal_handlers();
    drop_until_game_over([&] {
        host.click(200, 224, 0, 100 * ms);
        host.after(200 * ms, [&] { host.type("Hello"); });
        // No Enter is sent, so the quote is still being edited when the end comes and must be
        // taken from the open field.
        host.after(400 * ms, [by_signal] {
            if (by_signal) std::raise(SIGTERM);
            else pc::request_close();
        });
    });
    // A signal ends with 128 plus its number, 143 for SIGTERM, and without the farewell line; a
    // closed window is an ordinary exit with 0.
    EXPECT_EQ(run(), by_signal ? 128 + SIGTERM : 0);
    ASSERT_GE(score, 0) << "the Game Over dialog opened";
    EXPECT_EQ(read_file("tumblox.hi1"), list_with("Hello"));
    EXPECT_EQ(output, by_signal ? "" : "Have a nice day !\n");
}

INSTANTIATE_TEST_SUITE_P(WindowClosedOrSignal, GameOverEnd, testing::Bool(),
                         [](const auto& info) { return info.param ? "SIGTERM" : "windowClosed"; });

// The box asks for a quote: its letters go into the field from the first
// key on, "q" and "n" no buttons' hot keys, and Enter ends it.
TEST_F(GameOver, aQuoteTypedAtOnceIsWrittenAndANewGameWaits) {
    State after;
    drop_until_game_over([&] {
        // Typed without a click into the field first, so the box itself must have made the field
        // ready for letters.
        host.after(100 * ms, [&] { host.type("quiet night"); });
        host.key(keys::enter, 400 * ms);
        host.after(2 * second, [&] { after = st; });
        host.key(keys::f5, 2100 * ms);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_GE(score, 0) << "the Game Over dialog opened";
    EXPECT_EQ(read_file("tumblox.hi1"), list_with("quiet night"));
    EXPECT_FALSE(after.play) << "a new game, paused";
    EXPECT_EQ(after.high, 0);
}

// The window closed while the box's sound still plays, before the box looks
// at any event: the result goes into the list and the program quits.
TEST_F(GameOver, aCloseWhileTheBoxSoundsFinishesItAndQuits) {
    write_samples();
    // Written after write_samples so that this longer sound replaces the file of that name; it has
    // to last long enough for the close to arrive while it plays.
    std::ofstream("tumblox4", std::ios::binary) << std::string(11025, '\x90');  // a second of "lucky game over"
    bool sounding = false;
    drop_until_game_over([&] {
        // An index strictly between 0 and the length means that playing has begun and not
        // finished. It is noted before the close, which ends the sound.
        sounding = sounds.index > 0 && sounds.index < 11025;  // the card is still being fed the sample
        pc::request_close();
    });
    EXPECT_EQ(run(), 0);
    ASSERT_GE(score, 0) << "the Game Over dialog opened";
    EXPECT_TRUE(sounding) << "closed while the sound played";
    // Nothing was typed, so the quote offered by the box is the one that goes into the list.
    EXPECT_NE(read_file("tumblox.hi1").find("I love Fallix !"), std::string::npos);
    EXPECT_EQ(output, "Have a nice day !\n");
}

// Leaving through the box's button must still write the list and give the desktop its key rate
// back, as F5 does.
TEST_F(GameOver, quitGameEndsTheProgram) {
    drop_until_game_over([&] { host.click(335, 260, 0, 100 * ms); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_GE(score, 0);
    EXPECT_TRUE(exists("tumblox.hi1"));
    EXPECT_EQ(pc::machine().kbd.delay_code, 2);
    EXPECT_EQ(pc::machine().kbd.rate_code, 15);
}

// The quote as the list file holds it after the game: the forty columns
// after the score, blanks cut off the end.
std::string quote_in_list(const std::string& list) {
    // The quote starts at column 12: five characters of "high ", six of score and one blank.
    // Twelve plus forty gives the 52 needed; a shorter list yields an empty quote. It reads the
    // first line of the list.
    std::string quote = list.size() >= 52 ? list.substr(12, 40) : "";
    // For a quote of blanks nothing is found, and npos + 1 wraps to 0, so the whole string is
    // erased.
    return quote.erase(quote.find_last_not_of(' ') + 1);
}

// A drop key held down through the last drops: its repeats, arriving while
// the box is open, are none of the box's keys; the first letter replaces
// the offered quote.
struct HeldKey {
    // The scan code is needed for press and release, the word is what the program reads as the
    // key.
    const char* what;
    uint8_t scan;
    uint16_t word;
};

// GoogleTest finds this by argument type and prints the case by its name instead of by its bytes.
void PrintTo(const HeldKey& k, std::ostream* os) { *os << k.what; }

class GameOverHeldKey : public GameOver, public testing::WithParamInterface<HeldKey> {};

TEST_P(GameOverHeldKey, doesNotReachTheBox) {
    const HeldKey k = GetParam();
    bool box = false;
    at_start([&] {
        host.key(keys::space, 0);
        // Pressed through the machine and not with host.key, so that it stays down and repeats
        // until the release below.
        host.after(100 * ms, [k] { pc::key_press(k.scan, k.word); });
        // The help panel is also window 6, so the count alone would not do: the dialog is known by
        // its x of 160, where the panel stands at 10.
        when([] { return toolkit::wins.nwin == 6 && toolkit::wins.win[6].x == 160; },
             [&, k] {
                 box = true;
                 // The key stays down for a second and a half with the box open, so repeats do
                 // arrive there. The quote is typed after the release.
                 host.after(1500 * ms, [k] { pc::key_release(k.scan); });
                 host.after(1600 * ms, [&] { host.type("Hello"); });
                 host.key(keys::enter, 1700 * ms);
                 host.key(keys::f5, 3 * second);
             });
    });
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(box) << "the Game Over dialog opened";
    // Only the quote is compared, as this test sets no clock and so expects no particular score or
    // date.
    EXPECT_EQ(quote_in_list(read_file("tumblox.hi1")), "Hello");
}

INSTANTIATE_TEST_SUITE_P(Keys, GameOverHeldKey,
                         testing::Values(HeldKey{"down", 0x50, keys::down}, HeldKey{"enter", 0x1C, keys::enter}),
                         test::by_what);

// A key that moves the caret ends the replacing; a click into the field
// before the first letter makes the next letter replace the quote again, as
// the click that opened the field for typing did. The quote shows selected
// while it would be replaced: the field's colours reversed over it.
struct ClickCase {
    // The keys are pressed after the box opens and before the click; with none, the click alone is
    // tested.
    const char* what;
    std::vector<uint16_t> keys;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class GameOverClick : public GameOver, public testing::WithParamInterface<ClickCase> {};

TEST_P(GameOverClick, intoTheFieldBeforeTheFirstLetterKeepsItReplacing) {
    // Above the glyphs of "I lo": the row over the text in the field at (180, 220).
    auto selected = [] { return count(180, 219, 210, 219, toolkit::cfg.csinp) >= 30; };
    std::vector<bool> seen;
    // Takes the time by value for scheduling; the four looks are added in the order of their
    // times, which the final comparison relies on.
    auto look = [&](int64_t at) { host.after(at, [&] { seen.push_back(selected()); }); };
    drop_until_game_over([&] {
        look(100 * ms);
        int64_t at = 150 * ms;
        // The time is raised before each key is scheduled, so the keys come at 151, 152 and 153
        // ms, all before the look at 200 ms.
        for (uint16_t word : GetParam().keys) host.key(word, at += ms);
        look(200 * ms);
        // After a caret key this click has to select the quote again. If it did not, the letters
        // typed next would be inserted into the old quote instead of replacing it.
        host.click(280, 224, 0, 300 * ms);  // the middle of the field
        look(500 * ms);
        host.after(600 * ms, [&] { host.type("bars check"); });
        look(800 * ms);
        host.key(keys::enter, 900 * ms);
        host.key(keys::f5, 2 * second);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_GE(score, 0) << "the Game Over dialog opened";
    EXPECT_EQ(quote_in_list(read_file("tumblox.hi1")), "bars check");
    // Any caret key ends the selection, so the second look depends on the case. The others are the
    // same for all: selected at the start, selected after the click, and plain once letters are
    // typed.
    const bool moved = !GetParam().keys.empty();
    EXPECT_EQ(seen, (std::vector<bool>{true, !moved, true, false}));
}

// The last case brings the caret part of the way back, to show that it is the moving which counts
// and not where the caret ends up.
INSTANTIATE_TEST_SUITE_P(Keys, GameOverClick,
                         testing::Values(ClickCase{"click alone", {}}, ClickCase{"left", {keys::left}},
                                         ClickCase{"home", {keys::home}},
                                         ClickCase{"left left right", {keys::left, keys::left, keys::right}}),
                         test::by_what);

TEST_F(GameLoop, loadingKeepsThePauseStateAsItIs) {
    State paused_load, running_load;
    int legend = 0;
    uint8_t top_paused = 0, top_running = 0;
    at_start([&] {
        // F4 saves and F3 loads during the pause, so a file exists for the second load below, and
        // it holds a game whose piece was at the top.
        host.keys({keys::f4, keys::f3}, 100 * ms);
        host.after(280 * ms, [&] {
            paused_load = st;
            top_paused = toolkit::wins.nwin;
            legend = count(22, 213, 150, 290, toolkit::cfg.cedge2);
        });
        host.key(keys::space, 300 * ms);
        // Waits until the piece is at least two rows down, so that its return to the top row can
        // only come from loading.
        when([] { return st.play && st.z < zmax - 1; },
             [&] {
                 host.key(keys::f3, 0);
                 // 80 ms is less than a fall interval at level 1, so the piece is still on its top
                 // row when looked at.
                 host.after(80 * ms, [&] {
                     running_load = st;
                     top_running = toolkit::wins.nwin;
                 });
                 host.key(keys::f5, 100 * ms);
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(paused_load.play);
    EXPECT_EQ(top_paused, help_window);
    EXPECT_GT(legend, 300) << "F3 while paused keeps the help panel";
    EXPECT_TRUE(running_load.play) << "loading while running does not pause";
    EXPECT_EQ(running_load.z, zmax) << "the piece starts again at the top";
    EXPECT_EQ(top_running, playground_window);
}

TEST_F(GameLoop, closingTheWindowQuitsLikeTheQuitCommand) {
    write_samples();
    bool card_on = false;
    at_start([&] {
        // Noted while the program runs: without it, the later check that the sound is off would
        // also pass if it had never been on.
        card_on = sounds.dsp_speaker;
        host.after(10 * ms, [] { pc::request_close(); });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_TRUE(card_on);
    EXPECT_FALSE(sounds.dsp_speaker) << "the sound switched off";
    EXPECT_EQ(pc::machine().kbd.delay_code, 2);
    EXPECT_EQ(pc::machine().kbd.rate_code, 15);
}

class GameMemory : public GameLoop, public testing::WithParamInterface<bool> {};

// No steps are scheduled, because the program has to end by itself at the memory check. The mode
// changes the wording of the message, while the amount found is printed first in both.
TEST_P(GameMemory, tooLittleMemoryEndsWithTheMessageAndCodeOne) {
    toolkit::cfg.pmode = GetParam();
    pc::machine().host_memory = 37935;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(output,
              std::string("37935\n") +
                  (GetParam() ? "You need at least 870 KB free Base+XMS memory to run Tumblox in Protected Mode !\n"
                              : "You need at least 200 KB free memory to run Tumblox in Real Mode !\n"));
    EXPECT_FALSE(exists(toolkit::error_file));
}

INSTANTIATE_TEST_SUITE_P(Modes, GameMemory, testing::Bool(),
                         [](const auto& info) { return info.param ? "protectedMode" : "realMode"; });

// The limit itself is enough: with exactly memory_needed the game starts and F5 ends it normally.
TEST_F(GameLoop, justEnoughMemoryStarts) {
    pc::machine().host_memory = memory_needed;
    at_start([&] { host.key(keys::f5, 0); });
    EXPECT_EQ(run(), 0);
}

TEST_F(GameLoop, theTwoCellPieceComesOnlyFromLevelTen) {
    // A fixed seed makes the draws repeatable. The shapes are drawn directly, without running the
    // program, so the level can simply be set.
    seedrandom(1995);
    std::map<int, int> below, from_ten;
    st.level = 9;
    for (int i = 0; i < 2000; ++i) ++below[randomshape()];
    st.level = 10;
    for (int i = 0; i < 2000; ++i) ++from_ten[randomshape()];
    // Seven different numbers with 1 the smallest and 7 the largest mean that each of 1 to 7 came
    // up; from level 10 on, 8 joins them.
    EXPECT_EQ(below.size(), 7u);
    EXPECT_EQ(below.begin()->first, 1);
    EXPECT_EQ(below.rbegin()->first, 7);
    EXPECT_EQ(from_ten.size(), 8u);
    EXPECT_EQ(from_ten.rbegin()->first, 8);
}

// The same on every build and C++ library: the web page deals these too.
TEST_F(GameLoop, oneSeedDealsOneSequence) {
    // Seeded once, so the second twenty carry on where the first stopped. They are drawn at level
    // 10, and the first 8 is their third digit.
    seedrandom(1995);
    std::string dealt;
    st.level = 1;
    for (int i = 0; i < 20; ++i) dealt += static_cast<char>('0' + randomshape());
    st.level = 10;
    for (int i = 0; i < 20; ++i) dealt += static_cast<char>('0' + randomshape());
    EXPECT_EQ(dealt, "6652427617163166762621813151551543472132");
}

TEST_F(GameLoop, pointsAndIntervalsFollowTheSquareRootOfTheLevel) {
    // Points are 50 times the square root of the level, cut to a whole number: level 2 gives 70
    // from 70.7, level 5 gives 111 from 111.8.
    const std::pair<int, int32_t> points[] = {{1, 50},  {2, 70},   {3, 86},   {4, 100},  {5, 111},
                                              {9, 150}, {10, 158}, {16, 200}, {100, 500}};
    for (auto [level, p] : points) {
        st.level = static_cast<uint8_t>(level);
        EXPECT_EQ(rowpoints(), p) << level;
    }
    // The same root divides the 0.3 s of level 1, so level 25 gives 0.3 / 5 = 0.06 s. The values
    // are rounded to four places, hence the tolerance.
    const std::pair<int, double> intervals[] = {{1, 0.3}, {2, 0.2121}, {4, 0.15}, {9, 0.1}, {25, 0.06}, {100, 0.03}};
    for (auto [level, t] : intervals) {
        st.level = static_cast<uint8_t>(level);
        EXPECT_NEAR(fallinterval(), t, 0.0001) << level;
    }
}

}  // namespace
