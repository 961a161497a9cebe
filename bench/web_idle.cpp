// SPDX-License-Identifier: GPL-2.0-or-later
// The peer of bench/web_cost.mjs: the least an Emscripten page does that
// waits as the paused game does, asleep in an Asyncify wait that only an
// event would end (none comes), drawing nothing. What the browser spends on
// it is what any such page costs.
#include <emscripten.h>

// A wait without a deadline: the promise is kept for an event to settle.
// (Its body is JavaScript, which the C++ layout would break.)
// clang-format off
EM_ASYNC_JS(void, wait_for_event, (), { await new Promise(resolve => { Module.wake = resolve; }); });
// clang-format on

int main() {
    for (;;) wait_for_event();
}
