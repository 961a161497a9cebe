// SPDX-License-Identifier: GPL-2.0-or-later
// Costs of getting the screen out of the machine: the photo in both modes and
// the three printer streams, each next to a plain copy of the whole frame.
// With --write-frame=FILE it only writes the benchmark's screen as raw colour
// numbers, one byte a pixel, rows top first (for the side-by-side timing with
// another PCX writer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "toolkit/export/hardcopy.h"
#include "toolkit/export/pcx.h"
#include "toolkit/screen/draw.h"
#include "toolkit/screen/settings.h"
#include "toolkit/screen/startup.h"
#include "toolkit/screen/windows.h"
#include "toolkit/state.h"

namespace {

using namespace pc;
using namespace hosts;

// A screen like the game's: desktop, framed panels, a well of coloured cells, text.
void draw_game_like_screen() {
    setfillstyle(solid_fill, 3);
    bar(0, 0, 639, 479);
    toolkit::savewindow(10, 28, 150, 90, true);
    toolkit::winframe("Score", 3);
    toolkit::outstr(20, 40, "Score 012345", 0, 7);
    toolkit::activewindow(0);
    toolkit::savewindow(180, 28, 220, 440, true);
    toolkit::winframe("Playground", 3);
    for (int row = 0; row < 20; ++row)
        for (int col = 0; col < 10; ++col)
            if ((row * 7 + col * 3) % 5 < 3 && row > 6) {
                toolkit::boxcol(10 + 20 * col, 20 + 20 * row, 18, 18, static_cast<uint8_t>(1 + (row + col) % 14));
                toolkit::boxup(10 + 20 * col, 20 + 20 * row, 18, 18);
            }
    toolkit::activewindow(0);
    toolkit::savewindow(410, 28, 220, 435, true);
    toolkit::winframe("Experts", 3);
    for (int i = 0; i < 10; ++i) toolkit::outstr(10, 30 + 16 * i, "Expert " + std::to_string(i) + "  99999", 0, 16);
    toolkit::activewindow(0);
}

struct Screen {
    HeadlessHost host;
    Screen() {
        host.power_on();
        machine().snd.keep_log = false;
        toolkit::reset();
        toolkit::startup();
        pc::erase_file(toolkit::error_file);  // started: the body's first step, as the game's
        draw_game_like_screen();
    }
};

// Runs in a scratch directory, so the photos and spool files go there.
struct Scratch {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tumblox-export-bench";
    Scratch() {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~Scratch() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
};

void FrameCopyBaseline(benchmark::State& state) {
    Screen s;
    std::vector<uint8_t> copy(machine().gfx.screen.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), machine().gfx.screen.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(FrameCopyBaseline);

void SavePcx(benchmark::State& state) {
    Scratch scratch;
    Screen s;
    auto mode = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) toolkit::savepcx("bench.pcx", mode);
}
BENCHMARK(SavePcx)->Arg(toolkit::photo_bw)->Arg(toolkit::photo_color)->Unit(benchmark::kMillisecond);

// What the sync before the rename costs a photo, on its own: a file of the
// photo's bytes is written and flushed untimed, then only its fsync is timed.
// It depends on the disk under the scratch folder, not on the encoder.
void PhotoSync(benchmark::State& state) {
    Scratch scratch;
    Screen s;
    toolkit::savepcx("bench.pcx", toolkit::photo_color);
    const auto bytes = std::filesystem::file_size("bench.pcx");
    std::vector<char> photo(bytes);
    std::FILE* in = std::fopen("bench.pcx", "rb");
    if (!in || std::fread(photo.data(), 1, photo.size(), in) != photo.size()) state.SkipWithError("no photo");
    if (in) std::fclose(in);
    for (auto _ : state) {
        state.PauseTiming();
        std::FILE* f = std::fopen("synced.pcx", "wb");
        std::fwrite(photo.data(), 1, photo.size(), f);
        std::fflush(f);
        state.ResumeTiming();
        ::fsync(::fileno(f));
        state.PauseTiming();
        std::fclose(f);
        std::remove("synced.pcx");
        state.ResumeTiming();
    }
}
BENCHMARK(PhotoSync)->Unit(benchmark::kMillisecond)->UseRealTime();

void Hardcopy(benchmark::State& state) {
    Scratch scratch;
    Screen s;
    auto type = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) toolkit::hardcopy(type, 0);
}
// 1: 9-pin, 2: 24-pin, 4: laser.
BENCHMARK(Hardcopy)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

int write_frame(const std::string& name) {
    Screen s;
    const auto& frame = machine().gfx.screen;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return 1;
    bool written = std::fwrite(frame.data(), 1, frame.size(), f) == frame.size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = "--write-frame=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option.c_str(), option.size()) == 0) return write_frame(argv[i] + option.size());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
