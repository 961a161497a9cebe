// SPDX-License-Identifier: GPL-2.0-or-later
// Tumblox: the machine comes up, the toolkit starts, the game runs.
#include <cstdio>
#include <string>
#include <vector>

#include "game/entry.h"
#include "game/options.h"
#include "platform/machine.h"
#include "platform/hosts/desktop.h"
#include "platform/signals.h"
#include "toolkit/screen/startup.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto code = game::answer_option(args, stdout)) return *code;
    platform::install_signal_handlers();
    platform::reset(platform::desktop_host());
    platform::machine().args = args;
    toolkit::startup();
    game::entry();
}
