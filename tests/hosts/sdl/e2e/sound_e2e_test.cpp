// SPDX-License-Identifier: GPL-2.0-or-later
// The sound as the real program plays it on a device that takes buffers of
// its own at its own pace: SDL's disk driver, which writes out what it
// played. A one-second tone as the hard drop's sample plays whole, for its
// own length, every time. Between sounds the device rests, and wakes whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "xsession.h"

namespace {

using e2e::Session;

constexpr int rate = 48000;  // what the program asks for; the disk driver takes it

void write_tone(const std::string& path) {
    std::vector<char> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<char>(128 + 100 * std::sin(2 * std::numbers::pi * 1000 * (i + 0.5) / 11025));
    std::ofstream(path, std::ios::binary).write(tone.data(), static_cast<std::streamsize>(tone.size()));
}

std::vector<float> read_floats(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
}

// What a listener hears of the device's samples. The program plays one
// channel; SDL 2 opens the device so, while SDL 3 (under sdl2-compat) opens
// every device for two at least, converts, and the disk driver writes each
// frame's pair side by side. Pairs that all agree are such frames, and one
// of each is heard; a tone never repeats every sample, so one channel stays
// as it is, and so do two that differ, which then sound twice too long.
std::vector<float> heard(const std::vector<float>& samples) {
    bool pairs = samples.size() % 2 == 0 && std::ranges::any_of(samples, [](float x) { return x != 0; });
    for (size_t i = 0; pairs && i < samples.size(); i += 2) pairs = samples[i] == samples[i + 1];
    if (!pairs) return samples;
    std::vector<float> left(samples.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = samples[2 * i];
    return left;
}

// One sound: where it starts and ends, and its holes of exact silence of a
// millisecond or more. Sounds are apart by a tenth of a second or more.
struct Sound {
    double seconds = 0;
    int holes = 0;
};

std::vector<Sound> sounds_in(const std::vector<float>& wave) {
    std::vector<Sound> out;
    const size_t hole = rate / 1000, apart = rate / 10;
    size_t i = 0;
    while (i < wave.size()) {
        while (i < wave.size() && wave[i] == 0) ++i;
        if (i == wave.size()) break;
        const size_t start = i;
        size_t last = i, run = 0;
        Sound s;
        for (; i < wave.size(); ++i) {
            if (wave[i] != 0) {
                s.holes += run >= hole;
                run = 0;
                last = i;
            } else if (++run >= apart) {
                break;
            }
        }
        s.seconds = static_cast<double>(last + 1 - start) / rate;
        out.push_back(s);
    }
    return out;
}

// The program on SDL's disk device, which writes what it played to
// played(); the hard drop's tone is one second long. (The device starts its
// file afresh each time it opens.)
struct DiskSession {
    std::string out = "/tmp/tumblox-e2e-sound-" + std::to_string(::getpid()) + ".raw";
    Session s{
        TUMBLOX_PROGRAM, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}}, [](const std::string& folder) {
            // The hard drop's tone; a landing over a hole, which follows
            // it at once, plays a sample of silence.
            for (int n = 1; n <= 6; ++n) std::remove((folder + "/tumblox" + std::to_string(n)).c_str());
            write_tone(folder + "/tumblox2");
            std::ofstream(folder + "/tumblox6", std::ios::binary) << std::string(1000, '\x80');
        }};
    ~DiskSession() { std::remove(out.c_str()); }

    // The sounds of more than half a second the device played since it opened.
    std::vector<Sound> drops() const {
        const std::vector<Sound> played = sounds_in(heard(read_floats(out)));
        std::printf("the disk device played %zu sounds:", played.size());
        for (const Sound& h : played) std::printf(" %.4f s with %d holes;", h.seconds, h.holes);
        std::printf("\n");
        std::fflush(stdout);
        std::vector<Sound> long_ones;
        for (const Sound& h : played)
            if (h.seconds > 0.5) long_ones.push_back(h);
        return long_ones;
    }

    bool device_open() const {
        for (const std::string& name : s.thread_names())
            if (name.starts_with("SDLAudioP")) return true;
        return false;
    }
};

void expect_whole(const std::vector<Sound>& drops) {
    for (const Sound& d : drops) {
        EXPECT_NEAR(d.seconds, 1.0, 0.01);
        EXPECT_EQ(d.holes, 0);
    }
}

TEST(EndToEndSound, aOneSecondSamplePlaysWholeOnADeviceOfItsOwnPaceTwiceInARow) {
    DiskSession d;
    ASSERT_TRUE(d.s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";
    d.s.key("space", 600);  // play starts
    d.s.key("Down", 1500);  // a hard drop, and its sound
    d.s.key("Down", 1500);
    const std::vector<Sound> drops = d.drops();
    ASSERT_EQ(drops.size(), 2u);
    expect_whole(drops);
}

TEST(EndToEndSound, theDeviceRestsWhileNothingSoundsAndTheNextSoundPlaysWhole) {
    DiskSession d;
    ASSERT_TRUE(d.s.started()) << "needs Xvfb, xdotool, x11-apps, x11-utils and netpbm (./test.sh installs them)";
    d.s.key("space", 3000);  // play starts; no sound for three seconds
    EXPECT_FALSE(d.device_open());
    d.s.key("Down", 300);
    EXPECT_TRUE(d.device_open());
    d.s.wait_ms(1500);
    const std::vector<Sound> drops = d.drops();
    ASSERT_EQ(drops.size(), 1u);
    expect_whole(drops);
    d.s.wait_ms(2500);
    EXPECT_FALSE(d.device_open());
}

}  // namespace
