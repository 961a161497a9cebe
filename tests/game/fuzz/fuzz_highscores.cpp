// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the reader of the Experts list file tumblox.hi1
// and checks what it keeps: at most 500 entries of at most 60 characters,
// each from a "high " line, and a rank for any score within the list.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "game/experts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = std::make_unique<game::Experts>();
    game::parsehigh(text, *list);
    if (list->nhigh > game::maxhigh) __builtin_trap();
    for (uint16_t k = 1; k <= list->nhigh; ++k) {
        const std::string& e = list->ahigh[k];
        if (e.size() > game::entry_length) __builtin_trap();
        if (text.find("high " + e) == std::string_view::npos) __builtin_trap();
    }
    game::experts.ahigh = list->ahigh;
    game::experts.nhigh = list->nhigh;
    for (int32_t score : {0, 500, 999999}) {
        uint16_t r = game::rankof(score);
        if (r < 1 || r > list->nhigh + 1) __builtin_trap();
    }
    return 0;
}
