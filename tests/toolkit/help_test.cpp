// SPDX-License-Identifier: GPL-2.0-or-later
// The help viewer: the topic search and the program's own help text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/support/rig.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/editor/editor.h"
#include "toolkit/editor/help.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/windows.h"

namespace {

using namespace toolkit;
namespace keys = hosts::keys;
using Lines = std::vector<std::string>;

const std::filesystem::path source_dir = TUMBLOX_SOURCE_DIR;  // not __FILE__, which a build may map to a relative path

class Help : public test::Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
    }

    // Binary mode keeps the CR LF ends exactly as written on every platform.
    static void write_lines(const std::string& name, const Lines& lines) {
        std::ofstream f(name, std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
    }
    // getline takes off only the LF, so each line keeps its CR. The tests of the game's text
    // compare and count with it.
    static Lines lines_of(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        Lines l;
        for (std::string s; std::getline(f, s);) l.push_back(s);
        return l;
    }
    void use_game_help() {
        // copy_file without options throws when the target exists, so call this once per test.
        std::filesystem::copy_file(source_dir / "data" / "tumblox.hlp", "tumblox.hlp");
        cfg.helpfile = "tumblox.hlp";
    }
    HelpPlace place_of(const std::string& topic) {
        // Lines and columns count from 1, so the zeros show up if the search fills nothing in.
        HelpPlace p{0, 0};
        EXPECT_TRUE(find_topic(topic, p));
        return p;
    }
    void leave_editor_later() {
        host.key(keys::esc, 50'000);
        // An editor that ignored Esc would poll forever; after a minute of scripted time the
        // exception breaks it off.
        host.after(60'000'000, [] { throw std::runtime_error("the editor is still open"); });
    }
};

TEST_F(Help, aTopicFindsTheFirstLineWithItInTheFirstSixColumns) {
    write_lines("English.hlp", {"intro", "      TOPIC in column 7", "later TOPIC", "  TOPIC", "TOPIC"});
    HelpPlace p = place_of("topic");
    EXPECT_EQ(p.line, 4);
    EXPECT_EQ(p.col, 3);
}

TEST_F(Help, trailingBlanksAndCode16AreNotPartOfTheTopic) {
    write_lines("English.hlp", {"intro", "FILE OPTIONS", "more"});
    // Blanks and code 16 are mixed at the end, so the trimming has to go on until neither is left.
    HelpPlace p = place_of("File Options  \x10 \x10");
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.col, 1);
}

TEST_F(Help, anEmptyOrUnknownTopicOpensAtTheStart) {
    write_lines("English.hlp", {"intro", "TOPIC"});
    // An unknown topic is still a success: place_of() expects true, and only a missing help file
    // gives false.
    for (const char* topic : {"", "   ", "nothing", "File \xC4\xC4\xC4"}) {
        HelpPlace p = place_of(topic);
        EXPECT_EQ(p.line, 1) << topic;
        EXPECT_EQ(p.col, 1) << topic;
    }
}

TEST_F(Help, lettersAbove127KeepTheirCase) {
    write_lines("English.hlp", {"CAF\x90", "CAF\x82"});  // capital and small e acute
    EXPECT_EQ(place_of("caf\x82").line, 2);
}

TEST_F(Help, aMissingHelpFileOpensNothing) {
    auto before = pc::machine().gfx.screen;
    HelpPlace p;
    EXPECT_FALSE(find_topic("File", p));
    help("File");
    EXPECT_EQ(pc::machine().gfx.screen, before);
    EXPECT_EQ(wins.nwin, 0);
}

TEST_F(Help, helpOpensTheEditorWhereTheTopicWasFound) {
    use_game_help();
    HelpPlace p = place_of("File Quit");
    std::vector<uint8_t> by_help, by_editor;
    leave_editor_later();
    // The picture is taken at 40 ms, with the editor open and just before the Esc at 50 ms.
    host.after(40'000, [&] { by_help = pc::machine().gfx.screen; });
    help("File Quit");
    EXPECT_EQ(wins.nwin, 0);
    EXPECT_TRUE(exists("tumblox.edt")) << "the help text's working file stays for the run";

    leave_editor_later();
    host.after(40'000, [&] { by_editor = pc::machine().gfx.screen; });
    bool saved = false;
    // Opens the same text at the place the search gave; the same pixels then prove that help()
    // passed that place on.
    editfile(65, 125, cfg.maxedit, saved, "HELP", "", "tumblox.hlp", p.line, p.col);
    // Two pictures that were never taken would compare as equal.
    ASSERT_FALSE(by_help.empty());
    EXPECT_TRUE(by_help == by_editor);
}

TEST_F(Help, installHelpPutsTheViewerOnTheMenusF1) {
    install_help();
    EXPECT_EQ(menus.help, &help);
}

// ---- the game's help text

struct Topic {
    const char* caption;  // as the menus form it
    // The whole heading line without its CR.
    const char* heading;
};

class GameHelp : public Help, public ::testing::WithParamInterface<Topic> {};

TEST_P(GameHelp, everyF1TopicLandsOnItsOwnHeading) {
    use_game_help();
    Lines text = lines_of("tumblox.hlp");
    HelpPlace p = place_of(GetParam().caption);
    // Both bounds are checked before p.line - 1 is used as an index.
    ASSERT_GE(p.line, 1);
    ASSERT_LE(p.line, text.size());
    // The search stops at the first line that contains the caption, so in the text the plain
    // heading FILE has to stand before FILE NEW GAME and the others that begin with it.
    EXPECT_EQ(text[p.line - 1], std::string(GetParam().heading) + "\r");
    EXPECT_EQ(p.col, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Help, GameHelp,
    ::testing::Values(Topic{"File", "FILE"}, Topic{"Help", "HELP"}, Topic{"File New Game", "FILE NEW GAME"},
                      Topic{"File Load Game", "FILE LOAD GAME"}, Topic{"File Save Game", "FILE SAVE GAME"},
                      Topic{"File Options    ", "FILE OPTIONS"}, Topic{"File Level up", "FILE LEVEL UP"},
                      Topic{"File Level down", "FILE LEVEL DOWN"}, Topic{"File Quit", "FILE QUIT"},
                      Topic{"Help Help", "HELP HELP"}, Topic{"Help About", "HELP ABOUT"}),
    [](const auto& info) { return test::case_name(info.param.heading); });

TEST_F(Help, theGameHelpTextFitsTheEditor) {
    Lines text = lines_of(source_dir / "data" / "tumblox.hlp");
    ASSERT_GT(text.size(), 100u);
    for (size_t i = 0; i < text.size(); ++i) {
        // Also guards back() below, which must not be called on an empty string.
        ASSERT_FALSE(text[i].empty()) << "line " << i + 1 << " lacks its CR";
        EXPECT_EQ(text[i].back(), '\r') << "line " << i + 1;
        // The CR is not counted: 78 characters of text are the limit.
        EXPECT_LE(text[i].size() - 1, 78u) << "line " << i + 1;
    }
}

TEST_F(Help, theGameHelpTextHasASectionForEachSubject) {
    use_game_help();
    for (const char* heading :
         {"PLAYING", "SCORING", "LEVELS", "EXPERTS", "SAVING AND LOADING", "SOUND", "SCREEN PHOTO", "PRINTING",
          "SCREEN BLANKER", "QUITTING", "EDITOR KEYS", "EDITOR COMMANDS"}) {
        HelpPlace p = place_of(heading);
        EXPECT_GT(p.line, 1) << heading;
    }
}

}  // namespace
