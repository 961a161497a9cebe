// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/options.h"

namespace game {

namespace {

constexpr const char* usage =
    "Usage: tumblox [--help | --version]\n"
    "Tumblox, a falling-block puzzle on a 16-colour screen.\n"
    "\n"
    "The program plays in the folder it is started in; the installed command\n"
    "tumblox starts it in the folder named by TUMBLOX_HOME, or else in\n"
    "$XDG_DATA_HOME/tumblox (by default ~/.local/share/tumblox). The Experts\n"
    "list, the saved game, photos and printouts stay there between runs.\n"
    "Other arguments are ignored.\n"
    "\n"
    "  --help     show this text and leave\n"
    "  --version  show the version and leave\n"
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
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

}  // namespace game
