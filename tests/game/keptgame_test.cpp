// SPDX-License-Identifier: GPL-2.0-or-later
// The game kept for a screen that goes away without a word: what the host's
// put-away writes, how the next start resumes it, and what never resumes
// (a damaged file, a game that ended or that the player quit).
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "game/blocks.h"
#include "game/fallix.h"
#include "game/game.h"
#include "game/keptgame.h"
#include "game/savegame.h"
#include "pc/input.h"
#include "pc/signals.h"
#include "tests/support/program.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
namespace keys = hosts::keys;
using test::ms;
using test::second;

// A game file: level, score, the two shapes, then the cells with these set
// (row, column, shape).
struct Cell {
    int row, column, shape;
};
std::string game_text(int level, int score, int col, int nextcol, std::initializer_list<Cell> cells) {
    int field[21][11] = {};
    for (const Cell& c : cells) field[c.row][c.column] = c.shape;
    std::string text;
    for (int v : {level, score, col, nextcol}) text += std::to_string(v) + "\r\n";
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) text += std::to_string(field[r][c]) + "\r\n";
    return text;
}

class KeptGame : public test::Program {
protected:
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static int cell_pixels(int column, int row, uint8_t shape) {
        const int x = xmin + spix * (column - 1), y = ymin + zpix * (zmax - row);
        return count(x + 2, y + 2, x + spix - 3, y + zpix - 3, cellcolour(shape));
    }
    // The program's state once the host has put it away while a piece falls.
    void put_away_while_falling(std::function<void()> then) {
        at_start([this, then] {
            host.key(keys::space, 100 * ms);
            when([] { return st.play && st.z < zmax - 1; },
                 [this, then] {
                     st.high = 333;
                     st.field[1][4] = 6;
                     pc::put_away();
                     kept = read_file(kept_file);
                     at_put_away = st;
                     // The headless host's wait runs on to its end; the page ends
                     // its wait at once.
                     host.after(500 * ms, [this, then] {
                         after = st;
                         top = toolkit::wins.nwin;
                         then();
                     });
                 });
        });
    }
    std::string kept;
    State at_put_away, after;
    uint8_t top = 0;
};

TEST_F(KeptGame, resumesPausedWithItsBoardPieceScoreAndLevel) {
    write(kept_file, game_text(4, 3333, 2, 5, {{1, 1, 3}, {2, 10, 7}, {15, 8, 1}}));
    State start;
    uint8_t windows = 0;
    int cells[3] = {};
    at_start([&] {
        start = st;
        windows = toolkit::wins.nwin;
        cells[0] = cell_pixels(1, 1, 3);
        cells[1] = cell_pixels(10, 2, 7);
        cells[2] = cell_pixels(8, 15, 1);
        host.after(2 * second, [&] { after = st; });
        host.key(keys::f5, 2 * second + ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(start.level, 4);
    EXPECT_EQ(start.high, 3333);
    EXPECT_EQ(start.col, 2) << "the piece that was falling";
    EXPECT_EQ(start.nextcol, 5);
    EXPECT_EQ(start.z, zmax) << "at its starting place";
    EXPECT_EQ(start.field[1][1], 3);
    EXPECT_EQ(start.field[2][10], 7);
    EXPECT_EQ(start.field[15][8], 1);
    for (int n : cells) EXPECT_GT(n, 200) << "the board is drawn";
    EXPECT_FALSE(start.play) << "paused, as F1 pauses";
    EXPECT_EQ(windows, help_window) << "with the help panel";
    EXPECT_EQ(after.z, zmax) << "and it stays paused";
    EXPECT_FALSE(exists(kept_file)) << "F5 quits: nothing to resume";
    EXPECT_FALSE(exists("tumblox.sav")) << "the player's saved game is another file";
}

// Each damaged file is removed at the start and the new game waits as
// usual; the player's saved game and the Experts list stay as they were.
struct Damaged {
    const char* name;
    std::string text;
};
const std::string good = game_text(4, 3333, 2, 5, {{1, 1, 3}});
const Damaged damaged[] = {
    {"empty", ""},
    {"cutShort", good.substr(0, good.size() / 2)},
    {"level0", game_text(0, 10, 2, 5, {})},
    {"aShapeOf9", game_text(3, 10, 2, 5, {{4, 4, 9}})},
    {"letters", std::string(1000, 'x')},
    {"tooLarge", good + std::string(20000, ' ')},
};

class DamagedKeptGame : public KeptGame, public testing::WithParamInterface<Damaged> {};

TEST_P(DamagedKeptGame, isRemovedAndTouchesNothingElse) {
    const std::string saved = game_text(2, 99, 1, 1, {});
    const std::string list = "high   1200 Kept as it was                              5.3.95 \r\n";
    write(kept_file, GetParam().text);
    write("tumblox.sav", saved);
    write("tumblox.hi1", list);
    State start;
    bool left = true;
    at_start([&] {
        start = st;
        left = exists(kept_file);
        host.key(keys::f5, 100 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(left) << "removed at the start";
    EXPECT_EQ(start.level, 1) << "a new game";
    EXPECT_EQ(start.high, 0);
    EXPECT_FALSE(start.play);
    EXPECT_EQ(read_file("tumblox.sav"), saved);
    EXPECT_EQ(read_file("tumblox.hi1"), list);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedKeptGame, testing::ValuesIn(damaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptGame, putAwayWritesTheRunningGameAndPausesIt) {
    put_away_while_falling([this] { host.key(keys::f5, 10 * ms); });
    EXPECT_EQ(run(), 0);
    const std::optional<Saved> g = parsesave(kept);
    ASSERT_TRUE(g) << kept;
    EXPECT_EQ(g->high, 333);
    EXPECT_EQ(g->level, at_put_away.level);
    EXPECT_EQ(g->col, at_put_away.col);
    EXPECT_EQ(g->nextcol, at_put_away.nextcol);
    EXPECT_EQ(g->cells[1][4], 6);
    EXPECT_TRUE(at_put_away.play) << "the put-away itself draws nothing";
    EXPECT_FALSE(after.play) << "the game loop pauses at its next step";
    EXPECT_EQ(top, help_window);
    EXPECT_EQ(after.z, at_put_away.z) << "no step down after it";
}

// A closing tab puts the program away and then ends it from outside: the
// game stays kept for the next start.
TEST_F(KeptGame, anEndFromOutsideLeavesTheKeptGame) {
    pc::install_signal_handlers();
    put_away_while_falling([] { std::raise(SIGTERM); });
    EXPECT_EQ(run(), 128 + SIGTERM);
    EXPECT_EQ(read_file(kept_file), kept);
    EXPECT_FALSE(kept.empty());
}

TEST_F(KeptGame, aGameThatEndedIsNotKept) {
    bool kept_in_box = true, kept_before = false, kept_after = true;
    at_start([&] {
        st.high = 5;
        pc::put_away();  // a game kept earlier, as the hidden tab keeps it
        kept_before = exists(kept_file);
    });
    drop_until_game_over([&] {
        pc::put_away();  // hidden with the Game Over box open
        kept_in_box = exists(kept_file);
        host.key(keys::enter, 100 * ms);
        host.after(2 * second, [&] {
            pc::put_away();  // the new game after it has not begun: nothing to lose
            kept_after = exists(kept_file);
        });
        host.key(keys::f5, 2100 * ms);
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(kept_before);
    EXPECT_FALSE(kept_in_box) << "the game over removed it, and the box keeps none";
    EXPECT_FALSE(kept_after);
}

}  // namespace
