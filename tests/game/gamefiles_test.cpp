// SPDX-License-Identifier: GPL-2.0-or-later
// The game's files as a player meets them in the running program: hand-made
// and damaged files, a file-size limit, files of a restricted mode, and the
// remains of a write that was killed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/experts.h"
#include "game/game.h"
#include "game/savegame.h"
#include "pc/input.h"
#include "tests/support/program.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace game;
namespace fs = std::filesystem;
namespace keys = hosts::keys;
using test::ms;
using test::second;

std::string saved_game(const std::string& level, const std::string& score, const std::string& end = "\r\n") {
    std::string text = level + end + score + end + "2" + end + "3" + end;
    for (int k = 0; k < 200; ++k) text += "0" + end;
    return text;
}

// Entries of 3000, 2900, ... points by "player" on 1 January 1995: the score
// right-aligned in six columns, the quote in forty, the date in eight.
std::string list_of(int n, const std::string& line_end) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        std::string score = std::to_string(3000 - 100 * k);
        text += "high " + std::string(6 - score.size(), ' ') + score + " player" + std::string(34, ' ') + "  1.1.95 " +
                line_end;
    }
    return text;
}

unsigned mode_of(const std::string& name) {
    return static_cast<unsigned>(fs::status(name).permissions() & fs::perms::all);
}

class GameFiles : public test::Program {
protected:
    // The dialog's "Quit game" button ends the program after the list is written.
    void quit_at_game_over(int64_t after_us = 0) {
        drop_until_game_over([this] { host.click(335, 260, 0, 100 * ms); }, after_us);
    }
    // At the start, while paused: F4 saves the game, Alt+C takes a photo.
    void save_and_photo_at_start() {
        at_start([this] {
            host.key(keys::f4, 0);
            host.key(keys::alt_c, 100 * ms);
            host.key(keys::ch('o'), 200 * ms);
        });
    }
    // The game as F3 at the start loaded it from this tumblox.sav.
    State loaded_from(const std::string& saved) {
        std::ofstream("tumblox.sav", std::ios::binary) << saved;
        State after;
        at_start([&] {
            host.key(keys::f3, 0);
            host.after(100 * ms, [&] { after = st; });
            host.key(keys::f5, 200 * ms);
        });
        EXPECT_EQ(run(), 0);
        return after;
    }
};

TEST_F(GameFiles, aSavedGameLineWithTextAfterItsNumberLoads) {
    State after = loaded_from(saved_game("5 abc", "1200\tpoints"));
    EXPECT_EQ(after.level, 5);
    EXPECT_EQ(after.high, 1200);
}

TEST_F(GameFiles, theScoreStopsAtSixDigits) {
    std::ofstream("tumblox.sav", std::ios::binary) << saved_game("10", "999990");
    int32_t after = 0;
    at_start([&] {
        host.key(keys::f3, 0);
        host.key(keys::space, 100 * ms);
        when([] { return st.play && st.z < zmax; },
             [&] {
                 host.key(keys::down, 0);  // a hard drop scores a point a row
                 when([] { return st.z == zmax; },
                      [&] {
                          after = st.high;
                          host.key(keys::f5, 0);
                      });
             });
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(after, max_score);
}

TEST_F(GameFiles, anExpertsListWithLoneCrLineEndsKeepsAllItsEntries) {
    std::ofstream("tumblox.hi1", std::ios::binary) << list_of(30, "\r");
    quit_at_game_over();
    EXPECT_EQ(run(), 0);
    std::string written = read_file("tumblox.hi1");
    EXPECT_EQ(experts.nhigh, 30) << "the game's score ranks below them";
    EXPECT_EQ(written, list_of(30, "\r\n")) << "written back with CR LF";
}

// Both game files read their lines alike, whichever system wrote them.
TEST_F(GameFiles, aSavedGameWithLfOrLoneCrLineEndsLoads) {
    for (const std::string end : {"\n", "\r"})
        EXPECT_TRUE(parsesave(saved_game("7", "1234", end)).has_value()) << int(end[0]);
    State after = loaded_from(saved_game("7", "1234", "\r"));
    EXPECT_EQ(after.level, 7);
    EXPECT_EQ(after.high, 1234);
    EXPECT_EQ(after.nextcol, 3);
}

// A saved game written by hand: line k of the 204 ends in ends[k % n], and
// the cells count up from the bottom left corner, 0 to 8 over and over.
std::string hand_made_game(const std::vector<std::string>& ends) {
    const std::vector<std::string> numbers = {"7", "1234", "2", "3"};
    std::string text;
    for (int k = 0; k < 204; ++k) text += (k < 4 ? numbers[k] : std::to_string((k - 4) % 9)) + ends[k % ends.size()];
    return text;
}

struct LineEndCase {
    const char* what;
    std::vector<std::string> ends;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.what; }

class SavedGameLineEnds : public GameFiles, public testing::WithParamInterface<LineEndCase> {};

// The numbers are what matter, whichever system or conversion left the lines.
TEST_P(SavedGameLineEnds, loadAllTheNumbers) {
    State after = loaded_from(hand_made_game(GetParam().ends));
    EXPECT_EQ(after.level, 7);
    EXPECT_EQ(after.high, 1234);
    EXPECT_EQ(after.col, 2);
    EXPECT_EQ(after.nextcol, 3);
    EXPECT_EQ(after.field[1][1], 0);
    EXPECT_EQ(after.field[1][10], 0) << "the tenth cell, 9 mod 9";
    EXPECT_EQ(after.field[2][1], 1);
    EXPECT_EQ(after.field[20][10], 1) << "the 200th cell, 199 mod 9";
    int cells = 0;
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c) cells += after.field[r][c] == ((r - 1) * 10 + c - 1) % 9;
    EXPECT_EQ(cells, 200);
}

INSTANTIATE_TEST_SUITE_P(Ends, SavedGameLineEnds,
                         testing::Values(LineEndCase{"crlf", {"\r\n"}}, LineEndCase{"lf", {"\n"}},
                                         LineEndCase{"cr", {"\r"}}, LineEndCase{"crcrlf", {"\r\r\n"}},
                                         LineEndCase{"lfcr", {"\n\r"}},
                                         LineEndCase{"mixed", {"\r\n", "\n", "\r\r\n", "\r", "\n\r"}}),
                         test::by_what);

// The newest list matters more than its backup.
TEST_F(GameFiles, aBackupThatCannotBeMadeDoesNotKeepTheNewListFromItsPlace) {
    std::string previous = list_of(3, "\r\n");
    std::ofstream("tumblox.hi1", std::ios::binary) << previous;
    fs::create_directories("tumblox.hi2/not a file");  // the previous list cannot be kept there
    quit_at_game_over();
    EXPECT_EQ(run(), 0);
    const std::string written = read_file("tumblox.hi1");
    EXPECT_EQ(written.substr(0, previous.size()), previous);
    EXPECT_GT(written.size(), previous.size()) << "the new entry";
    EXPECT_TRUE(fs::is_directory("tumblox.hi2/not a file"));
    EXPECT_TRUE(test::temp_files(".tumblox.hi").empty());
}

TEST_F(GameFiles, aGameOverKeepsThePreviousListAsTheBackup) {
    std::string previous = list_of(3, "\r\n");
    std::ofstream("tumblox.hi1", std::ios::binary) << previous;
    std::ofstream("tumblox.hi2", std::ios::binary) << "older";
    quit_at_game_over();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file("tumblox.hi2"), previous);
    EXPECT_EQ(read_file("tumblox.hi1").substr(0, previous.size()), previous);
    EXPECT_GT(read_file("tumblox.hi1").size(), previous.size()) << "the new entry";
}

TEST_F(GameFiles, aReplacedFileKeepsItsMode) {
    for (const char* name : {"tumblox.hi1", "tumblox.sav", "noname.pcx"}) {
        std::ofstream(name, std::ios::binary) << "old";
        fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write);
    }
    save_and_photo_at_start();
    quit_at_game_over(500 * ms);
    EXPECT_EQ(run(), 0);
    for (const char* name : {"tumblox.hi1", "tumblox.sav", "noname.pcx"}) {
        EXPECT_NE(read_file(name), "old") << name << " was rewritten";
        EXPECT_EQ(mode_of(name), 0600u) << name;
    }
}

TEST_F(GameFiles, aWriteRemovesTheTemporaryFilesThatAKilledWriteLeft) {
    for (const char* stale :
         {".noname.pcx.Ab12Cd", ".tumblox.sav.x9Y8z7", ".tumblox.hi1.QqQqQq", ".tumblox.hi2.Zz9Zz9"})
        std::ofstream(stale) << "half";
    std::ofstream(".noname.pcx.notours") << "kept";  // not of the pattern
    std::ofstream(".other.pcx.Ab12Cd") << "kept";    // another file's
    fs::create_directory(".tumblox.sav.Dir123");     // not a file
    save_and_photo_at_start();
    quit_at_game_over(500 * ms);
    EXPECT_EQ(run(), 0);
    for (const char* stale :
         {".noname.pcx.Ab12Cd", ".tumblox.sav.x9Y8z7", ".tumblox.hi1.QqQqQq", ".tumblox.hi2.Zz9Zz9"})
        EXPECT_FALSE(exists(stale)) << stale;
    EXPECT_TRUE(exists(".noname.pcx.notours"));
    EXPECT_TRUE(exists(".other.pcx.Ab12Cd"));
    EXPECT_TRUE(fs::is_directory(".tumblox.sav.Dir123"));
}

// Under a file-size limit (ulimit -f) with the signal as the shell leaves it.
class FileSizeLimited : public GameFiles {
protected:
    void SetUp() override {
        std::signal(SIGXFSZ, SIG_DFL);
        GameFiles::SetUp();
    }
};

TEST_F(FileSizeLimited, aWritePastTheLimitFailsAndTheProgramGoesOn) {
    std::ofstream("tumblox.sav", std::ios::binary) << "old game";
    bool game_box = false, photo_box = false;
    at_start([&] {
        int windows = toolkit::wins.nwin;
        host.after(100 * ms, [&, windows] { game_box = toolkit::wins.nwin == windows + 1; });
        host.key(keys::f4, 0);
        host.key(keys::enter, 200 * ms);
        host.after(700 * ms, [&, windows] { photo_box = toolkit::wins.nwin == windows + 1; });
        host.key(keys::alt_c, 400 * ms);
        host.key(keys::ch('o'), 500 * ms);
        host.key(keys::enter, 800 * ms);
        host.key(keys::f5, 1000 * ms);
    });
    int code = 0;
    {
        test::FileSizeLimit limit(300);
        code = run();
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_TRUE(game_box) << "\"Game not saved\"";
    EXPECT_TRUE(photo_box) << "\"Photo not saved\"";
    EXPECT_FALSE(exists("noname.pcx"));
    EXPECT_EQ(read_file("tumblox.sav"), "old game");
}

// ---- files that cannot be written: the player hears of it ----

// What stands in the way of both writes.
enum class Unwritable { read_only_folder, full_disk, folder_under_the_name };

struct UnwritableCase {
    const char* name;
    Unwritable how;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class FilesThatCannotBeWritten : public GameFiles, public testing::WithParamInterface<UnwritableCase> {
protected:
    // The message box of the toolkit opens at (220, 210).
    static bool message_box_open() {
        const auto& w = toolkit::wins;
        return w.win[w.nwin].x == 220 && w.win[w.nwin].y == 210 && w.win[w.nwin].dx != 0;
    }
    // The title bar of the message box, as it shows.
    static std::vector<uint8_t> title_bar() {
        std::vector<uint8_t> bar;
        for (int y = 216; y <= 229; ++y)
            for (int x = 226; x <= 410; ++x) bar.push_back(static_cast<uint8_t>(pixel(x, y)));
        return bar;
    }
    // The same bar drawn afresh with the given title.
    static std::vector<uint8_t> title_bar_of(const char* title) {
        toolkit::activewindow(0);
        toolkit::savewindow(220, 210, 210, 70, true);
        toolkit::winframe(title, 3);
        std::vector<uint8_t> bar = title_bar();
        toolkit::restorewindow();
        return bar;
    }
    // Each message box is answered with Enter once it shows; what the game
    // looks like behind it is kept.
    void answer_message_boxes() {
        when(message_box_open, [this] {
            titles.push_back(title_bar());
            states.push_back(st);
            lists.push_back(experts.nhigh);
            host.key(keys::enter, 100 * ms);
            when([] { return !message_box_open(); }, [this] { answer_message_boxes(); });
        });
    }
    std::vector<std::vector<uint8_t>> titles;
    std::vector<State> states;
    std::vector<uint16_t> lists;
};

TEST_P(FilesThatCannotBeWritten, sayGameNotSavedAndExpertsListNotSavedAndChangeNothing) {
    const Unwritable how = GetParam().how;
    const std::string previous = list_of(3, "\r\n");
    if (how == Unwritable::folder_under_the_name) {
        fs::create_directory("tumblox.sav");
        fs::create_directory("tumblox.hi1");
    } else {
        std::ofstream("tumblox.sav", std::ios::binary) << "old game";
        std::ofstream("tumblox.hi1", std::ios::binary) << previous;
    }
    State before_f4, after_f4;
    at_start([&] {
        before_f4 = st;
        host.key(keys::f4, 0);
        when([] { return !message_box_open() && toolkit::wins.nwin == 5; }, [&] { after_f4 = st; });
    });
    answer_message_boxes();
    quit_at_game_over(1 * second);
    int code = 0;
    {
        std::optional<test::ReadOnlyFolder> ro;
        std::optional<test::FileSizeLimit> full;
        if (how == Unwritable::read_only_folder) ro.emplace();
        if (how == Unwritable::full_disk) full.emplace(100);
        code = run();
    }
    EXPECT_EQ(code, 0);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_TRUE(titles[0] == title_bar_of("Game not saved"));
    EXPECT_TRUE(titles[1] == title_bar_of("Experts list not saved"));
    // The game goes on as it was, and the list in memory keeps the new entry.
    EXPECT_EQ(after_f4.high, before_f4.high);
    EXPECT_EQ(after_f4.level, before_f4.level);
    EXPECT_EQ(after_f4.field, before_f4.field);
    EXPECT_EQ(lists[1], how == Unwritable::folder_under_the_name ? 1 : 4);
    EXPECT_EQ(experts.nhigh, lists[1]);
    if (how == Unwritable::folder_under_the_name) {
        EXPECT_TRUE(fs::is_directory("tumblox.sav"));
        EXPECT_TRUE(fs::is_directory("tumblox.hi1"));
    } else {
        EXPECT_EQ(read_file("tumblox.sav"), "old game");
        EXPECT_EQ(read_file("tumblox.hi1"), previous);
    }
    EXPECT_TRUE(test::temp_files(".tumblox.").empty());
}

TEST_F(FilesThatCannotBeWritten, theFileMenusSaveGameSaysGameNotSavedToo) {
    fs::create_directory("tumblox.sav");
    at_start([&] {
        host.key(keys::esc, 0);
        host.key(keys::enter, 100 * ms);    // the File menu
        host.key(keys::ch('g'), 200 * ms);  // Save Game
        host.key(keys::esc, 1000 * ms);     // the File menu, open again
        host.key(keys::esc, 1100 * ms);     // the bar
        host.key(keys::f5, 1300 * ms);
    });
    answer_message_boxes();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_TRUE(titles[0] == title_bar_of("Game not saved"));
    EXPECT_TRUE(fs::is_directory("tumblox.sav"));
}

// The close finishes the Game Over box and ends the program: the list that
// cannot be written keeps no message box waiting for a second close.
TEST_F(FilesThatCannotBeWritten, oneCloseInTheGameOverBoxEndsTheProgram) {
    fs::create_directory("tumblox.hi1");
    bool box = false;
    drop_until_game_over([] { pc::request_close(); });
    when(message_box_open, [&] {
        box = true;
        pc::request_close();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(box) << "\"Experts list not saved\" waited for an answer";
    EXPECT_EQ(output, "Have a nice day !\n");
    EXPECT_TRUE(fs::is_directory("tumblox.hi1"));
}

INSTANTIATE_TEST_SUITE_P(Ways, FilesThatCannotBeWritten,
                         testing::Values(UnwritableCase{"readOnlyFolder", Unwritable::read_only_folder},
                                         UnwritableCase{"fullDisk", Unwritable::full_disk},
                                         UnwritableCase{"folderUnderTheName", Unwritable::folder_under_the_name}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
