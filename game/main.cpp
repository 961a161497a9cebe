// SPDX-License-Identifier: GPL-2.0-or-later
// Tumblox: the machine comes up, the toolkit starts, the game runs.
#include <string>
#include <vector>

#include "game/entry.h"
#include "platform/machine.h"
#include "platform/hosts/desktop.h"
#include "platform/signals.h"
#include "toolkit/screen/startup.h"

int main(int argc, char** argv) {
    platform::install_signal_handlers();
    platform::reset(platform::desktop_host());
    platform::machine().args.assign(argv + 1, argv + argc);
    toolkit::startup();
    game::entry();
}
