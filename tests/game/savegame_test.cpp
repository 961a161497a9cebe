// SPDX-License-Identifier: GPL-2.0-or-later
// The saved game: the file as written, the round trip, and damaged files
// that must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/blocks.h"
#include "game/board.h"
#include "game/experts.h"
#include "game/game.h"
#include "game/savegame.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
using test::Rig;

class SavedGame : public Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        // The input record is global, so it is put back to its defaults before each test.
        toolkit::in = toolkit::Input{};
        toolkit::activewindow(0);
    }
    // Binary mode keeps each \r\n as written. The stream is a temporary that closes at the end of
    // the statement, so the file is complete before anything loads it.
    static void write(const std::string& text) { std::ofstream("tumblox.sav", std::ios::binary) << text; }
    // Rows count upwards from the bottom while pixels count downwards, hence zmax - r: row zmax
    // gets offset 0, at the top.
    static int centre(int c, int r) { return pixel(xmin + spix * (c - 1) + 10, ymin + zpix * (zmax - r) + 10); }

    // A game in progress, different from the one in the file.
    static void some_game() {
        st.level = 3;
        st.high = 777;
        st.col = 2;
        st.nextcol = 3;
        st.s = 2;
        st.z = 9;
        st.orient = 2;
        st.field[1][1] = 5;
    }
    // Saves; true when a message box opened meanwhile (answered with Enter).
    bool saved_with_a_message() {
        bool box = false;
        // Both inputs are scheduled before savegame(), which does not return while its message box
        // waits. The look is due before the Enter, so it finds the box still open.
        host.after(100 * 1000, [&] { box = toolkit::wins.nwin == 1; });
        host.key(hosts::keys::enter, 200 * 1000);
        savegame();
        return box && toolkit::wins.nwin == 0;
    }
    // A valid file with one line replaced (1-based line number).
    static std::string file_with(int line_no, const std::string& value) {
        std::string text;
        for (int k = 1; k <= 204; ++k)
            text += (k == line_no ? value : std::string(k == 1 ? "4" : k <= 4 ? "2" : "0")) + "\r\n";
        return text;
    }
};

TEST_F(SavedGame, fileRightAfterANewGame) {
    st.level = st.startlevel;
    st.high = 0;
    st.col = 6;
    st.nextcol = 3;
    savegame();
    // Four header lines and 200 cells. The falling piece is saved only by its shape number, so
    // every cell is 0.
    std::string want = "1\r\n0\r\n6\r\n3\r\n";
    for (int k = 0; k < 200; ++k) want += "0\r\n";
    EXPECT_EQ(read_file("tumblox.sav"), want);
    EXPECT_TRUE(test::temp_files(".tumblox.sav").empty());
}

TEST_F(SavedGame, cellsStandRowByRowFromTheBottom) {
    st.level = 1;
    st.col = st.nextcol = 1;
    st.field[1][1] = 8;    // line 5
    st.field[1][10] = 7;   // line 14
    st.field[20][10] = 4;  // line 204
    std::string text = savetext();
    auto line = [&](int n) {
        size_t pos = 0;
        for (int k = 1; k < n; ++k) pos = text.find("\r\n", pos) + 2;
        return text.substr(pos, text.find("\r\n", pos) - pos);
    };
    EXPECT_EQ(line(5), "8");
    EXPECT_EQ(line(14), "7");
    EXPECT_EQ(line(204), "4");
    EXPECT_EQ(line(15), "0");
}

TEST_F(SavedGame, roundTripPutsThePieceBackAtTheTop) {
    st.level = 12;
    st.oldlevel = 11;
    st.high = 34567;
    st.col = 8;
    st.nextcol = 2;
    // Gives the shapes 2 to 8, then 1 and 2, so all eight occur. Column 10 stays empty and the row
    // is not full.
    for (int c = 1; c <= 9; ++c) st.field[1][c] = static_cast<uint8_t>(c % 8 + 1);
    st.field[2][4] = 3;
    auto saved_field = st.field;
    savegame();

    some_game();
    // These are not in the file. They get values a fresh piece would not have, so that the checks
    // below can tell what loadgame() resets from what it leaves alone.
    st.aufsatz = 1;
    st.bumm = true;
    st.oldorient = 3;
    st.play = false;
    st.tim = -5;
    toolkit::in.key = toolkit::k_enter;
    clearfield();
    loadgame();

    EXPECT_EQ(st.level, 12);
    EXPECT_EQ(st.oldlevel, 11) << "kept, so the next piece plays the level sound";
    EXPECT_EQ(st.high, 34567);
    EXPECT_EQ(st.col, 8);
    EXPECT_EQ(st.nextcol, 2);
    EXPECT_EQ(st.field, saved_field);
    EXPECT_EQ(st.s, 5);
    EXPECT_EQ(st.z, 20);
    EXPECT_EQ(st.orient, 1);
    EXPECT_EQ(st.oldorient, 0);
    EXPECT_EQ(st.aufsatz, 0);
    EXPECT_FALSE(st.bumm);
    EXPECT_FALSE(st.play) << "the pause state is not touched";
    EXPECT_NE(st.tim, -5) << "the fall timer started";
    EXPECT_EQ(toolkit::in.key, toolkit::ev_none);

    // The screen: the grid as saved, the piece at the top, the next in the preview.
    EXPECT_EQ(centre(1, 1), cellcolour(saved_field[1][1]));
    // Row 1 was filled only up to column 9, so this is the colour of an empty cell.
    EXPECT_EQ(centre(10, 1), 7);
    EXPECT_EQ(centre(4, 2), 3);
    EXPECT_EQ(centre(6, 20), 0) << "the two-cell piece, black, at column 5 + 1";
    EXPECT_EQ(centre(7, 20), 0);
    EXPECT_EQ(centre(5, 20), 7);
    EXPECT_EQ(centre(preview_column, preview_row), 2) << "the square in the preview";
}

TEST_F(SavedGame, aSecondSaveReplacesTheFirst) {
    st.level = 2;
    st.col = st.nextcol = 1;
    savegame();
    st.level = 9;
    savegame();
    EXPECT_EQ(read_file("tumblox.sav").substr(0, 3), "9\r\n");
}

TEST_F(SavedGame, damagedFilesChangeNothing) {
    std::string ends_early = file_with(0, "");
    // Every line of this file is one digit and \r\n, three bytes, so nine bytes less is three
    // lines less.
    ends_early.resize(ends_early.size() - 3 * 3);  // 201 lines
    struct Case {
        const char* what;
        std::string text;
    };
    for (const Case& k :
         {Case{"ends early", ends_early}, Case{"a letter", file_with(50, "x")},
          Case{"a number with a letter", file_with(2, "12a")}, Case{"level 0", file_with(1, "0")},
          Case{"level 256", file_with(1, "256")}, Case{"a cell of 9", file_with(204, "9")},
          Case{"shape 0", file_with(3, "0")}, Case{"next shape 9", file_with(4, "9")},
          Case{"a negative score", file_with(2, "-1")}, Case{"a score beyond 32 bits", file_with(2, "4294967296")},
          Case{"a score beyond six digits", file_with(2, "1000000")}, Case{"an empty line", file_with(100, "")},
          Case{"an empty file", ""}}) {
        // The state is set afresh for every case, so that one file wrongly accepted does not spoil
        // the cases after it.
        st = State{};
        some_game();
        State before = st;
        write(k.text);
        auto screen = pc::machine().gfx.screen;
        // A successful load clears the key, as the round trip shows; finding Enter still there
        // means that loadgame() gave up before that step.
        toolkit::in.key = toolkit::k_enter;
        loadgame();
        EXPECT_EQ(st.level, before.level) << k.what;
        EXPECT_EQ(st.high, before.high) << k.what;
        EXPECT_EQ(st.col, before.col) << k.what;
        EXPECT_EQ(st.nextcol, before.nextcol) << k.what;
        EXPECT_EQ(st.s, before.s) << k.what;
        EXPECT_EQ(st.orient, before.orient) << k.what;
        EXPECT_EQ(st.field, before.field) << k.what;
        EXPECT_EQ(toolkit::in.key, toolkit::k_enter) << k.what;
        EXPECT_TRUE(pc::machine().gfx.screen == screen) << k.what << ": nothing drawn";
    }
    // The control for the cases above: since the file they are made from parses, each refusal
    // comes from the one thing changed in it.
    EXPECT_TRUE(parsesave(file_with(0, "")).has_value()) << "the unchanged file is good";
}

TEST_F(SavedGame, noFileChangesNothing) {
    some_game();
    State before = st;
    loadgame();
    EXPECT_EQ(st.level, before.level);
    EXPECT_EQ(st.field, before.field);
}

class SaveWriteFault : public SavedGame, public testing::WithParamInterface<test::WriteFault> {};

TEST_P(SaveWriteFault, aFailedSaveKeepsThePreviousFile) {
    write("old game");
    st.level = 1;
    st.col = st.nextcol = 1;
    // Only the save runs under the fault. The old file is written before it and read back after
    // it, so neither is disturbed. Its text need not be a valid game, as only its bytes are
    // compared.
    test::under(GetParam(), [this] { EXPECT_TRUE(saved_with_a_message()); });
    EXPECT_EQ(read_file("tumblox.sav"), "old game");
    EXPECT_TRUE(test::temp_files(".tumblox.sav").empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveWriteFault, testing::ValuesIn(test::write_faults), test::by_fault);

}  // namespace
