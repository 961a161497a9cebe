// SPDX-License-Identifier: GPL-2.0-or-later
// The sound on a device that behaves as real ones do: it takes whole buffers
// at its own pace, plays silence where the queue runs short, and may stop
// taking altogether. Every sound plays whole and for its own length, back to
// back without a gap, and a stopped device never holds the game.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/sound.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/sound.h"
#include "tests/support/rig.h"
#include "toolkit/screen/input.h"

namespace {

using test::Rig;

// A second of a 1000 Hz tone, unsigned 8-bit at 11,025 a second.
std::vector<uint8_t> tone_bytes(double seconds = 1.0, int hz = 1000) {
    std::vector<uint8_t> tone(static_cast<size_t>(seconds * pc::sample_rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * std::numbers::pi * hz * (i + 0.5) / pc::sample_rate));
    return tone;
}

void write_sample(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the device played: from its first sound to its last, and the runs of
// exact silence of a millisecond or more in between.
struct Heard {
    double seconds = 0;
    int holes = 0;
};

Heard listen(const std::vector<float>& played, int rate) {
    Heard h;
    size_t first = 0, last = played.size();
    while (first < played.size() && played[first] == 0) ++first;
    while (last > first && played[last - 1] == 0) --last;
    h.seconds = static_cast<double>(last - first) / rate;
    const size_t hole = static_cast<size_t>(rate) / 1000;
    for (size_t i = first, run = 0; i < last; ++i) {
        run = played[i] == 0 ? run + 1 : 0;
        h.holes += run == hole;
    }
    return h;
}

struct Device {
    int rate, buffer;
};

std::string device_name(const testing::TestParamInfo<Device>& info) {
    return "rate" + std::to_string(info.param.rate) + "buffer" + std::to_string(info.param.buffer);
}

class SoundDevice : public Rig, public testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        Rig::SetUp();
        host.rate = GetParam().rate;
        host.buffer = GetParam().buffer;
        write_sample("tumblox2", tone_bytes());
        game::initsound();
    }
    int64_t buffer_us() const { return int64_t{host.buffer} * 1'000'000 / host.rate; }
    // The hard drop's sample; answers how long the game waited for it.
    int64_t drop_sound() {
        const int64_t t0 = host.time_us();
        game::soundfx(game::fx_drop);
        return host.time_us() - t0;
    }
    // Lets the device play out what is queued.
    void let_it_play() { pc::delay_ms(500); }
};

TEST_P(SoundDevice, aOneSecondSamplePlaysOneSecondWithoutAHole) {
    for (int run = 0; run < 3; ++run) {  // the device's buffers fall differently each time
        host.played.clear();
        pc::delay_ms(7 + 13 * run);
        drop_sound();
        let_it_play();
        const Heard h = listen(host.played, host.rate);
        EXPECT_NEAR(h.seconds, 1.0, 0.01) << "run " << run;
        EXPECT_EQ(h.holes, 0) << "run " << run;
    }
}

TEST_P(SoundDevice, twoSoundsInARowLeaveNoHoleBetweenThem) {
    host.played.clear();
    const int64_t first = drop_sound();
    const int64_t second = drop_sound();
    let_it_play();
    const Heard h = listen(host.played, host.rate);
    EXPECT_NEAR(h.seconds, 2.0, 0.02);
    EXPECT_EQ(h.holes, 0);
    // The game waits for each about its length: less the lead the queue keeps.
    for (int64_t waited : {first, second}) {
        EXPECT_LE(waited, 1'000'000 + buffer_us());
        EXPECT_GE(waited, 1'000'000 - 3 * buffer_us());
    }
}

TEST_P(SoundDevice, aSoundWakesTheGameOnceForEachBufferTheDeviceTakes) {
    const int sleeps_before = host.sleeps();
    drop_sound();
    const int buffers = (host.rate + host.buffer - 1) / host.buffer;  // in the sound's second
    EXPECT_LE(host.sleeps() - sleeps_before, buffers + 2);
}

TEST_P(SoundDevice, aStalledDeviceNeitherHoldsTheGameNorGrowsItsQueue) {
    host.after(300'000, [this] { host.stall(); });
    host.after(5'300'000, [this] { host.resume(); });
    std::vector<int64_t> waits;
    for (int i = 0; i < 5; ++i) waits.push_back(drop_sound());
    // Without a card each takes its second; the one the stall began in may
    // wait for the device up to its length and a buffer and the lead.
    EXPECT_LE(waits[0], 1'000'000 + 3 * buffer_us());
    for (int i = 1; i < 5; ++i) EXPECT_NEAR(waits[i], 1'000'000, 1'000) << "sound " << i + 1;
    EXPECT_LE(host.most_queued, 2u * host.buffer) << "the queue stays within two buffers";

    let_it_play();  // the device is back and plays the buffer it kept
    host.played.clear();
    drop_sound();
    let_it_play();
    const Heard h = listen(host.played, host.rate);
    EXPECT_NEAR(h.seconds, 1.0, 0.01) << "the next sound plays whole";
    EXPECT_EQ(h.holes, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundDevice,
                         testing::Values(Device{48000, 2048}, Device{44100, 1024}, Device{48000, 4096}), device_name);

class SoundRendering : public Rig {
protected:
    std::vector<float> queued_for_drop() {
        host.queued.clear();
        game::soundfx(game::fx_drop);
        return host.queued;
    }
};

TEST_F(SoundRendering, aSampleResampledOnceSoundsAsOneResampledForEachPlay) {
    const std::vector<uint8_t> tone = tone_bytes(0.25);
    write_sample("tumblox2", tone);
    game::initsound();
    const std::vector<float> whole = pc::resample(tone, 0, pc::resampled_length(tone.size(), 48000), 48000);
    EXPECT_EQ(queued_for_drop(), whole) << "the first play, resampled as it goes";
    EXPECT_EQ(queued_for_drop(), whole) << "played again from what was kept";

    // A changed file, of the same size, is resampled anew.
    const std::vector<uint8_t> other = tone_bytes(0.25, 700);
    write_sample("tumblox2", other);
    game::initsound();
    EXPECT_EQ(queued_for_drop(), pc::resample(other, 0, whole.size(), 48000));

    // And so is a sample for a device of another rate.
    host.rate = 44100;
    pc::machine().snd.rate = 0;
    EXPECT_EQ(queued_for_drop(), pc::resample(other, 0, pc::resampled_length(other.size(), 44100), 44100));
}

TEST_F(SoundRendering, piecesOfASoundEqualTheSamePartOfTheWhole) {
    const std::vector<uint8_t> tone = tone_bytes(0.1);
    const size_t n = pc::resampled_length(tone.size(), 48000);
    const std::vector<float> whole = pc::resample(tone, 0, n, 48000);
    std::vector<float> pieces = pc::resample(tone, 0, 1000, 48000);
    const std::vector<float> rest = pc::resample(tone, 1000, n, 48000);
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(n, (tone.size() * 48000 + 11024) / 11025);
    EXPECT_LE(pc::resampled_ready(tone.size() / 2, 48000), n / 2) << "known before the rest arrives";
}

TEST_F(SoundRendering, aHostNobodyListensToGetsTheSoundsTimeOnly) {
    host.record = false;
    write_sample("tumblox2", tone_bytes());
    game::initsound();
    const int64_t t0 = host.time_us();
    EXPECT_TRUE(queued_for_drop().empty());
    EXPECT_NEAR(host.time_us() - t0, 1'000'000, 1'000);
    const int64_t t1 = host.time_us();
    game::soundfx(game::fx_level);  // the speaker's chirp in place of a missing sample
    EXPECT_NEAR(host.time_us() - t1, 1'080'200, 1'000);
}

// Input made while the program works reaches it when it next looks, with the
// time it was made: a tap during a long drawing is over by then.
class EventTimes : public Rig {
protected:
    void SetUp() override {
        Rig::SetUp();
        start_toolkit();
    }
    // The event codes of the polls that report something, until none has for 100 ms.
    std::vector<int> codes() {
        std::vector<int> out;
        for (int64_t quiet_since = host.time_us(); host.time_us() - quiet_since < 100'000;) {
            if (!toolkit::pressed()) continue;
            out.push_back(toolkit::in.key);
            quiet_since = host.time_us();
        }
        return out;
    }
};

TEST_F(EventTimes, aTapDuringALongDrawingIsOnlyARelease) {
    host.tap(100, 100, 0, 5'000);
    host.busy(200'000);
    EXPECT_EQ(codes(), std::vector<int>{-2});
}

TEST_F(EventTimes, aTapWhileTheProgramWaitsIsAPressThenARelease) {
    host.tap(100, 100, 0, 5'000);
    EXPECT_EQ(codes(), (std::vector<int>{0, -2}));
}

}  // namespace
