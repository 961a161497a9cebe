// SPDX-License-Identifier: GPL-2.0-or-later
// The machine switched on for the run the command line asks for: a plain
// one, a recording or a replay.
#pragma once

#include <optional>
#include <ostream>

#include "game/options.h"
#include "platform/host.h"

namespace game {

// Resets the machine onto host and begins the run; the exit code, with
// the reason on err, when it cannot begin (a replay file refused, a
// recording that cannot be made).
std::optional<int> begin_run(const RunOptions& options, platform::Host& host, std::ostream& err);

// The game's part of the line a recorded or replayed run ends with.
std::string run_summary();

}  // namespace game
