// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing costs of the screen, which bench/run.sh counts in the machine's
// pace (bench/pace.h) timed beside them.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/pace.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sdl/sdl_host.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/machine.h"
#include "toolkit/screen/startup.h"

namespace {

using namespace pc;
using namespace hosts;

// Times four screen operations: a full fill, a page of text, a panel saved and put back, and a
// frame converted to 32-bit pixels. Each benchmark builds its Screen before the timed loop, so
// power-on and startup stay out of the figures. The drawing calls take no handle and rely on that
// Screen being alive.
struct Screen {
    HeadlessHost host;
    Screen() {
        host.power_on();
        toolkit::startup();
        pc::erase_file(toolkit::error_file);  // started: the body's first step, as the game's
    }
};

void FullScreenBar(benchmark::State& state) {
    Screen s;
    int c = 0;
    for (auto _ : state) {
        // The colour runs 1 to 15, then 0 on the sixteenth pass, so successive fills differ.
        setfillstyle(solid_fill, ++c & 15);
        bar(0, 0, 639, 479);
    }
}
BENCHMARK(FullScreenBar);

void Text80x60(benchmark::State& state) {
    Screen s;
    std::string row(80, 'W');
    for (auto _ : state)
        for (int y = 0; y < 60; ++y) outtextxy(0, 8 * y, row);
}
BENCHMARK(Text80x60);

void SaveAndRestorePanel(benchmark::State& state) {
    Screen s;
    // Corners are inclusive: 0 to 219 is 220 columns, as is 410 to 629 below; a larger panel needs
    // a larger buffer.
    std::vector<uint8_t> image(imagesize(0, 0, 219, 435));
    for (auto _ : state) {
        getimage(410, 28, 410 + 219, 28 + 435, image.data());
        putimage(410, 28, image.data());
    }
}
BENCHMARK(SaveAndRestorePanel);

void ConvertFrame(benchmark::State& state) {
    Screen s;
    // One element a pixel, allocated once so that the loop times no allocation.
    std::vector<uint32_t> argb(screen_width * screen_height);
    for (auto _ : state) {
        convert_frame(machine().gfx, argb.data());
        benchmark::DoNotOptimize(argb.data());
    }
}
BENCHMARK(ConvertFrame);

BENCHMARK(MachinePace);

}  // namespace
