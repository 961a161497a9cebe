// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/run.h"

#include <string>

#include "game/game.h"
#include "pc/files.h"
#include "pc/machine.h"
#include "pc/replay.h"

namespace game {

namespace {
// A recording of a long evening is a few megabytes.
constexpr size_t largest_replay = size_t{256} << 20;
}  // namespace

// Handed to the machine as a callback, so the score and level are those at the moment it is
// called.
std::string run_summary() { return "score " + std::to_string(st.high) + " level " + std::to_string(st.level); }

std::optional<int> begin_run(const RunOptions& o, pc::Host& host, std::string& why_not) {
    pc::set_run_summary(run_summary);
    if (!o.replay.empty()) {
        // Reading and parsing come before the reset, so a file refused here leaves the machine as
        // it was.
        const auto text = pc::read_small_file(o.replay, largest_replay);
        if (!text) {
            why_not = "replay: " + o.replay + ": cannot be read (no such file, not a plain file, or too large)";
            return pc::replay_refused;
        }
        auto r = pc::read_recording(*text, TUMBLOX_VERSION);
        if (!r.recording) {
            why_not = "replay: " + r.error;
            return pc::replay_refused;
        }
        // The recording is started on the machine just reset. start_replay answers with an empty
        // string on success, otherwise with the reason.
        pc::reset(pc::run_host(host));
        if (const auto why = pc::start_replay(std::move(*r.recording), o.speed); !why.empty()) {
            why_not = "replay: " + why;
            return pc::replay_refused;
        }
        return std::nullopt;
    }
    if (!o.record.empty()) {
        pc::reset(pc::run_host(host));
        // The parameters go both to the machine and into start_recording, so the recording is made
        // with the same ones the program sees.
        pc::machine().args = o.params;
        if (const auto why = pc::start_recording(o.record, TUMBLOX_VERSION, o.params); !why.empty()) {
            // The machine is already on the run's host here, so the run is ended before the
            // failure is reported.
            pc::end_run();
            why_not = "tumblox: cannot record: " + why;
            return 1;
        }
        return std::nullopt;
    }
    pc::reset(host);
    pc::machine().args = o.params;
    return std::nullopt;
}

}  // namespace game
