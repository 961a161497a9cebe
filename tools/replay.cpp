// SPDX-License-Identifier: GPL-2.0-or-later
// The headless replayer: plays a recorded run on the test machine, at the
// machine's own speed with no window and no sound, and prints the line the
// run ends with, as `tumblox --replay` does in the window and the page.
//   tumblox-replay FILE [DATA-FOLDER]
// The game's data (help text, samples) come from DATA-FOLDER, by default the
// current folder; the run plays in a temporary folder of its own.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "game/entry.h"
#include "game/run.h"
#include "hosts/headless/headless_host.h"
#include "toolkit/screen/startup.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::cerr << "Usage: tumblox-replay FILE [DATA-FOLDER]\n"
                     "Plays the recorded run in FILE on the test machine, at its own speed, and\n"
                     "prints the final score, level and the hashes of the screen and the files.\n";
        return argc == 2 ? 0 : 2;
    }
    game::RunOptions run;
    std::error_code ec;
    run.replay = std::filesystem::absolute(argv[1], ec).string();
    run.speed = 0;
    if (argc == 3 && ::chdir(argv[2]) != 0) {
        std::cerr << "tumblox-replay: " << argv[2] << ": no such folder\n";
        return 2;
    }
    static hosts::HeadlessHost host;
    std::string why_not;
    if (const auto code = game::begin_run(run, host, why_not)) {
        std::cerr << why_not << '\n';
        return *code;
    }
    try {
        toolkit::startup();
        game::entry();
    } catch (const hosts::Halted& h) {
        return h.code;
    }
}
