// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/program.h"

#include <fstream>

#include "game/entry.h"
#include "game/game.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "toolkit/screen/windows.h"

namespace test {

// Plays the whole game against scripted input: SetUp brings up the machine and the toolkit, a test
// queues keys and actions on the host, and run then starts the game, which meets them as the
// virtual clock moves on. Longer scripts are chains of steps, each queueing the next through
// host.after, so a chain has to be started before run or from a step already queued.
void Program::SetUp() {
    Rig::SetUp();
    start_toolkit();
}

int Program::run() {
    host.after(120 * second, [this] {
        // The flag tells a forced close from a normal end, whatever the exit code.
        watchdog_fired = true;
        pc::request_close();
    });
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        game::entry();
    } catch (const hosts::Halted& h) {
        code = h.code;
    }
    output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(watchdog_fired) << "the program did not end by itself";
    return code;
}

// The first look at cond comes 1 ms from now, and a false answer queues the next one; a true
// answer queues nothing, so action runs once.
void Program::when(std::function<bool()> cond, std::function<void()> action) {
    host.after(ms, [this, cond, action] {
        if (cond()) action();
        else when(cond, action);
    });
}

void Program::at_start(std::function<void()> action) {
    when([] { return !game::st.play && game::st.oldorient != 0; }, std::move(action));
}

void Program::drop_until_game_over(std::function<void()> in_dialog, int64_t after_us) {
    at_start([this, in_dialog, after_us] {
        host.key(hosts::keys::space, after_us);
        host.after(after_us, [this] {
            dropping_ = true;
            drop();
        });
        when([] { return game::st.play && toolkit::wins.nwin == 6 && toolkit::wins.win[6].x == 160; },
             [this, in_dialog] {
                 dropping_ = false;
                 in_dialog();
             });
    });
}

void Program::drop() {
    host.after(450 * ms, [this] {
        // The step already queued when dropping_ turns false still fires, but ends the chain here
        // without a key.
        if (!dropping_) return;
        host.key(hosts::keys::down, 0);
        drop();
    });
}

void Program::write_samples() {
    for (int n = 1; n <= 6; ++n) {
        std::ofstream f("tumblox" + std::to_string(n), std::ios::binary);
        f << std::string(20, static_cast<char>(n));
    }
}

std::vector<int> Program::events_played() {
    std::vector<int> ev;
    for (const auto& e : pc::machine().snd.log)
        if (e.kind == pc::SoundEvent::samples && !e.bytes.empty()) ev.push_back(e.bytes[0]);
    return ev;
}

}  // namespace test
