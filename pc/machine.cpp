// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/machine.h"

#include <algorithm>

#include "pc/files.h"
#include "pc/replay.h"
#include "pc/signals.h"

namespace pc {

namespace {
Machine the_machine;
}  // namespace

std::array<Rgb, 256> power_on_dac() {
    std::array<Rgb, 256> dac{};
    for (int v = 0; v < 64; ++v) {
        auto level = [v](int bright, int dim) {
            return static_cast<uint8_t>(((v >> bright) & 1) * 42 + ((v >> dim) & 1) * 21);
        };
        dac[v] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return dac;
}

namespace {
// Sending a few pixels more costs less than one more rectangle to send.
constexpr int64_t part_slack = 32 * 32;
}

void Damage::add(int left, int top, int right, int bottom) {
    const Box b{left, top, right, bottom};
    if (b.empty()) return;
    // Most marks are pixels of a line or a letter inside a part already.
    for (int i = 0; i < count; ++i)
        if (parts[i].holds(left, top, right, bottom)) return;
    const Box around = Box{x1, y1, x2, y2}.joined(b);
    x1 = around.x1, y1 = around.y1, x2 = around.x2, y2 = around.y2;
    // Into the part it grows least; a part of its own when every join
    // grows by more than the slack and a part is free.
    int best = -1;
    int64_t best_growth = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        const int64_t growth = parts[i].joined(b).area() - parts[i].area();
        if (growth < best_growth) best = i, best_growth = growth;
    }
    if (best < 0 || (best_growth > b.area() + part_slack && count < max_parts)) {
        parts[count++] = b;
        return;
    }
    parts[best] = parts[best].joined(b);
}

void Damage::clip(int right, int bottom) {
    auto cut = [right, bottom](int& a1, int& b1, int& a2, int& b2) {
        a1 = std::max(a1, 0), b1 = std::max(b1, 0), a2 = std::min(a2, right), b2 = std::min(b2, bottom);
    };
    cut(x1, y1, x2, y2);
    for (int i = 0; i < count; ++i) cut(parts[i].x1, parts[i].y1, parts[i].x2, parts[i].y2);
}

Machine& machine() { return the_machine; }

void reset(Host& host) {
    ignore_write_signals();
    release_claims();  // a new run of the program holds no file yet
    end_run();         // nor records or replays anything yet
    // The run host's links are named before the reset onto it.
    const ReplayRun::Links links = the_machine.replay.links;
    the_machine = Machine{};
    the_machine.replay.links = links;
    the_machine.host = &host;
}

}  // namespace pc
