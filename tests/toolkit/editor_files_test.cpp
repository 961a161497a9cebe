// SPDX-License-Identifier: GPL-2.0-or-later
// The files the editor reads: what the loader makes of odd line endings and
// long lines, and what the help viewer does with each kind of thing a user
// can put in place of the help text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/editor_rig.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/help.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;
namespace fs = std::filesystem;
using test::Lines;

class EditorFiles : public test::EditorScript {};

// The working file's bytes for these lines: a length byte, the characters,
// and zeros behind them.
std::string records(const Lines& lines) {
    std::string r;
    for (const std::string& l : lines) {
        r += static_cast<char>(l.size());
        r += l;
        r.append(edit_line_length - l.size(), '\0');
    }
    return r;
}

TEST_F(EditorFiles, longLinesCrOnlyLinesAndALastLineWithoutEndingGiveTheSameRecords) {
    std::string text = "short\r\n" + std::string(100, 'x') + "\n" + "a\rb\rc\r\n" + std::string(1 << 20, 'y') + "\r\n" +
                       "\r\r\n" + "\n" + "last";
    std::ofstream("r.hlp", std::ios::binary) << text;
    press(keys::esc);
    edit("r.hlp");
    EXPECT_EQ(read_file("r.edt"),
              records({"short", std::string(80, 'x'), "a\rb\rc", std::string(80, 'y'), "\r", "", "last"}));
}

TEST_F(EditorFiles, aCrAtTheVeryEndIsDropped) {
    std::ofstream("r.hlp", std::ios::binary) << "one\r\ntwo\r";
    press(keys::esc);
    edit("r.hlp");
    EXPECT_EQ(read_file("r.edt"), records({"one", "two"}));
}

// What the help viewer does with each kind of file in place of its text.
TEST_F(EditorFiles, theHelpTextIsOnlyEverARegularFileOfBoundedSize) {
    enum class Shown { nothing, text, refusal };
    struct Case {
        const char* kind;
        std::function<void()> make;
        Shown shown;
        Lines records;  // the working file's, when the text opened
    };
    const Case cases[] = {
        {"regular",
         [] { std::ofstream("k.hlp", std::ios::binary) << "HELP\r\nmore\r\n"; },
         Shown::text,
         {"HELP", "more"}},
        {"empty", [] { std::ofstream("k.hlp", std::ios::binary); }, Shown::text, {""}},
        {"named pipe", [] { ASSERT_EQ(::mkfifo("k.hlp", 0644), 0); }, Shown::nothing, {}},
        {"/dev/zero", [] { fs::create_symlink("/dev/zero", "k.hlp"); }, Shown::nothing, {}},
        {"directory", [] { fs::create_directory("k.hlp"); }, Shown::nothing, {}},
        {"sparse 4 GB",
         [] {
             std::ofstream("k.hlp");
             fs::resize_file("k.hlp", uintmax_t{4} << 30);
         },
         Shown::refusal,
         {}},
        {"just over 16 MB",
         [] {
             std::ofstream("k.hlp");
             fs::resize_file("k.hlp", (16 << 20) + 1);
         },
         Shown::refusal,
         {}},
    };
    cfg.helpfile = "k.hlp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all("k.hlp");
        fs::remove("k.edt");
        c.make();
        bool boxed = false;
        int windows = -1;
        if (c.shown != Shown::nothing) {
            then([&] {
                windows = wins.nwin;
                boxed = wins.nwin >= 2;
            });
            press(c.shown == Shown::text ? keys::esc : keys::enter);
        }
        host.after(t + 120'000'000, [] { throw std::runtime_error("the help viewer is still open"); });
        help("");
        t = 0;
        EXPECT_EQ(wins.nwin, 0);
        EXPECT_EQ(windows, c.shown == Shown::nothing ? -1 : c.shown == Shown::text ? 1 : 2);
        EXPECT_EQ(boxed, c.shown == Shown::refusal);
        if (c.shown == Shown::text) {
            EXPECT_EQ(records_of("k.edt"), c.records);
        } else {
            EXPECT_FALSE(fs::exists("k.edt"));
        }
    }
    fs::remove_all("k.hlp");
}

// The working file is the editor's own: a link in its place is replaced, and
// the file it pointed to is left alone.
TEST_F(EditorFiles, aLinkInPlaceOfTheWorkingFileIsNotFollowed) {
    write_lines("w.txt", {"text"});
    fs::create_directory("elsewhere");
    write_lines("elsewhere/victim", {"victim"});
    fs::create_symlink("elsewhere/victim", "w.edt");
    bool own_file = false;
    then([&] { own_file = fs::is_regular_file(fs::symlink_status("w.edt")); });
    press(keys::esc);
    edit("w.txt");
    EXPECT_TRUE(own_file);
    EXPECT_EQ(lines_of("elsewhere/victim"), (Lines{"victim"}));
}

}  // namespace
