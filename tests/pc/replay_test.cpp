// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded runs played back: a run recorded on the test machine replays to
// the line it ended with; the kept recordings of tests/replays replay to
// theirs; damaged and cut files say where and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "game/entry.h"
#include "game/game.h"
#include "game/run.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "pc/replay.h"
#include "tests/support/program.h"
#include "toolkit/screen/windows.h"

namespace {

namespace fs = std::filesystem;
using namespace pc;
using namespace hosts;
using test::ms;
using test::second;

const fs::path source = TUMBLOX_SOURCE_DIR;

struct Ended {
    int code = -1;
    std::string line;
    std::string err;
};

class Replay : public test::Program {
protected:
    void SetUp() override {
        Rig::SetUp();
        for (const auto& e : fs::directory_iterator(source / "data")) fs::copy_file(e.path(), e.path().filename());
    }

    // The program's whole run under the options, to its end.
    Ended run_with(const game::RunOptions& options) {
        Ended e;
        if (auto code = game::begin_run(options, host, e.err)) {
            e.code = *code;
            return e;
        }
        start_toolkit();
        testing::internal::CaptureStderr();
        e.code = run();
        e.err = testing::internal::GetCapturedStderr();
        e.line = final_line();
        return e;
    }

    Ended record(const std::string& path) {
        game::RunOptions o;
        o.record = path;
        return run_with(o);
    }

    // Played back on a machine switched on afresh, as a new run of the program finds it.
    Ended replay(const std::string& path) {
        switch_on();
        game::RunOptions o;
        o.replay = path;
        o.speed = 0;
        return run_with(o);
    }
};

TEST_F(Replay, aRecordedGameReplaysToTheSameLine) {
    drop_until_game_over([&] {
        host.after(200 * ms, [&] { host.type("Me"); });
        host.key(keys::enter, 400 * ms);
        host.after(1500 * ms, [] { request_close(); });
    });
    const Ended recorded = record("game.tbr");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    ASSERT_FALSE(recorded.line.empty());
    const Ended replayed = replay("game.tbr");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.line, recorded.line);
}

// ---- the kept recordings --------------------------------------------------

const fs::path kept = source / "tests" / "replays";

std::string kept_line(const std::string& name) {
    std::ifstream f(kept / (name + ".line"));
    std::string line;
    std::getline(f, line);
    return line;
}

// The scripted runs behind tests/replays: each is recorded afresh and must end
// with its kept line; with TUMBLOX_REMAKE_REPLAYS=1 the recording and its line
// replace the kept ones (when the game's rules change on purpose).
class KeptReplay;
struct Scripted {
    const char* name;
    void (KeptReplay::*script)();
};

class KeptReplay : public Replay, public testing::WithParamInterface<Scripted> {
public:
    // A game dropped to its end at level 1, a quote for the Experts list, F5.
    void level1_game_over() { quit_after_game_over(); }

    // Nine times "+" to level 10, where the two-cell piece comes, to the end.
    void level10_two_cell() {
        at_start([this] {
            for (int i = 0; i < 9; ++i) host.key(keys::ch('+'), (i + 1) * 100 * ms);
        });
        quit_after_game_over();
    }

    // The File menu's Options: a sound unticked, Ok; a little play; the menu's Quit.
    void menus_options() {
        at_start([this] {
            keys_from(300 * ms, {keys::esc, keys::enter, keys::ch('o')});
            host.click(210, 185, 0, 1300 * ms);
            keys_from(1700 * ms, {keys::ch('o'), keys::esc, keys::esc, keys::space, keys::left, keys::up, keys::down,
                                  keys::esc, keys::enter, keys::ch('q')});
        });
    }

    // The help text in the editor: a search for a word, a letter typed, saved with F2.
    void help_search_save() {
        at_start([this] {
            keys_from(300 * ms, {keys::esc, keys::right, keys::enter, keys::enter});
            keys_from(2000 * ms, {f7});
            host.click(348, 233, 0, 2300 * ms);  // the Find box's field
            host.after(2500 * ms, [this] { host.type("Experts", 100 * ms); });
            host.click(285, 255, 0, 3500 * ms);  // its Ok
            keys_from(4000 * ms, {keys::ch('x')});
            host.click(424, 333, 0, 4500 * ms);  // the editor's Save
            host.click(365, 240, 0, 5000 * ms);  // the Save As box's Ok
            host.click(541, 333, 0, 6000 * ms);  // the editor's Exit
            keys_from(7000 * ms, {keys::esc, keys::esc, keys::f5});
        });
    }

    // A saved game and a photo of the screen (Alt+C), then F5.
    void photo() {
        at_start([this] { keys_from(300 * ms, {keys::space, keys::f4, keys::alt_c, keys::ch('o'), keys::f5}); });
    }

    // A game under way, ended by the window's close button.
    void close_button() {
        at_start([this] {
            keys_from(300 * ms, {keys::space, keys::right, keys::right, keys::up, keys::down});
            host.after(3 * second, [] { request_close(); });
        });
    }

private:
    static constexpr uint16_t f7 = 0x4100;

    void keys_from(int64_t at, std::initializer_list<uint16_t> words, int64_t gap = 300 * ms) {
        for (uint16_t w : words) host.key(w, at), at += gap;
    }
    void quit_after_game_over() {
        drop_until_game_over([this] {
            host.after(300 * ms, [this] { host.type("Replayed"); });
            keys_from(1500 * ms, {keys::enter, keys::enter, keys::f5}, 500 * ms);
        });
    }
};

const Scripted scripted[] = {
    {"level1_game_over", &KeptReplay::level1_game_over},
    {"level10_two_cell", &KeptReplay::level10_two_cell},
    {"menus_options", &KeptReplay::menus_options},
    {"help_search_save", &KeptReplay::help_search_save},
    {"photo", &KeptReplay::photo},
    {"close_button", &KeptReplay::close_button},
};

TEST_P(KeptReplay, recordedAfreshEndsWithItsKeptLine) {
    (this->*GetParam().script)();
    const Ended recorded = record("run.tbr");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    if (std::getenv("TUMBLOX_REMAKE_REPLAYS")) {
        fs::copy_file("run.tbr", kept / (std::string(GetParam().name) + ".tbr"), fs::copy_options::overwrite_existing);
        std::ofstream(kept / (std::string(GetParam().name) + ".line")) << recorded.line << '\n';
    }
    EXPECT_EQ(recorded.line, kept_line(GetParam().name));
}

TEST_P(KeptReplay, replaysHeadlessToItsKeptLine) {
    const Ended replayed = replay((kept / (std::string(GetParam().name) + ".tbr")).string());
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.line, kept_line(GetParam().name));
}

// The window shows a frame due within a sleep as the sleep begins; a run it
// records or replays keeps the looks of every other host, so the kept
// recordings come out the same on it.
TEST_P(KeptReplay, recordsAndReplaysAsBeforeOnAHostThatShowsFramesBeforeItSleeps) {
    host.frames_before_sleep = true;
    const Ended replayed = replay((kept / (std::string(GetParam().name) + ".tbr")).string());
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.line, kept_line(GetParam().name));
    // Recorded afresh after it (the replay leaves the player's files as they were).
    switch_on();
    (this->*GetParam().script)();
    const Ended recorded = record("run.tbr");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    EXPECT_EQ(recorded.line, kept_line(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Runs, KeptReplay, testing::ValuesIn(scripted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- files that cannot be played as they are ------------------------------

std::string kept_text(const std::string& name) {
    std::ifstream f(kept / (name + ".tbr"), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The kept recording with line n (from 1) replaced.
std::string with_line(std::string text, int n, const std::string& line) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, line);
}

struct Refusal {
    const char* what;
    std::string (*file)();
    int code;
    const char* message;
};

const Refusal refusals[] = {
    {"not a replay", [] { return std::string("Tumblox saved game\n"); }, replay_refused,
     "replay: line 1: not a Tumblox replay"},
    {"another format", [] { return with_line(kept_text("photo"), 1, "Tumblox replay 2"); }, replay_refused,
     "replay: line 1: a replay of format 2"},
    {"another version", [] { return with_line(kept_text("photo"), 2, "version 0.9"); }, replay_refused,
     "replay: line 2: recorded by Tumblox 0.9"},
    {"a damaged input", [] { return with_line(kept_text("photo"), 18, "12.2 26 660980 release zz"); }, replay_refused,
     "replay: line 18: a damaged input"},
    {"a tick that is not its time's", [] { return with_line(kept_text("photo"), 18, "13.2 26 660980 release 39"); },
     replay_refused, "replay: line 18: the stamp's tick"},
    {"a start date with more after it",
     [] { return with_line(kept_text("photo"), 3, "started 2026-03-05x 10:00:00.000020"); }, replay_refused,
     "replay: line 3: a start time that is no date and time"},
    {"a start time with a letter in its fraction",
     [] { return with_line(kept_text("photo"), 3, "started 2026-03-05 10:00:00.0000x0"); }, replay_refused,
     "replay: line 3: a start time that is no date and time"},
    {"a start time before 1970", [] { return with_line(kept_text("photo"), 3, "started 1969-12-31 10:00:00.000020"); },
     replay_refused, "replay: line 3: a start time that is no date and time"},
    {"a file of the player's by another name", [] { return with_line(kept_text("photo"), 5, "file ../tumblox.hi1 x"); },
     replay_refused, "replay: line 5: \"../tumblox.hi1\" is none of the player's files"},
    {"another seed", [] { return with_line(kept_text("level1_game_over"), 15, "seed 12345"); }, replay_refused,
     "the replay went another way"},
    {"cut after a whole line",
     [] {
         const std::string t = kept_text("level1_game_over");
         return t.substr(0, t.find("\n31.1 ") + 1);
     },
     replay_cut, "replay: line 22: the recording stops here, cut short"},
    {"cut within a line",
     [] {
         const std::string t = kept_text("level1_game_over");
         return t.substr(0, t.find("\n31.1 ") + 6);
     },
     replay_cut, "replay: line 22: the recording stops here, cut short"},
    {"cut before its end line",
     [] {
         const std::string t = kept_text("photo");
         return t.substr(0, t.rfind(" end ") == std::string::npos ? t.size() : t.rfind('\n', t.size() - 2) + 1);
     },
     replay_cut, "replay: line 26: the recording stops here, cut short"},
};

class RefusedReplay : public Replay, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedReplay, saysWhereAndWhyAndEndsWithItsCode) {
    std::ofstream("bad.tbr", std::ios::binary) << GetParam().file();
    std::ofstream("tumblox.hi1", std::ios::binary) << "the player's own list";
    const Ended e = replay("bad.tbr");
    EXPECT_EQ(e.code, GetParam().code);
    EXPECT_NE(e.err.find(GetParam().message), std::string::npos) << e.err;
    EXPECT_EQ(read_file("tumblox.hi1"), "the player's own list") << "the player's files stay as they were";
    EXPECT_EQ(fs::current_path(), scratch) << "the run's temporary folder is left";
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedReplay, testing::ValuesIn(refusals), test::by_what);

TEST_F(Replay, otherGameDataIsRefusedBeforeTheRunBegins) {
    std::ofstream("tumblox.hlp", std::ios::app) << "an edited help text\r\n";
    const Ended e = replay((kept / "photo.tbr").string());
    EXPECT_EQ(e.code, replay_refused);
    EXPECT_NE(e.err.find("replay: line 5: tumblox.hlp here is not the one the recorded run had"), std::string::npos)
        << e.err;
}

TEST_F(Replay, aReplayPlaysWithThePlayersFilesOutOfItsWay) {
    std::ofstream("tumblox.hi1", std::ios::binary) << "the player's own list";
    const Ended e = replay((kept / "level1_game_over.tbr").string());
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(e.line, kept_line("level1_game_over"));
    EXPECT_EQ(read_file("tumblox.hi1"), "the player's own list");
    EXPECT_EQ(fs::current_path(), scratch);
}

TEST_F(Replay, aRecordingNeverReplacesAFile) {
    std::ofstream("kept.tbr", std::ios::binary) << "a good recording";
    const Ended e = record("kept.tbr");
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.err.find("cannot record: kept.tbr: File exists"), std::string::npos) << e.err;
    EXPECT_EQ(read_file("kept.tbr"), "a good recording");
}

TEST_F(Replay, aRecordingKeepsEveryInputAsItGoes) {
    // The program dies in the middle of a game: the file holds whole lines
    // up to its last input, and replays as a run cut short.
    at_start([&] {
        host.keys({keys::space, keys::left, keys::left, keys::up}, 200 * ms);
        host.after(2 * second, [] { throw std::runtime_error("the program crashed"); });
    });
    game::RunOptions o;
    o.record = "crashed.tbr";
    std::string why_not;
    ASSERT_FALSE(game::begin_run(o, host, why_not)) << why_not;
    start_toolkit();
    EXPECT_THROW(game::entry(), std::runtime_error);
    const std::string text = read_file("crashed.tbr");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find(" end "), std::string::npos) << "a crash leaves no end line";
    EXPECT_NE(text.find("press 48 4800"), std::string::npos) << "the last key, Up, is in the file";
    const Ended replayed = replay("crashed.tbr");
    EXPECT_EQ(replayed.code, replay_cut);
    EXPECT_NE(replayed.err.find("cut short"), std::string::npos) << replayed.err;
}

}  // namespace
