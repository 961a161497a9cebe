// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/keptgame.h"

#include <cstdio>
#include <optional>

#include "game/fallix.h"
#include "game/game.h"
#include "game/savegame.h"
#include "pc/dos.h"
#include "pc/files.h"

namespace game {

namespace {

// As the saved game: a larger file is no game of ours.
constexpr size_t kept_read_limit = 16 * 1024;

// A game not yet begun, its board empty and no points scored, loses
// nothing when it goes: the next start deals a new one.
bool begun() {
    if (st.high > 0) return true;
    for (int r = 1; r <= zmax; ++r)
        for (int c = 1; c <= smax; ++c)
            if (st.field[r][c] != 0) return true;
    return false;
}

}  // namespace

bool keepgame() {
    if (st.level == 0 || gameloop.over || !begun()) {
        dropkept();
        return false;
    }
    pc::ReplacingFile out(kept_file);
    if (!out.stream()) return false;
    const std::string text = savetext();
    return std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size() && out.commit_unsynced();
}

void dropkept() { pc::erase_file(kept_file); }

bool resumegame() {
    // Missing, too large or no game: whatever stands under the name goes.
    const std::optional<std::string> text = pc::read_small_file(kept_file, kept_read_limit);
    const std::optional<Saved> g = text ? parsesave(*text) : std::nullopt;
    if (!g) {
        dropkept();
        return false;
    }
    usegame(*g);
    return true;
}

}  // namespace game
