// SPDX-License-Identifier: GPL-2.0-or-later
// Just enough host for the keyboard translations: a clock that stands still,
// no screen, no mouse, no sound.
#pragma once

#include <cstdlib>

#include "pc/host.h"

namespace test {

class StillHost : public pc::Host {
public:
    bool open_video() override { return false; }
    void close_video() override {}
    bool has_mouse() override { return false; }
    bool open_audio() override { return false; }
    int64_t now_us() override { return 0; }
    void pump(int64_t) override {}
    void present() override {}
    int audio_rate() override { return 48000; }
    void queue_audio(const float*, size_t) override {}
    int64_t audio_pending_us() override { return 0; }
    [[noreturn]] void halt(int) override { std::abort(); }
};

}  // namespace test
