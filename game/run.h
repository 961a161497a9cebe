// SPDX-License-Identifier: GPL-2.0-or-later
// The machine switched on for the run the command line asks for: a plain
// one, a recording or a replay.
#pragma once

#include <optional>
#include <string>

#include "game/options.h"
#include "pc/host.h"

namespace game {

// Resets the machine onto host and begins the run; the exit code, with the
// line that says why in why_not, when it cannot begin (a replay file
// refused, a recording that cannot be made). A string, not a stream: the
// web page's program links no iostreams.
std::optional<int> begin_run(const RunOptions& options, pc::Host& host, std::string& why_not);

// The game's part of the line a recorded or replayed run ends with.
std::string run_summary();

}  // namespace game
