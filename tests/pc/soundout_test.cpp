// SPDX-License-Identifier: GPL-2.0-or-later
// The sound as it leaves the machine for the audio device: the speaker's
// chirps at the device's own rate sweep the way their delays go, and the
// card's 11,025 Hz samples arrive resampled, each as long as before.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "game/sound.h"
#include "pc/machine.h"
#include "tests/support/rig.h"

namespace {

using test::Rig;

// Sign changes of the wave in each whole window of window_ms.
std::vector<int> crossings_per_window(const std::vector<float>& wave, int rate, int window_ms) {
    const size_t window = static_cast<size_t>(rate) * window_ms / 1000;
    std::vector<int> counts;
    for (size_t start = 0; start + window <= wave.size(); start += window) {
        int n = 0;
        for (size_t i = start + 1; i < start + window; ++i) n += (wave[i - 1] < 0) != (wave[i] < 0);
        counts.push_back(n);
    }
    return counts;
}

class SoundOut : public Rig {
protected:
    // What the host was handed for the sound of event n.
    std::vector<float> played(uint8_t n) {
        host.queued.clear();
        game::soundfx(n);
        return host.queued;
    }
};

TEST_F(SoundOut, speakerChirpsSweepOneWayAtTheDevicesRate) {
    struct Case {
        uint8_t event;
        int rising;      // +1 the pitch rises, -1 it falls
        double seconds;  // the chirp's length: its delays at 0.25 us a step
    };
    for (int rate : {44100, 48000}) {
        for (const Case& c : {Case{game::fx_level, +1, 1.0802}, Case{game::fx_prisoned, -1, 0.2398}}) {
            host.rate = rate;
            pc::machine().snd.rate = 0;  // a device of this rate
            game::initsound();
            const std::vector<float> wave = played(c.event);
            EXPECT_NEAR(static_cast<double>(wave.size()) / rate, c.seconds, 0.001) << rate << " event " << +c.event;

            const std::vector<int> zcr = crossings_per_window(wave, rate, 5);
            ASSERT_GE(zcr.size(), 40u);
            for (size_t i = 1; i < zcr.size(); ++i)  // one crossing either way is where a window cuts
                EXPECT_GE(c.rising * (zcr[i] - zcr[i - 1]), -1)
                    << rate << " event " << +c.event << " window " << i << ": " << zcr[i - 1] << " then " << zcr[i];
            const int low = c.rising > 0 ? zcr.front() : zcr.back(), high = c.rising > 0 ? zcr.back() : zcr.front();
            EXPECT_GT(high, 4 * low) << rate << " event " << +c.event << ": a fivefold sweep";
        }
    }
}

TEST_F(SoundOut, samplesAreResampledToTheDevicesRateAndKeepTheirPitch) {
    // One second of a 1000 Hz tone, 8-bit unsigned at 11,025 a second.
    std::vector<uint8_t> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * std::numbers::pi * 1000 * (i + 0.5) / 11025));
    std::ofstream("tumblox2", std::ios::binary).write(reinterpret_cast<const char*>(tone.data()), tone.size());
    for (int rate : {44100, 48000}) {
        host.rate = rate;
        pc::machine().snd.rate = 0;
        game::initsound();
        const std::vector<float> wave = played(game::fx_drop);
        EXPECT_NEAR(static_cast<double>(wave.size()), rate, 1) << rate;
        int crossings = 0;
        for (size_t i = 1; i < wave.size(); ++i) crossings += (wave[i - 1] < 0) != (wave[i] < 0);
        EXPECT_NEAR(crossings, 2000, 2) << rate;
    }
}

}  // namespace
