// SPDX-License-Identifier: GPL-2.0-or-later
// The editor on long texts: opening, paging through with PgDn, typing and
// Enter in the middle, saving. The text lives in the working file, so the
// peak memory must stay the same for 1,000 and for 32,767 lines.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/pace.h"
#include "hosts/headless/headless_host.h"
#include "pc/dos.h"
#include "toolkit/controls/slider.h"
#include "toolkit/editor/editor.h"
#include "toolkit/screen/input.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"
#include "toolkit/state.h"

namespace {

using namespace pc;
using namespace hosts;
using Clock = std::chrono::steady_clock;

// The peak resident memory of the process so far, in kB.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor's time alone, without the waits for the disk (the working
// file is synced before it takes its name), which the machine's other work
// spreads widely.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Desk {
    HeadlessHost host;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tumblox-editor-bench";

    explicit Desk(int lines) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        host.power_on();
        toolkit::reset();
        toolkit::startup();
        pc::erase_file(toolkit::error_file);  // started: the body's first step, as the game's
        std::ofstream f("long.txt", std::ios::binary);
        for (int i = 1; i <= lines; ++i) f << "line " << i << " of a long text, with some words to draw on it\r\n";
    }
    ~Desk() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    void edit(uint16_t line) {
        bool saved = false;
        uint8_t col = 1;
        toolkit::editfile(65, 125, 17, saved, "BENCH", "", "long.txt", line, col);
    }
};

void EditLongText(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const long peak_before = peak_kb();
    double open_and_page = 0, type_and_save = 0, open_and_page_cpu = 0;
    for (auto _ : state) {
        Desk desk(lines);
        // Page from the top to the end, then leave.
        int64_t t = 0;
        for (int page = 0; page <= lines / 17; ++page) desk.host.key(keys::pgdn, t += 500);
        desk.host.key(keys::esc, t += 500);
        auto start = Clock::now();
        const double cpu_start = cpu_ms();
        desk.edit(1);
        open_and_page += ms_since(start);
        open_and_page_cpu += cpu_ms() - cpu_start;

        // In the middle: a word and a new line (half the records move), then save.
        t = 0;
        for (char c : std::string("hello")) desk.host.key(keys::ch(c), t += 500);
        for (uint16_t k : {keys::enter, keys::f2, keys::enter, keys::esc}) desk.host.key(k, t += 500);
        start = Clock::now();
        desk.edit(static_cast<uint16_t>(lines / 2));
        type_and_save += ms_since(start);
    }
    state.counters["open_page_ms"] = open_and_page / static_cast<double>(state.iterations());
    state.counters["open_page_cpu_ms"] = open_and_page_cpu / static_cast<double>(state.iterations());
    state.counters["type_save_ms"] = type_and_save / static_cast<double>(state.iterations());
    state.counters["peak_kB"] = static_cast<double>(peak_kb());
    state.counters["peak_growth_kB"] = static_cast<double>(peak_kb() - peak_before);
}
// 1,000 lines first: a text held in memory would raise the peak for 32,767.
BENCHMARK(EditLongText)->Arg(1000)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(MachinePace);

}  // namespace
