// SPDX-License-Identifier: GPL-2.0-or-later
// The text editor: its working file, loading, the window, cursor movement,
// the editing keys and blocks, and the commands print, save and find, all
// driven by scripted keys and clicks through the headless machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/graph.h"
#include "pc/input.h"
#include "tests/support/editor_rig.h"
#include "tests/support/rig.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/progress.h"
#include "toolkit/controls/slider.h"
#include "toolkit/editor/editor.h"
#include "toolkit/export/exports.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;
using test::Lines;

// BIOS words of the editor's keys that the host does not name.
constexpr uint16_t ctrl_home = 0x7700, ctrl_end = 0x7500, f7 = 0x4100, alt_h = 0x2300;
using test::ctrl_b, test::ctrl_c, test::ctrl_k, test::ctrl_v;
// A BIOS key word has the scan code in its high byte and the character code in its low byte.
// Ctrl+F is 0x2106: scan code 0x21, and 6 because F is the sixth letter. Ctrl+H shares scan code
// 0x23 with Alt+H above, whose character byte is 0.
constexpr uint16_t ctrl_f = 0x2106, ctrl_h = 0x2308, ctrl_y = 0x1519;

// The tests work out page limits, button heights and the length of the scroll bar from this
// number. At 10 pixels a row it stands for 170 pixels of text, so a window of another height would
// shift nearly all of those.
constexpr int rows17 = 17;

// The input of a test is a script queued against the clock t, which every helper moves forward, so
// events arrive in the order the helpers were called. The whole script has to be queued before
// edit(), which runs the editor on it and returns the outcome. Values needed while the window is
// still open are picked up by callbacks passed to then().
class Editor : public test::EditorScript {
protected:
    // Ctrl+K and every other key pressed and released at once, as a test
    // of the editor's own key reading needs them.
    void press(uint16_t word) { host.key(word, t += 20'000); }
    void press(std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) press(w);
    }
    // Each character becomes its own key event, 20'000 after the one before.
    void type(const std::string& s) {
        for (char c : s) press(keys::ch(c));
    }
    // A key released a moment after its press, as a person types it.
    void press_slowly(uint16_t word) {
        // The scan code is the high byte of the word, 0x21 for 0x2106. The release needs nothing
        // more than this.
        auto scan = static_cast<uint8_t>(word >> 8);
        // Both lambdas copy what they need, because they run when the clock gets there, long after
        // this function has returned.
        host.after(t += 20'000, [scan, word] { pc::key_press(scan, word); });
        host.after(t += 20'000, [scan] { pc::key_release(scan); });
    }
    // Clicks far enough apart never make a double click.
    void click(int x, int y) {
        // The clock moves by 500'000 before and again after the click, so two calls in a row lie
        // 1'000'000 apart, ten times the gap that double_click uses.
        host.click(x, y, 0, t += 500'000);
        t += 500'000;
    }
    // The second click comes 100'000 after the first at the same spot. The longer waits around the
    // pair keep a neighbouring click from being counted with it.
    void double_click(int x, int y) {
        host.click(x, y, 0, t += 500'000);
        host.click(x, y, 0, t += 100'000);
        t += 500'000;
    }
    // F2 opens the save box, Enter accepts the name it offers, and Esc leaves. One Esc is enough
    // only if the save worked; a text that is still modified brings up the exit question first.
    void save_and_exit() { press({keys::f2, keys::enter, keys::esc}); }
    // Enter answers the question that Esc brings up on a modified text, so this belongs in scripts
    // that have pressed an editing key. On an unchanged text Esc alone leaves.
    void abandon_and_exit() { press({keys::esc, keys::enter}); }

    // Screen position inside text column c of window row r.
    static int cell_x(int c) { return win_x + 6 * c + 3; }
    // Rows and columns count from 1. Row 1 starts at win_y + 21 and is 10 pixels high, so
    // cell_y(1) = win_y + 28 falls well inside it.
    static int cell_y(int r) { return win_y + 10 * r + 18; }

    static Lines numbered(int n, const std::string& stem = "line ") {
        Lines l;
        for (int i = 1; i <= n; ++i) l.push_back(stem + std::to_string(i));
        return l;
    }
    // Frame pixels of the scroll bar's column.
    static int scroll_bar_pixels(int rows = rows17) {
        // Both x values are equal, so the strip is one pixel wide. For 17 rows it runs from win_y
        // + 22 to win_y + 197, which leaves room for the tests to ask for more than 100 frame
        // pixels.
        return count(win_x + 493, win_y + 22, win_x + 493, win_y + 22 + 10 * rows + 5, cfg.cframe);
    }
};

// ---- opening, the working file, the layout

TEST_F(Editor, aTextFileThatCannotBeReadLeavesEverythingAsItWas) {
    // A copy of the entire screen is kept, so a window or message left behind anywhere would show
    // up in the comparison. The line and column must come back exactly as they were passed in.
    auto before = pc::machine().gfx.screen;
    Outcome o = edit("missing.txt", 7, 9);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(o.line, 7);
    EXPECT_EQ(o.col, 9);
    EXPECT_EQ(pc::machine().gfx.screen, before);
    EXPECT_EQ(wins.nwin, 0);
}

// The cframe pixels of a 16 x 16 box, as a picture to compare.
std::vector<bool> glyph_at(int x, int y) {
    // The picture is stored row by row and holds no position, so the same letter drawn at two
    // places gives equal vectors.
    std::vector<bool> g;
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            g.push_back(pc::machine().gfx.screen[(y + dy) * pc::screen_width + x + dx] == cfg.cframe);
    return g;
}

// Five blanks put the second W in column 6 of row 4. If both pictures match, the distance between
// them is exactly 5 x 6 pixels across and 3 x 10 down, which fixes the grid.
TEST_F(Editor, theWindowShowsItsTextInTheSmallFontOnTheSixByTenGrid) {
    write_lines("a.txt", {"W", "", "", "     W"});
    std::vector<bool> row1_col1, row4_col6;
    // Character (r, c) is drawn at (6c + 4, 10r + 12) of the window; look from 2 pixels before.
    then([&] {
        row1_col1 = glyph_at(win_x + 6 * 1 + 2, win_y + 10 * 1 + 10);
        row4_col6 = glyph_at(win_x + 6 * 6 + 2, win_y + 10 * 4 + 10);
    });
    press(keys::esc);
    edit("a.txt");
    EXPECT_EQ(row1_col1, row4_col6);
    // Two blank boxes would also be equal, so this makes sure that a letter was really caught.
    EXPECT_GT(std::count(row1_col1.begin(), row1_col1.end(), true), 5);
    EXPECT_EQ(wins.nwin, 0) << "the window is closed again";
    EXPECT_EQ(pc::gettextsettings().font, pc::default_font);

    // The same letter in the small stroked font, drawn on a cleared screen.
    pc::setviewport(0, 0, 639, 479, true);
    // The background must be something other than the frame colour, as in the editor's window, or
    // glyph_at would count it as part of the letter.
    pc::setfillstyle(pc::solid_fill, cfg.cwindow);
    pc::bar(0, 0, 100, 100);
    pc::settextstyle(pc::small_font, 0, 0);
    pc::setcolor(cfg.cframe);
    pc::outtextxy(20, 20, "W");
    // The letter is drawn at (20, 20) and the box starts at (18, 18), the same two pixels ahead as
    // in the window, where drawing starts at 6c + 4 and the box at 6c + 2.
    EXPECT_EQ(glyph_at(18, 18), row1_col1);
}

TEST_F(Editor, aNameWithoutADotGetsAWorkingFileWithDotEdtThatGoesWhenTheEditorIsLeft) {
    write_lines("notes", {"one", "two"});
    bool during = false;
    Lines records;
    // The working file has to be looked at while the editor is open, since it is gone once edit()
    // has returned.
    then([&] {
        during = exists("notes.edt");
        records = records_of("notes.edt");
    });
    press(keys::esc);
    edit("notes");
    EXPECT_TRUE(during);
    EXPECT_EQ(records, (Lines{"one", "two"}));
    EXPECT_FALSE(exists("notes.edt"));
}

// Alt+C over the editor, which writes in its small font: the photo box
// draws its captions in its own 8 x 8 font, before a click and after one.
TEST_F(Editor, thePhotoBoxOverTheEditorDrawsInItsOwnFont) {
    // The box's captions, radio buttons, field and buttons: it opens at (210, 210).
    auto photo_box = [] {
        // Covers 213 x 85 pixels inside the box and leaves out its border, so what lies around it,
        // the editor or an empty screen, does not enter the comparison.
        std::vector<uint8_t> inside;
        for (int y = 212; y <= 296; ++y)
            for (int x = 218; x <= 430; ++x) inside.push_back(static_cast<uint8_t>(pixel(x, y)));
        return inside;
    };
    // Without the hotkeys, Alt+C over the editor would not open the photo box.
    install_export_hotkeys();
    write_lines("notes.txt", {"one"});
    std::vector<uint8_t> alone, alone_after_click, over_editor, after_click;
    // The reference pictures come from a first run of the box without the editor. Its events have
    // fixed times and are all queued before pcxmenu() runs them.
    host.after(300'000, [&] { alone = photo_box(); });
    host.click(235, 240, 0, 600'000);  // "b & w"
    host.after(900'000, [&] { alone_after_click = photo_box(); });
    // The mode is put back before leaving, so that the box over the editor can open with the same
    // choice and be compared with the first picture.
    host.click(235, 255, 0, 1'200'000);  // "color" again
    host.key(keys::ch('c'), 1'500'000);
    toolkit::pcxmenu();
    press(keys::alt_c);
    t += 300'000;
    then([&] { over_editor = photo_box(); });
    host.click(235, 240, 0, t += 300'000);  // "b & w"
    then([&] { after_click = photo_box(); });
    host.click(235, 255, 0, t += 300'000);  // "color" again
    t += 300'000;
    press(keys::ch('c'));
    press(keys::esc);
    edit("notes.txt");
    // If the callback had not run, both vectors could be empty and would compare equal.
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(over_editor == alone);
    EXPECT_TRUE(after_click == alone_after_click);
    EXPECT_TRUE(after_click != alone) << "the click chose the other mode";
}

// The cut text would lose the ends of its long lines over its own file: it
// is saved only under another name, and the editor says why.
TEST_F(Editor, aLineOfAHundredCharactersIsCutToEightyAndSavedOnlyUnderAnotherName) {
    // The repeating digits show where the cut falls: column 80 holds index 79, a 9, so the kept
    // text must end in 9.
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
    write_lines("long.txt", {"short", hundred});
    // The file is kept as raw bytes, to prove later that the refused save did not touch it.
    const std::string whole = read_file("long.txt");
    bool refused = false;
    press(keys::end);
    press({keys::f2, keys::enter});
    // The flag has to be taken before the next Enter, which closes the message.
    note_box(refused);
    press(keys::enter);
    save_as("cut.txt");
    press(keys::esc);
    Outcome o = edit("long.txt", 2, 1);
    EXPECT_EQ(o.col, 80) << "End stops in column 80";
    EXPECT_TRUE(refused) << "the save over long.txt says why it does not save";
    // The earlier refusal does not count against the outcome: the later save under cut.txt makes
    // it a saved one.
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(read_file("long.txt"), whole);
    EXPECT_EQ(lines_of("cut.txt"),
              (Lines{"short", "01234567890123456789012345678901234567890123456789012345678901234567890123456789"}));
}

// A help text keeps its working file for the next opening, which knows its
// lines were cut all the same; a line of exactly 80 characters is whole.
TEST_F(Editor, aHelpTextWithCutLinesIsNotSavedOverItsFileOnTheNextOpeningEither) {
    // The first text has a line of 82 characters and loses two, while the second stays at the
    // limit of 80 and loses none.
    const std::string eighty(80, 'e');
    write_lines("cut.hlp", {eighty, eighty + "81"});
    write_lines("whole.hlp", {eighty});
    const std::string before = read_file("cut.hlp");
    // whole_box starts as true because the test expects false: it passes only if the callback
    // really ran and found no message.
    bool first = false, again = false, whole_box = true;
    press({keys::f2, keys::enter});
    note_box(first);
    press({keys::enter, keys::esc});
    edit("cut.hlp");
    press({keys::f2, keys::enter});
    note_box(again);
    press({keys::enter, keys::esc});
    edit("cut.hlp");
    // Del takes one e away, so the 79 left in the file prove that this save wrote the changed
    // text.
    press({keys::del, keys::f2, keys::enter});
    note_box(whole_box);
    press(keys::esc);
    Outcome o = edit("whole.hlp");
    EXPECT_TRUE(first);
    EXPECT_TRUE(again) << "the reused working file holds the cut lines";
    EXPECT_EQ(read_file("cut.hlp"), before);
    EXPECT_FALSE(whole_box);
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(lines_of("whole.hlp"), (Lines{std::string(79, 'e')}));
}

TEST_F(Editor, linesEndedByLineFeedsAloneLoadAsWell) {
    // Binary mode keeps the line feeds as they are on platforms that would turn them into pairs.
    // The last line has no ending at all and must load too.
    std::ofstream("lf.txt", std::ios::binary) << "first\nsecond\nthird";
    save_and_exit();
    edit("lf.txt");
    EXPECT_EQ(lines_of("lf.txt"), (Lines{"first", "second", "third"}));
}

TEST_F(Editor, anEmptyTextOffersOneLineToTypeIntoAndSave) {
    // The unnamed stream creates the file with no bytes in it and closes it at the end of the
    // statement, before the editor opens it.
    std::ofstream("empty.txt", std::ios::binary);
    type("hi");
    save_and_exit();
    Outcome o = edit("empty.txt");
    EXPECT_EQ(o.col, 3);
    EXPECT_EQ(read_file("empty.txt"), "hi\r\n");
}

TEST_F(Editor, theHelpTextsWorkingFileIsReusedAndKeepsItsUnsavedChanges) {
    write_lines("guide.hlp", numbered(30));
    press(keys::ch('X'));
    // The text file keeps its old content, but the X is already in guide.edt and outlives the
    // abandoned session.
    abandon_and_exit();
    edit("guide.hlp");
    ASSERT_TRUE(exists("guide.edt")) << "a help text's working file stays";

    write_lines("guide.hlp", numbered(40));  // the file changes on disk; the working copy wins
    // Ctrl+PgDn goes to the last line, so the outcome tells which text was loaded: 30 for the
    // working file, 40 for the changed text file.
    press({keys::ctrl_pgdn, keys::esc});
    Outcome o = edit("guide.hlp");
    EXPECT_EQ(o.line, 30) << "the same number of lines as the first time";
    EXPECT_EQ(records_of("guide.edt").front(), "Xline 1");
}

TEST_F(Editor, removedLinesDoNotComeBackWhenTheHelpTextIsOpenedAgain) {
    write_lines("guide.hlp", numbered(5));
    press({ctrl_y, ctrl_y});
    abandon_and_exit();
    edit("guide.hlp");
    EXPECT_EQ(records_of("guide.edt"), (Lines{"line 3", "line 4", "line 5"}));

    press({keys::ctrl_pgdn, keys::esc});
    // The last line being 3 shows that the shorter length was kept as well, not just the content
    // of the first records.
    EXPECT_EQ(edit("guide.hlp").line, 3);
}

TEST_F(Editor, aWorkingFileOfBrokenRecordsIsMadeAnewFromTheText) {
    write_lines("guide.hlp", {"alpha", "beta"});
    // The file exists before the first opening, so the editor finds a working file to reuse and
    // has to reject it by its content.
    std::ofstream("guide.edt", std::ios::binary) << "not records";
    press({keys::ctrl_pgdn, keys::esc});
    EXPECT_EQ(edit("guide.hlp").line, 2);
    EXPECT_EQ(records_of("guide.edt"), (Lines{"alpha", "beta"}));
}

// ---- the positioning rule

struct Placing {
    // The line number handed to edit() as the place to open at.
    uint16_t wanted;
    uint16_t first_shown;  // of a 100-line text in 17 rows
};

class Positioning : public Editor, public ::testing::WithParamInterface<Placing> {};

// The outcome reports the cursor's line, not the top of the window, so Ctrl+Home is used to make
// the two the same. With 100 lines and 17 rows the last page starts at 100 - 17 + 1 = 84, and any
// wanted line beyond that still shows 84 on top.
TEST_P(Positioning, theWantedLineStandsOnTheFirstRowOrOnTheLastPage) {
    write_lines("t.txt", numbered(100));
    press({ctrl_home, keys::esc});  // Ctrl+Home: the cursor to the first row shown
    Outcome o = edit("t.txt", GetParam().wanted);
    EXPECT_EQ(o.line, GetParam().first_shown);
}

INSTANTIATE_TEST_SUITE_P(Editor, Positioning,
                         ::testing::Values(Placing{1, 1}, Placing{50, 50}, Placing{83, 83},
                                           Placing{84, 84},  // line count - rows + 1: on the first row
                                           Placing{85, 84}, Placing{99, 84}, Placing{100, 84}),
                         [](const auto& info) { return "line" + std::to_string(info.param.wanted); });

TEST_F(Editor, theCursorOpensOnTheWantedLineOfTheLastPage) {
    write_lines("t.txt", numbered(100));
    press(keys::esc);
    EXPECT_EQ(edit("t.txt", 90, 4).line, 90);
}

// ---- short texts, the scroll bar, movement

struct ShortMove {
    // Pressed once, with the editor opened on line from; the cursor must then be on line to.
    uint16_t key;
    uint16_t from;
    uint16_t to;
};

// GoogleTest needs a different name for each case of a suite. The key together with its starting
// line gives one, as no pair occurs twice in either suite.
std::string short_move_name(const ::testing::TestParamInfo<ShortMove>& info) {
    return test::key_names({info.param.key}) + "_fromLine" + std::to_string(info.param.from);
}

class ShortText : public Editor, public ::testing::WithParamInterface<ShortMove> {};

TEST_P(ShortText, pageAndEndKeysStayOnTheText) {
    write_lines("s.txt", numbered(3));
    press({GetParam().key, keys::esc});
    EXPECT_EQ(edit("s.txt", GetParam().from).line, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Editor, ShortText,
                         ::testing::Values(ShortMove{keys::pgdn, 1, 3}, ShortMove{keys::ctrl_pgdn, 1, 3},
                                           ShortMove{ctrl_end, 1, 3}, ShortMove{keys::pgup, 3, 1},
                                           ShortMove{keys::ctrl_pgup, 3, 1}, ShortMove{keys::down, 3, 3}),
                         short_move_name);

class FullWindow : public Editor, public ::testing::WithParamInterface<ShortMove> {};

TEST_P(FullWindow, aTextOfExactlyRowsLinesDoesNotScroll) {
    write_lines("f.txt", numbered(rows17));
    press({GetParam().key, keys::esc});
    EXPECT_EQ(edit("f.txt", GetParam().from).line, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Editor, FullWindow,
                         ::testing::Values(ShortMove{keys::pgup, 10, 1}, ShortMove{keys::pgdn, 1, 17},
                                           ShortMove{keys::ctrl_pgdn, 1, 17}, ShortMove{ctrl_end, 1, 17},
                                           ShortMove{keys::down, 17, 17}),
                         short_move_name);

TEST_F(Editor, onlyATextLongerThanTheWindowHasAScrollBar) {
    // The sizes are one far below the limit, one exactly on it and one just above it, where the
    // bar has to appear.
    for (int n : {3, rows17, rows17 + 1}) {
        write_lines("s.txt", numbered(n));
        int pixels = -1;
        // The count starts at -1, so a callback that did not run cannot pass for a window without
        // a bar.
        then([&] { pixels = scroll_bar_pixels(); });
        press(keys::esc);
        edit("s.txt");
        if (n <= rows17) EXPECT_EQ(pixels, 0) << n << " lines";
        else EXPECT_GT(pixels, 100) << n << " lines";
    }
}

TEST_F(Editor, pagingThroughALongText) {
    write_lines("t.txt", numbered(100));
    // From the top: 5 PgDn reach top 85 (100 - 17 = 83 caps it) with the cursor on row 17.
    press({keys::pgdn, keys::pgdn, keys::pgdn, keys::pgdn, keys::pgdn, keys::esc});
    EXPECT_EQ(edit("t.txt", 1).line, 100);
    press({keys::pgdn, keys::pgup, keys::esc});
    EXPECT_EQ(edit("t.txt", 3).line, 3) << "the cursor keeps its window row";
    // The text opens in column 9, so ending in column 1 shows that these jumps reset the column as
    // well as the line.
    press({keys::ctrl_pgdn, keys::ctrl_pgup, keys::esc});
    Outcome o = edit("t.txt", 40, 9);
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(o.col, 1);
}

TEST_F(Editor, theArrowsStopAtTheEdgesOfTheText) {
    write_lines("s.txt", numbered(3));
    press({keys::right, keys::esc});
    Outcome o = edit("s.txt", 3, 80);
    EXPECT_EQ(o.line, 3);
    EXPECT_EQ(o.col, 80) << "Right in column 80 of the last line stays";

    write_lines("t.txt", numbered(100));
    press({keys::left, keys::esc});
    o = edit("t.txt", 50, 1);
    EXPECT_EQ(o.line, 50) << "Left in column 1 of row 1 does not scroll";
    EXPECT_EQ(o.col, 1);

    press({keys::right, keys::esc});
    o = edit("t.txt", 50, 80);
    EXPECT_EQ(o.line, 51);
    EXPECT_EQ(o.col, 1) << "Right in column 80 wraps to the next row";

    press({keys::up, keys::esc});
    EXPECT_EQ(edit("t.txt", 50, 1).line, 49) << "Up in row 1 scrolls";
}

TEST_F(Editor, aClickPlacesTheCursorButBelowTheTextOnlyItsColumn) {
    write_lines("s.txt", numbered(3));
    // Row 10 is far below the three lines: the column follows the click to 20 while the line stays
    // at 2.
    click(cell_x(20), cell_y(10));
    press(keys::esc);
    Outcome o = edit("s.txt", 2, 1);
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(o.col, 20);

    click(cell_x(5), win_y + 21);  // the top pixels of row 1
    press(keys::esc);
    o = edit("s.txt", 3, 1);
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(o.col, 5);

    // One pixel higher than the click before, and neither line nor column may change.
    click(cell_x(5), win_y + 20);  // above the text area
    press(keys::esc);
    o = edit("s.txt", 3, 1);
    EXPECT_EQ(o.line, 3);
    EXPECT_EQ(o.col, 1);
}

TEST_F(Editor, theExitButtonLeaves) {
    write_lines("s.txt", numbered(3));
    // The button is hit at win_y + 208, below the 17 rows. No key follows, so the click alone has
    // to end the editor, and the unchanged text brings up no question.
    click(win_x + 448 + 30, win_y + 10 * rows17 + 28 + 10);
    edit("s.txt");
    EXPECT_EQ(wins.nwin, 0);
}

// ---- the exit question

TEST_F(Editor, abandonEditsCanSendTheUserBackToTheText) {
    write_lines("s.txt", {"abc"});
    // The final column counts the keys that reached the text: the x moves the cursor to 2, and one
    // Right after each refused question to 3 and then 4. The Right pressed inside the question
    // must not count.
    press(keys::ch('x'));
    press({keys::esc, keys::esc});                 // the question, refused with Esc: back to the text
    press(keys::right);                            // a key that reaches the editor again
    press({keys::esc, keys::right, keys::enter});  // Cancel chosen: back again
    press(keys::right);
    abandon_and_exit();
    Outcome o = edit("s.txt");
    EXPECT_EQ(o.col, 4);
    EXPECT_EQ(lines_of("s.txt"), (Lines{"abc"})) << "the text file is untouched";
}

// ---- typing and the line keys

TEST_F(Editor, typingInColumnThirtyOfAnEmptyLinePadsWithBlanks) {
    write_lines("s.txt", {""});
    type("x");
    save_and_exit();
    // Column 30 lies beyond the end of the empty line, so the 29 columns before it are filled with
    // blanks when the x goes in.
    Outcome o = edit("s.txt", 1, 30);
    EXPECT_EQ(o.col, 31);
    EXPECT_EQ(lines_of("s.txt"), (Lines{std::string(29, ' ') + "x"}));
}

TEST_F(Editor, aFullLineTakesNoMoreCharacters) {
    write_lines("s.txt", {std::string(79, 'a'), "b"});
    // The cursor opens in column 80. The x fills that column and moves the cursor to 81, where y
    // and z are turned away.
    type("xyz");
    press({keys::down, keys::ch('q')});  // column 81 on a short line: no character there either
    save_and_exit();
    Outcome o = edit("s.txt", 1, 80);
    EXPECT_EQ(o.col, 81);
    EXPECT_EQ(lines_of("s.txt"), (Lines{std::string(79, 'a') + "x", "b"}));
}

TEST_F(Editor, theModifiedMarkerShowsAfterAnEditingKeyEvenWhenNothingChanged) {
    write_lines("s.txt", {""});
    int before = -1, after = -1;
    // The marker is looked for in a small box at the foot of the window, just below the 17 rows.
    int y = win_y + 10 * rows17 + 32;
    then([&] { before = count(win_x + 130, y, win_x + 140, y + 12, cfg.cscomand); });
    press(keys::del);  // on an empty line
    then([&] { after = count(win_x + 130, y, win_x + 140, y + 12, cfg.cscomand); });
    // The marker is more than decoration: the text now counts as modified, so leaving takes the
    // Enter that answers the question.
    abandon_and_exit();
    edit("s.txt");
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 0);
}

struct LineEdit {
    // Names the case in the test report, through test::by_what.
    const char* what;
    Lines text;
    // Where the cursor stands when the editor opens; line_after and col_after are where it must
    // stand when the editor is left.
    uint16_t line;
    uint8_t col;
    std::vector<uint16_t> keys;
    Lines result;
    uint16_t line_after;
    uint8_t col_after;
};

class Editing : public Editor, public ::testing::WithParamInterface<LineEdit> {};

// The result is read from the saved file, so a case checks that the change was made and also that
// it was written out.
TEST_P(Editing, changesTheTextAndMovesTheCursor) {
    const LineEdit& c = GetParam();
    write_lines("e.txt", c.text);
    for (uint16_t k : c.keys) press(k);
    save_and_exit();
    Outcome o = edit("e.txt", c.line, c.col);
    EXPECT_EQ(lines_of("e.txt"), c.result);
    EXPECT_EQ(o.line, c.line_after);
    EXPECT_EQ(o.col, c.col_after);
}

// Joined they would be 90 characters, ten more than a line holds. The result keeps all 70 a's and
// 10 of the b's, and the cursor lands in column 71, where the second line began.
const std::string a70(70, 'a'), b20(20, 'b');

// Ctrl+Y on the last line moves the cursor up to the line before it and keeps the column, which
// the case that types a z afterwards confirms. The only line of a text is emptied, not removed, so
// there is still one to type into. A letter after a single Ctrl+K is typed as usual.
INSTANTIATE_TEST_SUITE_P(
    Editor, Editing,
    ::testing::Values(LineEdit{"enter in column 1", {"abc", "def"}, 2, 1, {keys::enter}, {"abc", "", "def"}, 3, 1},
                      LineEdit{"enter after the end", {"abc", "def"}, 1, 10, {keys::enter}, {"abc", "", "def"}, 2, 1},
                      LineEdit{"enter splits", {"abcdef"}, 1, 3, {keys::enter}, {"ab", "cdef"}, 2, 1},
                      LineEdit{"backspace joins 70 and 20",
                               {"1", "2", "3", a70, b20},
                               5,
                               1,
                               {keys::backspace},
                               {"1", "2", "3", a70 + std::string(10, 'b')},
                               4,
                               71},
                      LineEdit{"backspace in line 1", {"abc"}, 1, 1, {keys::backspace}, {"abc"}, 1, 1},
                      LineEdit{"backspace", {"abc"}, 1, 3, {keys::backspace}, {"ac"}, 1, 2},
                      LineEdit{"del in column 1", {"abc", "def"}, 1, 1, {keys::del}, {"bc", "def"}, 1, 1},
                      LineEdit{"del never joins", {"abc", "def"}, 1, 4, {keys::del}, {"abc", "def"}, 1, 4},
                      LineEdit{"ctrl+y", {"a", "b", "c"}, 2, 1, {ctrl_y}, {"a", "c"}, 2, 1},
                      LineEdit{"ctrl+y on the last line", {"a", "b", "c"}, 3, 2, {ctrl_y}, {"a", "b"}, 2, 2},
                      LineEdit{"ctrl+y then typing", {"a", "b", "c"}, 3, 2, {ctrl_y, keys::ch('z')}, {"a", "bz"}, 2, 3},
                      LineEdit{"ctrl+y of the only line", {"solo"}, 1, 1, {ctrl_y}, {""}, 1, 1},
                      LineEdit{"ctrl+k then a letter", {"ab"}, 1, 2, {ctrl_k, keys::ch('q')}, {"aqb"}, 1, 3}),
    test::by_what);

TEST_F(Editor, aDoubleClickSplitsTheLineAtTheClickedColumn) {
    write_lines("s.txt", {"first", "abcdef"});
    double_click(cell_x(3), cell_y(2));
    save_and_exit();
    Outcome o = edit("s.txt");
    EXPECT_EQ(lines_of("s.txt"), (Lines{"first", "ab", "cdef"}));
    EXPECT_EQ(o.line, 3);
}

TEST_F(Editor, enterThatLetsTheTextOutgrowTheWindowDrawsTheWholeScrollBar) {
    write_lines("f.txt", numbered(rows17));
    int pixels = -1;
    // The text grows from 17 to 18 lines, the first length that needs a bar. The bar was not there
    // when the window opened, so all of it has to be drawn now.
    press(keys::enter);
    then([&] { pixels = scroll_bar_pixels(); });
    abandon_and_exit();
    edit("f.txt");
    EXPECT_GT(pixels, 100);
}

TEST_F(Editor, enterOnTheLastRowScrollsTheWindow) {
    write_lines("t.txt", numbered(40));
    press({ctrl_end, keys::enter, ctrl_home});
    abandon_and_exit();
    EXPECT_EQ(edit("t.txt", 1).line, 2);
}

// ---- blocks

struct BlockEdit {
    // Names the case in the test report, through test::by_what.
    const char* what;
    Lines text;
    std::vector<uint16_t> keys;  // from line 1, column 1
    Lines result;
    uint8_t col_after;
};

class MarkedText : public Editor, public ::testing::WithParamInterface<BlockEdit> {};

// The marks are set by keys alone: Ctrl+B at the cursor for the begin, Ctrl+K twice for the end.
// Ctrl+C then copies the block to the cursor and Ctrl+V moves it there.
TEST_P(MarkedText, copyAndMove) {
    const BlockEdit& c = GetParam();
    write_lines("b.txt", c.text);
    for (uint16_t k : c.keys) {
        if (k == ctrl_k) press_slowly(k);  // the K key's release comes between the two keys
        else press(k);
    }
    save_and_exit();
    Outcome o = edit("b.txt");
    EXPECT_EQ(lines_of("b.txt"), c.result);
    EXPECT_EQ(o.col, c.col_after);
}

constexpr uint16_t R = keys::right, D = keys::down, H = keys::home;

INSTANTIATE_TEST_SUITE_P(Editor, MarkedText,
                         ::testing::Values(
                             // Begin in column 3, end in column 6: columns 3 to 5 go to column 1 of line 2.
                             BlockEdit{"three characters copied",
                                       {"abcdefgh", "XY"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, D, H, ctrl_c},
                                       {"abcdefgh", "cdeXY"},
                                       1},
                             BlockEdit{"copy after ctrl+k",
                                       {"abcdefgh", "XY"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, D, H, ctrl_k, ctrl_c},
                                       {"abcdefgh", "cdeXY"},
                                       1},
                             BlockEdit{"move to another line",
                                       {"abcdefgh", "XY"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, D, H, ctrl_v},
                                       {"abfgh", "cdeXY"},
                                       1},
                             BlockEdit{"move onto its own first column",
                                       {"abcdefgh"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, H, R, R, ctrl_v},
                                       {"abcdefgh"},
                                       3},
                             BlockEdit{"a hidden block copies nothing",
                                       {"abcdefgh", "XY"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, alt_h, D, H, ctrl_c},
                                       {"abcdefgh", "XY"},
                                       1},
                             BlockEdit{"hidden with ctrl+k ctrl+h",
                                       {"abcdefgh", "XY"},
                                       {R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k, ctrl_k, ctrl_h, D, H, ctrl_v},
                                       {"abcdefgh", "XY"},
                                       1},
                             BlockEdit{"an end before the begin changes nothing",
                                       {"one", "two", "three"},
                                       {ctrl_k, ctrl_k, D, D, ctrl_b, D, ctrl_c, ctrl_v},
                                       {"one", "two", "three"},
                                       1},
                             // Begin at line 2 column 3, end at line 4 column 3; the cursor on line 6.
                             BlockEdit{"three lines moved",
                                       {"line1", "line2", "line3", "line4", "line5", "line6"},
                                       {D, R, R, ctrl_b, D, D, ctrl_k, ctrl_k, D, D, H, ctrl_v},
                                       {"line1", "li", "ne4", "line5", "ne2", "line3", "li", "line6"},
                                       1},
                             BlockEdit{"three lines copied",
                                       {"line1", "line2", "line3", "line4", "line5"},
                                       {D, R, R, ctrl_b, D, D, ctrl_k, ctrl_k, D, H, ctrl_c},
                                       {"line1", "line2", "line3", "line4", "line2", "line3", "line4", "line5"},
                                       1},
                             // The end mark in column 1 of line 3 marks nothing there: one line is copied.
                             BlockEdit{"lines copied upwards",
                                       {"line1", "line2", "line3"},
                                       {D, ctrl_b, D, ctrl_k, ctrl_k, keys::up, keys::up, ctrl_c},
                                       {"line2", "line1", "line2", "line3"},
                                       1}),
                         test::by_what);

TEST_F(Editor, theMarkedBlockShowsOnTheHeaderColour) {
    write_lines("b.txt", {"abcdefgh"});
    int marked = -1, hidden = -1;
    // These are the cells of columns 3 to 5 in row 1, 18 x 9 pixels. The letters cover part of the
    // background, so the test asks for more than 60 of the 162.
    auto cells = [] { return count(win_x + 6 * 3 + 4, win_y + 25, win_x + 6 * 5 + 9, win_y + 33, cfg.csheader); };
    press({R, R, ctrl_b, R, R, R, ctrl_k, ctrl_k});
    then([&] { marked = cells(); });
    press(alt_h);
    then([&] { hidden = cells(); });
    // One Esc is enough to leave, as marking and hiding a block do not make the text modified.
    press(keys::esc);
    edit("b.txt");
    EXPECT_GT(marked, 60);
    EXPECT_EQ(hidden, 0);
}

// ---- save

TEST_F(Editor, savingKeepsThePreviousFileAsItsBackupReplacingAnOlderBackup) {
    write_lines("English.hlp", {"new text"});
    // The backup name is the file's name with its last letter turned into b, so English.hlp goes
    // to English.hlb. The older file there must give way to the text as it was before this save.
    write_lines("English.hlb", {"old backup"});
    press(keys::ch('+'));
    save_and_exit();
    Outcome o = edit("English.hlp");
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(lines_of("English.hlp"), (Lines{"+new text"}));
    EXPECT_EQ(lines_of("English.hlb"), (Lines{"new text"}));
    EXPECT_EQ(editor.filename, "English.hlp");
}

TEST_F(Editor, aNameTypedWithoutExtensionGetsTheCurrentOne) {
    write_lines("English.hlp", {"text"});
    press(keys::f2);
    // The click is needed to get the typed letters into the field. They take the place of the name
    // offered there, since the file comes out as other.hlp.
    click(win_x + 140 + 15 + 4, win_y + 5 * rows17 - 10 + 61 + 2);  // into the name field
    type("other");
    press(keys::enter);
    press(keys::esc);
    Outcome o = edit("English.hlp");
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(lines_of("other.hlp"), (Lines{"text"}));
    EXPECT_FALSE(exists("other.hlb")) << "no file was there to back up";
    EXPECT_EQ(editor.filename, "other.hlp");
    EXPECT_TRUE(exists("English.edt")) << "the new name is a help text's too: its working file stays";
}

TEST_F(Editor, aNameEndingInBIsSavedWithoutBackupAndNeverLost) {
    // With its last letter turned into b this name stays the same, so the backup would be the file
    // itself. The save has to leave the backup out and still write the text.
    write_lines("memo.tab", {"text"});
    press(keys::ch('!'));
    save_and_exit();
    edit("memo.tab");
    EXPECT_EQ(lines_of("memo.tab"), (Lines{"!text"}));
}

TEST_F(Editor, cancelOfSaveAsWritesNothing) {
    write_lines("s.txt", {"text"});
    press({keys::ch('!'), keys::f2, keys::esc});
    abandon_and_exit();
    Outcome o = edit("s.txt");
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(lines_of("s.txt"), (Lines{"text"}));
    // Cancelling comes before any file is touched, so no backup may have been made either.
    EXPECT_FALSE(exists("s.txb"));
}

TEST_F(Editor, aSaveThatCannotBeWrittenKeepsTheOldFileAndTheChanges) {
    write_lines("s.txt", {"text"});
    std::filesystem::create_directory("s.txb");  // the backup name is taken by a directory
    // An entry inside makes the directory impossible to delete the way an old backup file could
    // be, since removing a directory that is not empty fails.
    std::filesystem::create_directory("s.txb/x");
    press({keys::ch('!'), keys::f2, keys::enter});
    press(keys::enter);               // the message
    press({keys::esc, keys::enter});  // still modified: the question comes
    Outcome o = edit("s.txt");
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(lines_of("s.txt"), (Lines{"text"}));
}

TEST_F(Editor, aSaveIntoAFolderThatCannotBeWrittenKeepsTheOldFileAndTheChanges) {
    std::filesystem::create_directory("ro");
    write_lines("ro/s.txt", {"text"});
    // The optional lets the script choose when the folder is read-only: from after the editor has
    // opened the text until the failed save has been reported. If the script ended early, its
    // destructor would still end the restriction.
    std::optional<test::ReadOnlyFolder> ro;
    press(keys::ch('!'));
    then([&] { ro.emplace("ro"); });
    press({keys::f2, keys::enter});
    press(keys::enter);  // the message
    then([&] { ro.reset(); });
    press({keys::esc, keys::enter});  // still modified: the question comes
    Outcome o = edit("ro/s.txt");
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(lines_of("ro/s.txt"), (Lines{"text"}));
    EXPECT_FALSE(exists("ro/s.txb"));
}

// ---- print

TEST_F(Editor, onePressOfPrintPrintsTheTextOnce) {
    write_lines("p.txt", {"one", "two"});
    click(win_x + 271 + 30, win_y + 10 * rows17 + 28 + 10);
    // Two more keys reach the editor after the printout, so a click that kept on counting would
    // show as a second copy in LPT1.
    press({keys::down, keys::up, keys::esc});
    edit("p.txt");
    // The printout starts with an empty line and ends with a form feed on a line of its own.
    EXPECT_EQ(read_file("LPT1"), "\r\none\r\ntwo\r\n\f\r\n");
}

TEST_F(Editor, aPrintoutThatDoesNotReachThePortWholeSaysPrinterNotReady) {
    write_lines("p.txt", numbered(200));
    std::optional<test::FileSizeLimit> full;
    bool told = false, told_when_whole = true;
    // The 200 lines need 1492 characters and 400 bytes of line endings, close to twice the limit,
    // so the printout is bound to break off partway.
    then([&] { full.emplace(1000); });  // the spool file stops growing, as on a full disk
    click(win_x + 271 + 30, win_y + 10 * rows17 + 28 + 10);
    note_box(told);
    press(keys::enter);  // "Printer not ready"
    // The limit has to go before the second click, so that the same text can now get through.
    then([&] { full.reset(); });
    click(win_x + 271 + 30, win_y + 10 * rows17 + 28 + 10);
    // No message is expected this time. The flag started as true, so it turns false only if this
    // callback ran.
    note_box(told_when_whole);
    press(keys::esc);
    edit("p.txt");
    EXPECT_TRUE(told);
    EXPECT_FALSE(told_when_whole);
    EXPECT_EQ(lines_of("LPT1").size(), 202u)
        << "the second printout reached the port whole: a blank line, 200 lines, the form feed";
}

TEST_F(Editor, aPrinterThatCannotPrintTextIsRefused) {
    write_lines("p.txt", {"one"});
    // Has to be set before edit(), as the script only clicks the button and leaves.
    cfg.printertype = 9;
    click(win_x + 271 + 30, win_y + 10 * rows17 + 28 + 10);
    press({keys::enter, keys::esc});  // the "Wrong Printertype" box, then leave
    edit("p.txt");
    // The port's file must not even exist, so the refusal has to come before anything is sent.
    EXPECT_FALSE(exists("LPT1"));
}

// ---- find

TEST_F(Editor, findLooksOnlyAfterTheCursorAndDoesNotWrap) {
    write_lines("f.txt", {"apple", "banana", "cherry"});
    editor.search = "apple";
    press({ctrl_f, keys::ch('o')});  // Find, Ok
    press(keys::enter);              // "String not found"
    press(keys::esc);
    Outcome o = edit("f.txt", 2, 1);
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(o.col, 1);

    // In "cherry" the first r is the fourth letter, so the match two lines further down puts the
    // cursor in column 4.
    editor.search = "rr";
    press({f7, keys::ch('o'), keys::esc});
    o = edit("f.txt", 1, 1);
    EXPECT_EQ(o.line, 3);
    EXPECT_EQ(o.col, 4);

    // "banana" holds "an" in columns 2 and 4. The search begins after the cursor, so the one it
    // stands on is passed over and repeated finds can move on.
    editor.search = "an";
    press({f7, keys::ch('o'), keys::esc});
    o = edit("f.txt", 2, 2);
    EXPECT_EQ(o.col, 4) << "the match in column 2 lies under the cursor";
}

TEST_F(Editor, aSearchTextWithCharacter132MatchesBeforeTheCursor) {
    write_lines("f.txt", {"banana"});
    // The literal is in two parts because a hexadecimal escape takes in all the hex digits that
    // follow it: written together, the a would become part of the number. Character 132 is 0x84.
    editor.search =
        "\x84"
        "a";
    press({ctrl_f, keys::ch('o'), keys::esc});
    Outcome o = edit("f.txt", 1, 3);
    EXPECT_EQ(o.col, 3);
}

TEST_F(Editor, theSearchTextIsTypedAndKeptForTheNextFind) {
    write_lines("f.txt", {"one", "two", "three"});
    press(ctrl_f);
    // The letters would not reach the field without this click; in the other find tests, where
    // nothing is clicked first, the letter o presses the Ok button.
    click(win_x + 170 + 50 + 4, win_y + 5 * rows17 - 10 + 30 + 2);  // into the field
    type("thr");
    click(win_x + 170 + 10 + 40, win_y + 5 * rows17 - 10 + 45 + 10);  // "Ok": keys would go on into the field
    press(keys::esc);
    Outcome o = edit("f.txt");
    // The text is stored in the editor object, outside the single edit() call, which is also why
    // other tests can set it beforehand and just press Ok.
    EXPECT_EQ(editor.search, "thr");
    EXPECT_EQ(o.line, 3);
}

}  // namespace
