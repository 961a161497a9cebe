// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's own pace, timed in the same run as the figures beside it: a
// plain copy of a 640 x 480 framebuffer's bytes. A figure counted in these
// copies stays where it is when the machine is slower or busier, and moves
// when the code it times does.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void MachinePace(benchmark::State& state) {
    std::vector<uint8_t> from(640 * 480, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
