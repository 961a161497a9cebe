// SPDX-License-Identifier: GPL-2.0-or-later
// The command line's two questions, answered before the machine comes up, so
// they need no display and play nowhere.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace game {

// --help or --version as the first argument: writes the answer to out and
// gives the exit code. Any other command line plays (its arguments are the
// program's parameters).
// A stdio stream, not an iostream: iostreams would link libc++'s locales into
// the web page's program, a fifth of its download.
std::optional<int> answer_option(const std::vector<std::string>& args, std::FILE* out);

// The run the command line asks for: a plain one, one recorded into a file
// (--record FILE), or a recorded one played back (--replay FILE, at the
// file's speed or N times faster with --speed N). The other arguments are
// the program's parameters.
struct RunOptions {
    std::string record, replay;
    double speed = 1;
    std::vector<std::string> params;
    std::string error;  // the command line is wrong: why
};
RunOptions run_options(const std::vector<std::string>& args);

}  // namespace game
