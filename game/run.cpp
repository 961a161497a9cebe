// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/run.h"

#include <string>

#include "game/game.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace game {

namespace {
// A recording of a long evening is a few megabytes.
constexpr size_t largest_replay = size_t{256} << 20;
}  // namespace

std::string run_summary() { return "score " + std::to_string(st.high) + " level " + std::to_string(st.level); }

std::optional<int> begin_run(const RunOptions& o, platform::Host& host, std::string& why_not) {
    platform::set_run_summary(run_summary);
    if (!o.replay.empty()) {
        const auto text = platform::read_small_file(o.replay, largest_replay);
        if (!text) {
            why_not = "replay: " + o.replay + ": cannot be read (no such file, not a plain file, or too large)";
            return platform::replay_refused;
        }
        auto r = platform::read_recording(*text, TUMBLOX_VERSION);
        if (!r.recording) {
            why_not = "replay: " + r.error;
            return platform::replay_refused;
        }
        platform::reset(platform::run_host(host));
        if (const auto why = platform::start_replay(std::move(*r.recording), o.speed); !why.empty()) {
            why_not = "replay: " + why;
            return platform::replay_refused;
        }
        return std::nullopt;
    }
    if (!o.record.empty()) {
        platform::reset(platform::run_host(host));
        platform::machine().args = o.params;
        if (const auto why = platform::start_recording(o.record, TUMBLOX_VERSION, o.params); !why.empty()) {
            platform::end_run();
            why_not = "tumblox: cannot record: " + why;
            return 1;
        }
        return std::nullopt;
    }
    platform::reset(host);
    platform::machine().args = o.params;
    return std::nullopt;
}

}  // namespace game
