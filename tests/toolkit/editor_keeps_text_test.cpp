// SPDX-License-Identifier: GPL-2.0-or-later
// The editor never loses the user's text: blocks that copy and move exactly
// what is marked, long texts, a full disk, a crash during a save, and names
// that are not files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/editor_rig.h"
#include "toolkit/editor/editor.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;
namespace fs = std::filesystem;
using test::Lines;

class KeepsText : public test::EditorScript {};

constexpr uint16_t R = keys::right, D = keys::down, H = keys::home, E = keys::end;
constexpr uint16_t B = test::ctrl_b, K = test::ctrl_k, C = test::ctrl_c, V = test::ctrl_v;

// ---- blocks

struct BlockCase {
    const char* what;
    Lines text;
    std::vector<uint16_t> keys;  // from line 1, column 1
    Lines result;
};

class BlockSpan : public KeepsText, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockSpan, copyAndMoveTakeExactlyWhatIsMarked) {
    const BlockCase& c = GetParam();
    write_lines("b.txt", c.text);
    for (uint16_t k : c.keys) press(k);
    press({keys::f2, keys::enter});
    abandon_and_exit();
    edit("b.txt");
    EXPECT_EQ(lines_of("b.txt"), c.result);
}

// Columns 1 to 10 of line 1 marked, then the cursor to a column of line 2 and the command.
std::vector<uint16_t> marked_ten_then(int column, uint16_t command) {
    std::vector<uint16_t> k{B};
    k.insert(k.end(), 10, R);
    k.insert(k.end(), {K, K, D});
    k.insert(k.end(), column - 11, R);
    k.push_back(command);
    return k;
}
std::vector<uint16_t> to_column_75_of_line_2(uint16_t command) { return marked_ten_then(75, command); }
std::vector<uint16_t> to_column_60_of_line_2(uint16_t command) { return marked_ten_then(60, command); }

const std::string eighty(80, 'a');
const std::string seventy_eight(78, 'x');

INSTANTIATE_TEST_SUITE_P(Editor, BlockSpan,
                         ::testing::Values(
                             // End marked in column 80: the marks span line 1 only, its columns 1 to 79.
                             BlockCase{"end in column 80 copies one line",
                                       {eighty, "second", ""},
                                       {B, E, K, K, D, D, H, C},
                                       {eighty, "second", eighty.substr(0, 79)}},
                             BlockCase{"end in column 80 moves one line",
                                       {eighty, "second", ""},
                                       {B, E, K, K, D, D, H, V},
                                       {"a", "second", eighty.substr(0, 79)}},
                             // Columns 3 to 5 into a line too long to take them: they get a line of their own.
                             BlockCase{"one line moved into a long line",
                                       {"abcdefgh", seventy_eight},
                                       {R, R, B, R, R, R, K, K, D, H, V},
                                       {"abfgh", "cde", seventy_eight}},
                             BlockCase{"one line moved within its own long line",
                                       {"abcdefgh" + seventy_eight.substr(0, 70)},
                                       {R, R, B, R, R, R, K, K, E, V},
                                       {"abfgh" + seventy_eight.substr(0, 70) + "cde"}},
                             // Line 2 column 3 to line 4 column 2, moved before line 6.
                             BlockCase{"three lines moved",
                                       {"line1", "line2", "line3", "line4", "line5", "line6"},
                                       {D, R, R, B, D, D, K, K, D, D, H, V},
                                       {"line1", "li", "ne4", "line5", "ne2", "line3", "li", "line6"}},
                             BlockCase{"three lines moved upwards",
                                       {"line1", "line2", "line3", "line4", "line5"},
                                       {D, D, R, R, B, D, D, K, K, keys::up, keys::up, keys::up, keys::up, V},
                                       {"ne3", "line4", "li", "line1", "line2", "li", "ne5"}},
                             BlockCase{"a block moved into itself stays",
                                       {"line1", "line2", "line3"},
                                       {B, D, D, R, K, K, keys::up, V},
                                       {"line1", "line2", "line3"}},
                             // An empty block moves only the marks: the next end mark makes the block from there.
                             BlockCase{"an empty copy puts the marks at the cursor",
                                       {"abcdefgh", "ABCDEFGH", ""},
                                       {B, K, K, D, R, R, C, R, R, R, K, K, D, H, C},
                                       {"abcdefgh", "ABCDEFGH", "CDE"}},
                             BlockCase{"an empty move puts the marks at the cursor",
                                       {"abcdefgh", "ABCDEFGH", ""},
                                       {B, K, K, D, R, R, V, R, R, R, K, K, D, H, C},
                                       {"abcdefgh", "ABCDEFGH", "CDE"}},
                             // Ten characters to column 75 of a short line would not fit there: copy
                             // and move both give them a line of their own, none cut off.
                             BlockCase{"ten characters copied beyond the end of a short line",
                                       {"abcdefghijXYZ", "abc"},
                                       to_column_75_of_line_2(C),
                                       {"abcdefghijXYZ", "abcdefghij", "abc"}},
                             BlockCase{"ten characters moved beyond the end of a short line",
                                       {"abcdefghijXYZ", "abc"},
                                       to_column_75_of_line_2(V),
                                       {"XYZ", "abcdefghij", "abc"}},
                             BlockCase{"ten characters copied to column 60 of a short line",
                                       {"abcdefghijXYZ", "abc"},
                                       to_column_60_of_line_2(C),
                                       {"abcdefghijXYZ", "abc" + std::string(56, ' ') + "abcdefghij"}}),
                         test::by_what);

// ---- a long text

TEST_F(KeepsText, aTextOfMoreThan32767LinesIsLoadedUpToThemAndSaysSo) {
    {
        std::ofstream f("long.txt", std::ios::binary);
        for (int i = 1; i <= 32800; ++i) f << "line " << i << "\r\n";
    }
    bool told = false, full = false;
    note_box(told);
    press(keys::enter);  // the message
    press(keys::ctrl_pgdn);
    // Edits may add a window's rows, up to where the last page's top line still counts in 16 bits.
    for (int i = 0; i < rows; ++i) press(keys::enter);
    press(keys::enter);
    note_box(full);
    press(keys::enter);
    press(keys::ctrl_pgdn);
    abandon_and_exit();
    Outcome o = edit("long.txt");
    EXPECT_TRUE(told) << "the rest of the text was not loaded";
    EXPECT_TRUE(full) << "the text cannot grow beyond 32,767 + 17 lines";
    EXPECT_EQ(o.line, 32767 + rows) << "the editor stayed open on the last line";
}

TEST_F(KeepsText, aTextLoadedInPartIsNotSavedOverItsFileButUnderAnotherName) {
    {
        std::ofstream f("long.txt", std::ios::binary);
        for (int i = 1; i <= 40000; ++i) f << "line " << i << "\r\n";
    }
    const std::string whole = read_file("long.txt");
    bool refused = false;
    press(keys::enter);  // "Only the first 32767 lines loaded"
    type("X");
    press({keys::f2, keys::enter});
    note_box(refused);
    press(keys::enter);
    save_as("part.txt");
    press(keys::esc);
    Outcome o = edit("long.txt");
    EXPECT_TRUE(refused) << "the save under the file's own name says why it does not save";
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(read_file("long.txt"), whole);
    Lines part = lines_of("part.txt");
    ASSERT_EQ(part.size(), 32767u);
    EXPECT_EQ(part.front(), "Xline 1");
    EXPECT_EQ(part.back(), "line 32767");
}

// ---- the working file

TEST_F(KeepsText, anEmptyLeftoverWorkingFileIsNotTakenForTheText) {
    write_lines("e.hlp", {"keep me"});
    std::ofstream("e.edt", std::ios::binary);
    press({keys::f2, keys::enter, keys::esc});
    edit("e.hlp");
    EXPECT_EQ(lines_of("e.hlp"), (Lines{"keep me"}));
}

TEST_F(KeepsText, aFullDiskKeepsTheWindowTheWorkingFileAndSaveAs) {
    write_lines("w.hlp", {"one", "two", "three"});
    std::optional<test::FileSizeLimit> full;
    bool told = false;
    type("X");
    then([&] { full.emplace(3 * edit_record_size); });  // the working file cannot grow
    press(keys::enter);
    note_box(told);
    press(keys::enter);  // the message
    type("Y");
    save_as("other.hlp");
    then([&] { full.reset(); });
    press(keys::esc);
    Outcome o = edit("w.hlp");
    EXPECT_TRUE(told);
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(lines_of("other.hlp"), (Lines{"XYone", "two", "three"}));
    EXPECT_EQ(records_of("w.edt"), (Lines{"XYone", "two", "three"}));
    EXPECT_EQ(lines_of("w.hlp"), (Lines{"one", "two", "three"}));
}

// ---- what failed, by its name

// A folder in the working file's place: the working file cannot be made,
// and the box says so, not that the disk is full.
TEST_F(KeepsText, aFolderInPlaceOfTheWorkingFileIsNamedAsTheFailure) {
    write_lines("w.hlp", {"one"});
    fs::create_directory("w.edt");
    Box box;
    then([] {});
    note_box(box);
    press(keys::enter);
    edit("w.hlp");
    EXPECT_TRUE(titled(box, "Cannot make w.edt - not a file"));
    EXPECT_TRUE(fs::is_directory("w.edt"));
    EXPECT_TRUE(test::temp_files(".w.edt").empty()) << "no half-made working file left";
}

// The working file cut short behind the editor's back: Print cannot read
// it, and says that, not that the disk is full.
TEST_F(KeepsText, aWorkingFileThatCannotBeReadDuringPrintIsNamedAsTheFailure) {
    Lines forty;
    for (int i = 1; i <= 40; ++i) forty.push_back("line " + std::to_string(i));
    write_lines("p.txt", forty);
    Box box, next;
    // Past the lines the window shows: only the printout reads there.
    then([] { fs::resize_file("p.edt", 20 * edit_record_size); });
    host.click(win_x + 271 + 30, win_y + 10 * rows + 28 + 10, 0, t += 500'000);  // "print"
    t += 1'000'000;
    note_box(box);
    press(keys::enter);
    note_box(next);
    press({keys::esc, keys::enter});
    edit("p.txt");
    EXPECT_TRUE(titled(box, "Cannot read p.edt - printout cut short"));

    EXPECT_FALSE(titled(next, "Disk full - edits kept in p.edt")) << "no second, false message";
}

// ---- saving

TEST_F(KeepsText, saveAsUnderTheWorkingFilesNameIsRefusedWithAMessage) {
    write_lines("w.hlp", {"text"});
    bool told = false;
    type("X");
    save_as("w.edt");
    note_box(told);
    press(keys::enter);
    abandon_and_exit();
    Outcome o = edit("w.hlp");
    EXPECT_TRUE(told);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(records_of("w.edt"), (Lines{"Xtext"}));
}

// A help text made read-only stays as it is: Save says so, Save As writes
// elsewhere.
TEST_F(KeepsText, aReadOnlyFileIsNotReplacedBySaveButSaveAsWritesElsewhere) {
    write_lines("r.hlp", {"text"});
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions("r.hlp", read_only);
    Box box;
    type("X");
    press({keys::f2, keys::enter});
    note_box(box);
    press(keys::enter);
    save_as("copy.hlp");
    press(keys::esc);
    Outcome o = edit("r.hlp");
    EXPECT_TRUE(titled(box, "Cannot save r.hlp - read-only"));
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(lines_of("r.hlp"), (Lines{"text"}));
    EXPECT_EQ(fs::status("r.hlp").permissions() & fs::perms::all, read_only);
    EXPECT_FALSE(exists("r.hlb")) << "no backup of a file that was not saved";
    EXPECT_EQ(lines_of("copy.hlp"), (Lines{"Xtext"}));
}

// A kill at each step of a save: the name always names a complete text, and
// the edits wait in the help text's working file for the next run.
class SaveCrash : public KeepsText, public ::testing::WithParamInterface<pc::StopPoint> {};

TEST_P(SaveCrash, theNameAlwaysNamesACompleteText) {
    write_lines("t.hlp", {"old"});
    write_lines("t.hlb", {"older"});
    host.kill.at = GetParam();
    type("new ");
    press({keys::f2, keys::enter});
    EXPECT_EQ(edit_until_stopped("t.hlp"), 128 + 9) << "killed during the save";
    EXPECT_EQ(lines_of("t.hlp"), (Lines{"old"}));
    Lines backup = lines_of("t.hlb");
    EXPECT_TRUE(backup == Lines{"older"} || backup == Lines{"old"});

    start_again();
    press({keys::f2, keys::enter, keys::esc});
    edit("t.hlp");
    EXPECT_EQ(lines_of("t.hlp"), (Lines{"new old"})) << "the working file kept the edit";
    EXPECT_EQ(lines_of("t.hlb"), (Lines{"old"}));
    EXPECT_TRUE(test::temp_files(".t.hl").empty()) << "the temporary names of the cut save are gone";
}

INSTANTIATE_TEST_SUITE_P(Editor, SaveCrash,
                         ::testing::Values(pc::StopPoint::replacement_written, pc::StopPoint::backup_linked,
                                           pc::StopPoint::backup_in_place),
                         [](const auto& info) {
                             switch (info.param) {
                             case pc::StopPoint::replacement_written: return "newTextWritten";
                             case pc::StopPoint::backup_linked: return "backupLinked";
                             case pc::StopPoint::backup_in_place: return "backupInPlace";
                             default: return "other";
                             }
                         });

// What Save As does with names that are not a file's: the user's files
// b, .b and sub.b and the folder sub.d stay as they are.
TEST_F(KeepsText, saveAsGoesOnlyToARegularFileOrANewName) {
    struct Case {
        const char* typed;
        bool saves;
        const char* written;  // the file that then holds the text
    };
    const Case cases[] = {
        {".", false, nullptr},
        {"..", false, nullptr},
        {"sub.d", false, nullptr},
        {"sub.d/", false, nullptr},
        {"pipe.txt", false, nullptr},
        {"loop.txt", false, nullptr},
        {"new.txt", true, "new.txt"},
        {"link.txt", true, "real.txt"},
        {"dangling.txt", true, "made.txt"},
        // A name ending in "/" names a folder, never a hidden file in it.
        {"sub/", false, nullptr},
        {"/", false, nullptr},
        // At most 40 links lead from the name to its file.
        {"l40.x", true, "end40.txt"},
        {"l41.x", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove_all("d");
        fs::create_directory("d");
        fs::current_path("d");
        write_lines("t.txt", {"text"});
        write_lines("b", {"user b"});
        write_lines(".b", {"user .b"});
        write_lines("sub.b", {"user sub.b"});
        write_lines("real.txt", {"real"});
        fs::create_directory("sub.d");
        ASSERT_EQ(::mkfifo("pipe.txt", 0644), 0);
        fs::create_symlink("real.txt", "link.txt");
        fs::create_symlink("made.txt", "dangling.txt");
        fs::create_symlink("loop.txt", "loop.txt");
        fs::create_directory("sub");
        for (int chain : {40, 41}) {
            const std::string l = "l" + std::to_string(chain);
            fs::create_symlink("end" + std::to_string(chain) + ".txt", l + "_1");
            for (int k = 2; k < chain; ++k)
                fs::create_symlink(l + "_" + std::to_string(k - 1), l + "_" + std::to_string(k));
            fs::create_symlink(l + "_" + std::to_string(chain - 1), l + ".x");
        }
        bool told = false;
        save_as(c.typed);
        note_box(told);
        if (!c.saves) press(keys::enter);
        press(keys::esc);
        if (!c.saves) press(keys::enter);  // Abandon Edits: nothing was saved
        Outcome o = edit("t.txt");
        EXPECT_EQ(o.saved, c.saves);
        EXPECT_EQ(told, !c.saves);
        EXPECT_EQ(lines_of("b"), (Lines{"user b"}));
        EXPECT_EQ(lines_of(".b"), (Lines{"user .b"}));
        EXPECT_EQ(lines_of("sub.b"), (Lines{"user sub.b"}));
        EXPECT_TRUE(fs::is_directory("sub.d"));
        EXPECT_TRUE(fs::is_fifo("pipe.txt"));
        EXPECT_TRUE(fs::is_symlink("link.txt") && fs::is_symlink("dangling.txt"));
        EXPECT_TRUE(fs::is_empty("sub"));
        EXPECT_FALSE(fs::exists("/.txt"));
        EXPECT_FALSE(fs::exists("end41.txt"));
        if (c.written) {
            EXPECT_EQ(lines_of(c.written), (Lines{"text"}));
        }
        fs::current_path("..");
    }
}

}  // namespace
