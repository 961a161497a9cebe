// SPDX-License-Identifier: GPL-2.0-or-later
// Tumblox: the machine comes up, the toolkit starts, the game runs.
#include <cstdio>
#include <string>
#include <vector>

#include "game/entry.h"
#include "game/options.h"
#include "game/run.h"
#include "hosts/shared/desktop.h"
#include "pc/signals.h"
#include "toolkit/screen/startup.h"

// Settles everything that can end the program early before the screen starts: an option that is
// answered on its own, options in error (status 2), then a host that cannot begin, whose reason
// goes to stderr. Only past these do the toolkit and the game's entry run.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto code = game::answer_option(args, stdout)) return *code;
    const game::RunOptions run = game::run_options(args);
    if (!run.error.empty()) {
        std::fprintf(stderr, "tumblox: %s (tumblox --help says more)\n", run.error.c_str());
        return 2;
    }
    pc::install_signal_handlers();
    std::string why_not;
    if (const auto code = game::begin_run(run, hosts::desktop_host(), why_not)) {
        std::fprintf(stderr, "%s\n", why_not.c_str());
        return *code;
    }
    toolkit::startup();
    game::entry();
}
