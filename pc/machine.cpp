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
}  // namespace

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

namespace at_once {
int64_t now_us() { return the_machine.host->now_us(); }
int64_t event_time_us() { return the_machine.host->event_time_us(); }
void present() { the_machine.host->present(); }
int audio_rate() { return the_machine.host->audio_rate(); }
int audio_buffer() { return the_machine.host->audio_buffer(); }
bool audio_heard() { return the_machine.host->audio_heard(); }
void queue_audio(const float* samples, size_t count) { the_machine.host->queue_audio(samples, count); }
int64_t audio_pending_us() { return the_machine.host->audio_pending_us(); }
void drop_audio(size_t keep) { the_machine.host->drop_audio(keep); }
bool audio_wakes() { return the_machine.host->audio_wakes(); }
}  // namespace at_once

}  // namespace pc
