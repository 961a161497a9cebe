// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the reader of the saved game tumblox.sav: what it
// accepts must lie in the ranges a game can use and must write back to a
// file that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/game.h"
#include "game/savegame.h"

namespace {

bool usable(const game::Saved& g) {
    if (g.level < 1 || g.high < 0 || g.col < 1 || g.col > 8 || g.nextcol < 1 || g.nextcol > 8) return false;
    for (int r = 1; r <= game::zmax; ++r)
        for (int c = 1; c <= game::smax; ++c)
            if (g.cells[r][c] > 8) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<game::Saved> g = game::parsesave(text);
    if (!g) return 0;
    if (!usable(*g)) __builtin_trap();
    game::st = game::State{};
    game::st.level = g->level;
    game::st.high = g->high;
    game::st.col = g->col;
    game::st.nextcol = g->nextcol;
    for (int r = 1; r <= game::zmax; ++r)
        for (int c = 1; c <= game::smax; ++c) game::st.field[r][c] = g->cells[r][c];
    std::optional<game::Saved> again = game::parsesave(game::savetext());
    if (!again || again->level != g->level || again->high != g->high || again->col != g->col ||
        again->nextcol != g->nextcol || again->cells != g->cells)
        __builtin_trap();
    return 0;
}
