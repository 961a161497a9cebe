// SPDX-License-Identifier: GPL-2.0-or-later
// The peer of bench/web_cost.mjs: the least an Emscripten page does that
// keeps a clock of 18.2 ticks a second, sleeping to each tick and drawing
// nothing. What the browser spends on it is what any such page costs.
#include <emscripten.h>

#include <cmath>

int main() {
    const double tick_ms = 1000.0 / 18.2065;
    for (;;) {
        const double now = emscripten_get_now();
        const double next = (std::floor(now / tick_ms) + 1) * tick_ms;
        emscripten_sleep(static_cast<unsigned>(std::ceil(next - now)));
    }
}
