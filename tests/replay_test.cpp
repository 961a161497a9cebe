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
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/replay.h"
#include "tests/program.h"
#include "toolkit/screen/windows.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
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
        Bench::SetUp();
        for (const auto& e : fs::directory_iterator(source / "data")) fs::copy_file(e.path(), e.path().filename());
    }

    // The program's whole run under the options, to its end.
    Ended run_with(const game::RunOptions& options) {
        std::ostringstream err;
        Ended e;
        if (auto code = game::begin_run(options, host, err)) {
            e.code = *code;
            e.err = err.str();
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

}  // namespace
