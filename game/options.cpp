// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/options.h"

#include <charconv>

namespace game {

namespace {

// Answers --help and --version on the stream it is given, and turns any other command line into a
// RunOptions. The two functions share only the argument list: answer_option looks at its first
// entry alone and returns nullopt when the program is to play, while run_options walks the whole
// list. The first bad option ends that walk with error set, so error has to be looked at before
// the other fields mean anything.
constexpr const char* usage =
    "Usage: tumblox [--help | --version | --record FILE | --replay FILE [--speed N]]\n"
    "Tumblox, a falling-block puzzle on a 16-colour screen.\n"
    "\n"
    "The program plays in the folder it is started in; the installed command\n"
    "tumblox starts it in the folder named by TUMBLOX_HOME, or else in\n"
    "$XDG_DATA_HOME/tumblox (by default ~/.local/share/tumblox). The Experts\n"
    "list, the saved game, photos and printouts stay there between runs.\n"
    "Other arguments are ignored.\n"
    "\n"
    "  --help           show this text and leave\n"
    "  --version        show the version and leave\n"
    "  --record FILE    play as usual and keep the run in FILE (a new file),\n"
    "                   to be watched again with --replay\n"
    "  --replay FILE    play the run kept in FILE back; Esc twice stops it. It\n"
    "                   plays in a temporary folder and prints the final score,\n"
    "                   level and hashes of the screen and of the files written\n"
    "  --speed N        replay N times as fast (a whole number, 1 to 100)\n"
    "\n"
    "The keys are in the game's help text (F1) and in \"man 6 tumblox\".\n";

}  // namespace

std::optional<int> answer_option(const std::vector<std::string>& args, std::FILE* out) {
    if (args.empty()) return std::nullopt;
    if (args[0] == "--help") {
        std::fputs(usage, out);
    } else if (args[0] == "--version") {
        std::fputs("Tumblox " TUMBLOX_VERSION "\n", out);
    } else {
        return std::nullopt;
    }
    // The flush pushes buffered text out now, so a full disk or closed pipe shows up as exit code
    // 1 instead of passing as success.
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

RunOptions run_options(const std::vector<std::string>& args) {
    RunOptions o;
    bool speed_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--record" || a == "--replay" || a == "--speed";
        if (!takes_value) {
            o.params.push_back(a);
            continue;
        }
        // An empty value counts as missing, because an empty record or replay later means that the
        // option was not given.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            o.error = a + " needs a value";
            return o;
        }
        // The value is consumed whatever it looks like: "--record --speed" records into a file
        // named --speed. A repeated option overwrites the earlier value.
        const std::string& v = args[++i];
        if (a == "--speed") {
            int n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            o.speed = n;
            // from_chars stops at the first character it cannot use, so "12x" yields 12 with p
            // short of the end and is refused.
            if (ec != std::errc{} || p != v.data() + v.size() || n < 1 || n > 100) {
                o.error = "--speed takes a number from 1 to 100, not \"" + v + "\"";
                return o;
            }
            speed_given = true;
        } else {
            (a == "--record" ? o.record : o.replay) = v;
        }
    }
    // Checked after the loop, so the order of the options does not matter. speed_given tells an
    // explicit "--speed 1" from the default of 1.
    if (!o.record.empty() && !o.replay.empty()) o.error = "a run is either recorded or replayed, not both";
    else if (speed_given && o.replay.empty()) o.error = "--speed is for --replay";
    return o;
}

}  // namespace game
