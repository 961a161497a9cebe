// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL host's own life: its start, the clock it gives the machine, its
// halt. The window, the events and the sound have files of their own.
#include "hosts/sdl/sdl_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include "hosts/sdl/sdl_parts.h"
#include "hosts/shared/desktop.h"

namespace hosts {
using namespace pc;

SdlHost::SdlHost() {
    // The local wall clock is read once; a steady clock advances it, so that
    // a clock adjustment during the run can never make time go backwards.
    using namespace std::chrono;
    const auto wall = system_clock::now();
    const std::time_t t = system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    start_local_us_ = duration_cast<microseconds>(wall.time_since_epoch()).count() +
                      static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
    start_steady_us_ = steady_us();
}

SdlHost::~SdlHost() {
    close_audio();
    if (sound_log_) std::fclose(sound_log_);
    if (feed_.wake_fd >= 0) ::close(feed_.wake_fd);
    close_video();
    SDL_Quit();
}

int64_t SdlHost::now_us() { return start_local_us_ + (steady_us() - start_steady_us_); }

void SdlHost::halt(int code) {
    std::fflush(stdout);
    if (machine().display_lost) _exit(code);  // no clean-up on a dead connection
    close_audio();
    close_video();
    SDL_Quit();
    std::exit(code);
}

Host& desktop_host() {
    // Static, so that its clean-up runs at exit after halt() has closed SDL.
    static SdlHost host;
    return host;
}

}  // namespace hosts
