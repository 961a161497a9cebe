// SPDX-License-Identifier: GPL-2.0-or-later
// The Experts list: ranking, the game-over dialog, the file and its previous
// version, the panel and the score display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/experts.h"
#include "game/game.h"
#include "game/sound.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/activation.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
using hosts::keys::ch;
using test::Rig;
namespace keys = hosts::keys;

using Pixels = std::set<std::pair<int, int>>;

// Screen position of the game-over window.
constexpr int dlg_x = 160, dlg_y = 170;

// Tests fill the globals st and experts, then run the game's own list functions on files in the
// current folder. Entries in experts.ahigh count from 1, with the highest score first, so
// ahigh[nhigh] is the lowest.
class ExpertsList : public Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
        toolkit::in = toolkit::Input{};
        // The clock must stand at a known day because new entries carry the current date: the
        // tests below expect " 5.3.95 " in them.
        host.set_time(1995, 3, 5, 12, 0, 0);
    }

    static void write(const std::string& name, const std::string& text) {
        // Opening the stream replaces whatever the file held, and the temporary closes it at the
        // end of the statement, so a following readhigh sees the whole text. Binary mode keeps
        // "\r\n" as given.
        std::ofstream(name, std::ios::binary) << text;
    }

    // A list of n entries with scores top, top - step, ..., by "player 1",
    // "player 2", ... on 1 January 1995: the score right-aligned in six
    // columns, the quote in forty, the date in eight.
    static std::string list_file(int n, int top, int step) {
        std::string text;
        // With (20, 2400, 100), k runs from 0 to 19 and the scores from 2400 down to 500. A score
        // may have at most six digits: the subtraction for the padding is unsigned and would wrap
        // for a longer one.
        for (int k = 0; k < n; ++k) {
            std::string score = std::to_string(top - k * step), quote = "player " + std::to_string(k + 1);
            text += "high " + std::string(6 - score.size(), ' ') + score + " " + quote +
                    std::string(40 - quote.size(), ' ') + "  1.1.95 \r\n";
        }
        return text;
    }

    // Both corners are included. Positions stay absolute, so a set taken from the dialog can be
    // compared directly with one from stroked.
    static Pixels pixels_of(int x1, int y1, int x2, int y2, int c) {
        Pixels p;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (pixel(x, y) == c) p.insert({x, y});
        return p;
    }

    // What the text looks like in the small stroked font at mult/div size,
    // drawn on an empty screen: its black pixels.
    static Pixels stroked(int x, int y, const std::string& text, int mult, int div) {
        // The whole screen is kept here and put back before returning, so a test may draw its
        // reference text without disturbing what it is checking.
        auto saved = pc::machine().gfx.screen;
        toolkit::activewindow(0);
        // The grey fill leaves the text as the only source of colour 0, which lets pixels_of pick
        // out the letters.
        toolkit::boxcol(0, 0, 639, 479, 7);
        pc::settextstyle(pc::small_font, 0, 0);
        pc::setusercharsize(mult, div, mult, div);
        pc::setcolor(0);
        pc::outtextxy(x, y, text);
        // Font and character size are global drawing state; they go back to the default font at
        // 1/1 so that later drawing does not inherit the stroked font.
        pc::settextstyle(pc::default_font, 0, 0);
        pc::setusercharsize(1, 1, 1, 1);
        Pixels p = pixels_of(0, 0, 639, 479, 0);
        pc::machine().gfx.screen = saved;
        return p;
    }

    // Runs enterhigh as the game over does and records the dialog's black
    // pixels in its upper part as they stood while it waited.
    Pixels run_game_over(std::vector<uint16_t> keys_after) {
        Pixels shown;
        // The picture is taken at 200'000 and the first key comes at 350'000, with further keys
        // 50'000 apart, so it shows the dialog before any of these keys. The callback writes to a
        // local variable and therefore has to run inside enterhigh.
        host.after(200'000, [&shown] { shown = pixels_of(dlg_x + 5, dlg_y + 25, dlg_x + 245, dlg_y + 75, 0); });
        int64_t at = 300'000;
        for (uint16_t k : keys_after) host.key(k, at += 50'000);
        enterhigh();
        return shown;
    }
};

TEST_F(ExpertsList, anyScoreEntersAnEmptyListFirst) {
    st.high = 0;
    Pixels shown = run_game_over({keys::enter});
    ASSERT_EQ(experts.nhigh, 1);
    // The quote has 15 characters, so 25 blanks fill its 40 columns; then follow the separating
    // blank and the eight columns of the date.
    EXPECT_EQ(experts.ahigh[1], "     0 I love Fallix !" + std::string(25, ' ') + "  5.3.95 ");
    Pixels headline = stroked(dlg_x + 18, dlg_y + 33, "The expert says", 1, 1);
    // This checks for a subset: the dialog has other black pixels, such as the quote's, so the two
    // sets cannot be equal.
    for (auto p : headline) EXPECT_TRUE(shown.count(p)) << "headline pixel " << p.first << "," << p.second;
    // The quote field shows the offered quote in the 8 x 8 font.
    Pixels field;
    for (auto [x, y] : shown)
        if (y >= dlg_y + 50 && y <= dlg_y + 58) field.insert({x, y});
    EXPECT_GT(field.size(), 60u) << "the text of \"I love Fallix !\"";
    EXPECT_EQ(experts.defhigh, "I love Fallix !");
}

TEST_F(ExpertsList, equalLowestScoreRanks21stAndTheFileIsStillRewritten) {
    // The twentieth score is 2400 - 19 * 100 = 500, the same as the result of this game.
    std::string old = list_file(20, 2400, 100);  // lowest 500
    write("tumblox.hi1", old);
    readhigh();
    ASSERT_EQ(experts.nhigh, 20);
    st.high = 500;
    // A new score ranks below its equals, so 500 comes after the twentieth entry and the list
    // stays at 20.
    EXPECT_EQ(rankof(500), 21);
    Pixels shown = run_game_over({keys::enter});
    showhigh();
    ASSERT_TRUE(writehigh());
    EXPECT_EQ(experts.nhigh, 20);
    EXPECT_EQ(read_file("tumblox.hi2"), old);
    // The unchanged list comes back byte for byte, padding and line ends included, so the new file
    // equals its previous version.
    EXPECT_EQ(read_file("tumblox.hi1"), old);
    Pixels sorry = stroked(dlg_x + 45, dlg_y + 40, "I`m so sorry !", 2, 1);
    ASSERT_FALSE(sorry.empty());
    for (auto p : sorry) EXPECT_TRUE(shown.count(p)) << "sorry text pixel " << p.first << "," << p.second;
}

TEST_F(ExpertsList, fifthPlacePushesTheTwentiethBelowTheExperts) {
    write("tumblox.hi1", list_file(20, 2400, 100));
    readhigh();
    std::string old20 = experts.ahigh[20];
    st.high = 2000;  // the old fifth has 2000 too and stays above
    run_game_over({keys::enter});
    ASSERT_EQ(experts.nhigh, 21);
    // The old fifth score is 2400 - 4 * 100 = 2000. The equal newcomer goes to place 6, and the
    // old places 6 to 20 move down by one.
    EXPECT_EQ(experts.ahigh[6].substr(0, 6), "  2000");
    EXPECT_NE(experts.ahigh[6].find("I love Fallix !"), std::string::npos);
    EXPECT_NE(experts.ahigh[5].find("player 5"), std::string::npos);
    // The entry pushed out of the first 20 stays in the list and in the file; 20 limits who gets a
    // place, not what is stored.
    EXPECT_EQ(experts.ahigh[21], old20);
    ASSERT_TRUE(writehigh());
    EXPECT_NE(read_file("tumblox.hi1").find("high " + old20 + "\r\n"), std::string::npos);

    // Line y = 19 i + 40 of the panel; the entry text is in its upper part.
    auto line_pixels = [](int i, int c) { return count(xhig + 10, 19 * i + 40, xhig + 199, 19 * i + 48, c); };
    showhigh();
    EXPECT_GT(line_pixels(20, 0), 0) << "place 20 is black";
    experts.dhigh = 20;
    showhigh();
    EXPECT_EQ(line_pixels(1, 0), 0) << "place 21 is not black";
    EXPECT_GT(line_pixels(1, 8), 0) << "place 21 is dark grey";
    EXPECT_EQ(line_pixels(2, 8) + line_pixels(2, 0), 0) << "no place 22";
}

TEST_F(ExpertsList, foreignLinesAreDroppedOnTheNextWrite) {
    // A line counts when it starts with "high" and a blank, so "highscore 5" is dropped with the
    // heading and the empty line. The text after that prefix is kept as it is, even when shorter
    // than a full entry.
    write("tumblox.hi1", "Experts of the office\r\nhigh    900 first\r\n\r\nhighscore 5\r\nhigh    800 second\r\n");
    readhigh();
    ASSERT_EQ(experts.nhigh, 2);
    EXPECT_EQ(experts.ahigh[1], "   900 first");
    ASSERT_TRUE(writehigh());
    EXPECT_EQ(read_file("tumblox.hi1"), "high    900 first\r\nhigh    800 second\r\n");
}

TEST_F(ExpertsList, entryTextColumns) {
    std::string e = entrytext(1234, "Tetris master", "12.12.95");
    ASSERT_EQ(e.size(), 56u);
    EXPECT_EQ(e.substr(0, 6), "  1234");
    EXPECT_EQ(e[6], ' ');
    EXPECT_EQ(e.substr(7, 40), "Tetris master" + std::string(27, ' '));
    EXPECT_EQ(e[47], ' ');
    EXPECT_EQ(e.substr(48, 8), "12.12.95");
    // The 41 characters cover the quote's 40 columns and the blank behind them, so a quote of 50
    // that ran over its field would show here.
    EXPECT_EQ(entrytext(7, std::string(50, 'x'), " 5.3.95 ").substr(7, 41), std::string(40, 'x') + " ");
    EXPECT_EQ(scoretext(999999), "999999");
    EXPECT_EQ(scoretext(0), "     0");
}

TEST_F(ExpertsList, typedQuoteKeepsItsBlanksAndFitsTheField) {
    st.high = 4321;
    // The click lands in the quote field at 300'000, before the typing starts at 400'000.
    host.click(dlg_x + 40, dlg_y + 53, 0, 300'000);
    host.after(400'000, [this] {
        host.type("a quote   that is far too long for the field", 60'000);
        host.key(keys::enter, 3'500'000);
    });
    enterhigh();
    ASSERT_EQ(experts.nhigh, 1);
    std::string e = experts.ahigh[1];
    EXPECT_EQ(e.substr(0, 6), "  4321");
    // The field takes 25 characters, which end here after "too". The three blanks in a row must
    // survive, and the other 15 of the 40 columns are padding.
    EXPECT_EQ(e.substr(7, 25), std::string("a quote   that is far too long").substr(0, 25));
    EXPECT_EQ(e.substr(32, 15), std::string(15, ' ')) << "columns 33 to 47 stay blank";
    EXPECT_EQ(experts.defhigh, "I love Fallix !") << "the next game offers the default again";
}

TEST_F(ExpertsList, quitGameIsReportedByItsHotKeyWithoutAFieldAndByAClickWithOne) {
    // No place in the list: no field, and the buttons answer to their letters.
    write("tumblox.hi1", list_file(20, 2400, 100));
    readhigh();
    st.high = 3;
    run_game_over({ch('q')});
    EXPECT_EQ(toolkit::cfg.act, toolkit::act_quit_game);
    EXPECT_EQ(experts.nhigh, 20);

    // A place in the list: the letter is the quote's, and a click on the button ends the typing and quits.
    experts = Experts{};
    st.high = 10;
    // The click is set for 500'000, after the q at 350'000. No Enter is sent, so the click alone
    // has to finish both the quote and the dialog.
    host.click(dlg_x + 130 + 45, dlg_y + 80 + 10, 0, 500'000);
    run_game_over({ch('q')});
    EXPECT_EQ(toolkit::cfg.act, toolkit::act_quit_game);
    ASSERT_EQ(experts.nhigh, 1);
    EXPECT_EQ(experts.ahigh[1].substr(7, 2), "q ");
}

TEST_F(ExpertsList, escapeLeadsToANewGame) {
    write("tumblox.hi1", list_file(20, 2400, 100));
    readhigh();
    st.high = 3;
    run_game_over({keys::esc});
    EXPECT_NE(toolkit::cfg.act, toolkit::act_quit_game);
    EXPECT_EQ(experts.nhigh, 20);
}

TEST_F(ExpertsList, spaceStartsNeitherButtonOfEitherBox) {
    for (bool entered : {true, false}) {
        // An empty file gives the score a place and so the box with the field; the full list,
        // whose lowest score is 500, gives the box without one.
        write("tumblox.hi1", entered ? "" : list_file(20, 2400, 100));
        experts = Experts{};
        readhigh();
        st.high = 3;
        uint8_t open_windows = 0;
        int16_t act = -1;
        // Space arrives at 350'000 and Esc at 400'000, so this looks at the box between the two.
        // If it did not run, the starting value 0 of open_windows would fail the check.
        host.after(375'000, [&] {
            open_windows = toolkit::wins.nwin;
            act = toolkit::cfg.act;
        });
        run_game_over({keys::space, keys::esc});
        EXPECT_EQ(open_windows, 1) << "the box is still open after Space; entered " << entered;
        EXPECT_NE(act, toolkit::act_new_game);
        EXPECT_NE(act, toolkit::act_quit_game);
    }
}

TEST_F(ExpertsList, dates) {
    // The text fills eight columns: a one-digit day gets a blank in front, a one-digit month
    // leaves one at the end, and the year keeps two digits, as in 07.
    EXPECT_EQ(datestr2(), " 5.3.95 ");
    host.set_time(1995, 12, 12, 8, 0, 0);
    EXPECT_EQ(datestr2(), "12.12.95");
    host.set_time(2007, 1, 31, 8, 0, 0);
    EXPECT_EQ(datestr2(), "31.1.07 ");
}

TEST_F(ExpertsList, fullListDropsItsLastEntry) {
    write("tumblox.hi1", list_file(500, 600000, 1000));
    readhigh();
    ASSERT_EQ(experts.nhigh, 500);
    std::string old499 = experts.ahigh[499];
    st.high = 999999;
    run_game_over({keys::enter});
    EXPECT_EQ(experts.nhigh, 500);
    EXPECT_EQ(experts.ahigh[1].substr(0, 6), "999999");
    // The new score goes to place 1 and the rest move down, so the old 499th ends at 500 and the
    // old 500th is gone.
    EXPECT_EQ(experts.ahigh[500], old499);
}

TEST_F(ExpertsList, readingKeepsTheFirst500AndCutsLongLines) {
    std::string text = "high " + std::string(300, 'y') + "\r\n" + list_file(600, 900000, 1);
    write("tumblox.hi1", text);
    readhigh();
    EXPECT_EQ(experts.nhigh, 500);
    // The long line comes first in the file and stays first although it holds no score: reading
    // keeps the file's order and does not sort.
    EXPECT_EQ(experts.ahigh[1], std::string(60, 'y'));
    EXPECT_EQ(experts.ahigh[2].substr(0, 6), "900000");
    // Places 2 to 500 hold the first 499 lines of the generated list, and the last of them is
    // 900000 - 498 = 899502.
    EXPECT_EQ(experts.ahigh[500].substr(0, 6), "899502");
}

TEST_F(ExpertsList, readingStopsAfterABoundedNumberOfLines) {
    write("tumblox.hi1", "high  100 first\n" + std::string(40000, '\n') + "high     50 too far\r\n");
    readhigh();
    EXPECT_EQ(experts.nhigh, 1);
}

TEST_F(ExpertsList, missingFileLeavesTheList) {
    experts.nhigh = 1;
    experts.ahigh[1] = "    10 kept";
    readhigh();
    EXPECT_EQ(experts.nhigh, 1);
    EXPECT_EQ(experts.ahigh[1], "    10 kept");
}

class ExpertsWriteFault : public ExpertsList, public testing::WithParamInterface<test::WriteFault> {};

TEST_P(ExpertsWriteFault, aFailedWriteKeepsBothFilesAndTheList) {
    std::string old = list_file(3, 900, 100);
    write("tumblox.hi1", old);
    write("tumblox.hi2", "older");
    readhigh();
    // The list in memory must differ from the file, or a write that went through despite the fault
    // would look like an untouched file.
    experts.ahigh[1] = "   999 changed";
    EXPECT_FALSE(test::under(GetParam(), [] { return writehigh(); }));
    EXPECT_EQ(read_file("tumblox.hi1"), old);
    EXPECT_EQ(read_file("tumblox.hi2"), "older");
    EXPECT_TRUE(test::temp_files(".tumblox.hi").empty());
    EXPECT_EQ(experts.nhigh, 3);
    EXPECT_EQ(experts.ahigh[1], "   999 changed");
    // With the fault gone the same list can be written, and the old file then takes the place of
    // "older" as the previous version.
    EXPECT_TRUE(writehigh());
    EXPECT_EQ(read_file("tumblox.hi2"), old);
    EXPECT_TRUE(test::temp_files(".tumblox.hi").empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, ExpertsWriteFault, testing::ValuesIn(test::write_faults), test::by_fault);

// A kill between the backup's link and its rename leaves tumblox.hi1 and
// tumblox.hi2 two names of one file; later writes leave no hidden names.
TEST_F(ExpertsList, twoNamesOfOneFileLeaveNoHiddenCopies) {
    std::string old = list_file(3, 900, 100);
    write("tumblox.hi1", old);
    // Renaming one name of a file onto another name of the same file succeeds without doing
    // anything, so a backup made by link and rename could leave its temporary name behind.
    ASSERT_EQ(::link("tumblox.hi1", "tumblox.hi2"), 0);
    readhigh();
    experts.ahigh[1] = "   999 changed";
    ASSERT_TRUE(writehigh());
    EXPECT_TRUE(test::temp_files(".tumblox.hi").empty());
    // Both names lead to the same data, so writing into tumblox.hi1 in place would change
    // tumblox.hi2 as well; the new list has to be a new file.
    EXPECT_EQ(read_file("tumblox.hi2"), old);
    std::string first = read_file("tumblox.hi1");
    experts.ahigh[2] = "   998 changed";
    ASSERT_TRUE(writehigh());
    EXPECT_TRUE(test::temp_files(".tumblox.hi").empty());
    EXPECT_EQ(read_file("tumblox.hi2"), first);
}

TEST_F(ExpertsList, firstWriteMakesNoPreviousVersion) {
    experts.nhigh = 1;
    experts.ahigh[1] = "    10 me";
    ASSERT_TRUE(writehigh());
    EXPECT_EQ(read_file("tumblox.hi1"), "high     10 me\r\n");
    EXPECT_FALSE(exists("tumblox.hi2"));
}

TEST_F(ExpertsList, showscoreDrawsBlackDigitsWithAWhiteEdge) {
    toolkit::activewindow(0);
    toolkit::boxcol(0, 0, 639, 479, 7);
    st.high = 12345;
    st.level = 7;
    showscore();
    for (int y0 : {318, 403}) {
        Pixels black = pixels_of(xpre + 5, y0, xpre + 140, y0 + 50, 0);
        ASSERT_FALSE(black.empty()) << y0;
        // The pairs are compared by y, so low and high are in the topmost and the lowest black row
        // of the digits.
        auto [low, high] =
            std::minmax_element(black.begin(), black.end(), [](auto a, auto b) { return a.second < b.second; });
        int height = high->second - low->second;
        EXPECT_GT(height, 15) << "three times the size";
        for (auto [x, y] : black) {
            // The neighbour above and to the left of a black pixel is black or white, never the
            // grey ground, so the white edge lies on that side.
            int edge = pixel(x - 1, y - 1);
            EXPECT_TRUE(edge == 0 || edge == 15) << x << "," << y;
        }
        EXPECT_GT(count(xpre + 5, y0, xpre + 140, y0 + 50, 15), 0);
    }
}

// Another copy of the game in the same folder wrote the list after this one
// read it: this copy's game over keeps that copy's entries, in the list's
// order and within its 500, and shows the merged list.
struct MergeCase {
    const char* what;
    std::string at_start;           // the file when this copy started
    std::string other_wrote;        // the file when this copy's game ended
    int32_t score;                  // this copy's result, entered with the offered quote
    std::vector<std::string> want;  // how the lines of the file start, in order
    // 0 means that want lists the whole file, and its size is then the expected number of lines.
    uint16_t lines = 0;             // the file's lines when not all are listed
};

class ExpertsMerge : public ExpertsList, public testing::WithParamInterface<MergeCase> {};

std::string line_of(int32_t score, const std::string& quote) {
    return "high " + entrytext(score, quote, " 1.1.95 ") + "\r\n";
}

TEST_P(ExpertsMerge, keepsTheOtherCopysEntries) {
    const MergeCase& c = GetParam();
    write("tumblox.hi1", c.at_start);
    readhigh();
    // The file changes after readhigh, so the list in memory lacks what the other copy added until
    // the game over merges it.
    write("tumblox.hi1", c.other_wrote);
    st.high = c.score;
    run_game_over({keys::enter});
    ASSERT_TRUE(writehigh());
    std::vector<std::string> lines;
    std::string text = read_file("tumblox.hi1");
    // next_line moves pos past the line it returns, which is what ends the loop.
    for (size_t pos = 0; pos < text.size();) lines.emplace_back(next_line(text, pos));
    EXPECT_EQ(lines.size(), c.lines ? c.lines : c.want.size());
    // The count above is checked without stopping the test, so the loop also has to stay within
    // lines when the file came out short.
    for (size_t k = 0; k < c.want.size() && k < lines.size(); ++k)
        EXPECT_TRUE(lines[k].starts_with(c.want[k])) << k << ": " << lines[k];
    ASSERT_EQ(experts.nhigh, lines.size()) << "the list in memory is the merged one";
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ("high " + experts.ahigh[k + 1], lines[k]);
}

// Scores fall by one from top: many(499, 1000) ends at 502. In the full-list case 2000 and 1500
// join them, which makes 501 entries, and the one with 502 drops out.
std::string many(int n, int top) {
    std::string text;
    for (int k = 0; k < n; ++k) text += line_of(top - k, "old");
    return text;
}

// Entries read at the start and still in the file must appear once, like "first", yet an entry
// that both copies made stands twice. Comparing texts alone cannot tell these apart, so a change
// to the merge has to satisfy both cases.
INSTANTIATE_TEST_SUITE_P(
    TwoCopies, ExpertsMerge,
    testing::Values(MergeCase{"a better entry of the other copy",
                              "",
                              line_of(900, "other"),
                              500,
                              {"high    900 other", "high    500 I love Fallix !"}},
                    MergeCase{"a worse entry of the other copy",
                              line_of(700, "first"),
                              line_of(700, "first") + line_of(100, "other"),
                              500,
                              {"high    700 first", "high    500 I love Fallix !", "high    100 other"}},
                    MergeCase{"an equal score of the other copy stands above",
                              "",
                              line_of(500, "other"),
                              500,
                              {"high    500 other", "high    500 I love Fallix !"}},
                    MergeCase{"the same entry made by both copies is kept twice",
                              "",
                              "high " + entrytext(500, "I love Fallix !", " 5.3.95 ") + "\r\n",
                              500,
                              {"high    500 I love Fallix !", "high    500 I love Fallix !"}},
                    MergeCase{"a full list keeps the best 500",
                              many(499, 1000),
                              line_of(2000, "other") + many(499, 1000),
                              1500,
                              {"high   2000 other", "high   1500 I love Fallix !", "high   1000 old"},
                              500}),
    test::by_what);

}  // namespace
