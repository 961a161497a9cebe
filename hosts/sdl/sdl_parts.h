// SPDX-License-Identifier: GPL-2.0-or-later
// What the window's, the events' and the sound's parts of the SDL host
// share: the steady clock they time themselves by, and a quiet open.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace hosts {

inline int64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs open() with standard error on /dev/null. The libraries below SDL
// print their own failures there when a device is missing (Wayland's client
// "XDG_RUNTIME_DIR is invalid", ALSA's "Unknown PCM default"), which say
// nothing a player can act on: the game says what it does without one.
template <typename Open>
auto quietly(Open open) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    const auto result = open();
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

}  // namespace hosts
