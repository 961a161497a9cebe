// SPDX-License-Identifier: GPL-2.0-or-later
// A whole session of play on the headless machine: 10,000 pieces under
// random keys, through the real main loop, game overs and new games
// included, with a sound card that nobody listens to. Reports pieces per
// second of virtual play and the real time, and the processor time, which
// bench/run.sh counts in the machine's pace (bench/pace.h).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "bench/pace.h"
#include "game/entry.h"
#include "game/experts.h"
#include "game/fallix.h"
#include "game/game.h"
#include "game/menus.h"
#include "game/sound.h"
#include "game/state.h"
#include "hosts/headless/headless_host.h"
#include "pc/dos.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "toolkit/controls/menu.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"
#include "toolkit/state.h"

namespace {

namespace keys = hosts::keys;

constexpr uint64_t pieces = 10'000;
constexpr int64_t key_gap_us = 40'000;

void fresh_state() {
    toolkit::reset();
    game::reset();
}

// Play-mode keys only: Esc would leave for the menus, and Space would
// press both buttons of the Game Over dialog (both captions hold a blank).
void press_random_keys(hosts::HeadlessHost& host, std::mt19937& random) {
    static const uint16_t choice[] = {keys::left, keys::right, keys::up, keys::down, keys::enter, keys::f1};
    host.after(key_gap_us, [&host, &random] {
        if (game::gameloop.settled >= pieces) {
            pc::request_close();
            return;
        }
        host.key(choice[random() % std::size(choice)], 0);
        press_random_keys(host, random);
    });
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_RandomSession(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path before = fs::current_path();
    fs::path dir = fs::temp_directory_path() / "tumblox-game-bench";
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        hosts::HeadlessHost host;
        host.record = false;  // nobody listens: the sounds take their time unrendered
        host.power_on();
        pc::machine().snd.keep_log = false;
        pc::machine().args = {"-"};  // no closing animation
        fresh_state();
        toolkit::startup();
        std::mt19937 random(1995);
        press_random_keys(host, random);
        int64_t virtual_start = host.time_us();
        auto real_start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_seconds();
        try {
            game::entry();
        } catch (const hosts::Halted&) {}
        double real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
        state.counters["cpu_s"] = cpu_seconds() - cpu_start;
        double virtual_s = (host.time_us() - virtual_start) / 1e6;
        state.counters["pieces"] = static_cast<double>(game::gameloop.settled);
        state.counters["virtual_s"] = virtual_s;
        state.counters["pieces_per_virtual_s"] = game::gameloop.settled / virtual_s;
        state.counters["real_s"] = real_s;
        state.counters["times_real_time"] = virtual_s / real_s;
        fs::current_path(before);
    }
    fs::remove_all(dir);
}

BENCHMARK(BM_RandomSession)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(MachinePace);

}  // namespace
