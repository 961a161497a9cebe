// SPDX-License-Identifier: GPL-2.0-or-later
// The sounds of the six game events: samples through the card, the speaker
// effects in their place, the switches, and the keyboard rate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/sound.h"
#include "pc/machine.h"
#include "tests/support/rig.h"

namespace {

using namespace game;
using pc::SoundEvent;
using test::Rig;

// What one event sounded like, in short: "s:<bytes>" for a sample,
// "f:<flips>" for speaker flips, "t" for the toolkit's beep, "" for silence.
std::string heard(const std::vector<SoundEvent>& log) {
    // An event may log several entries, joined by spaces: three tones give "t t t". Samples appear
    // by their length only, so a test that cares about the bytes compares them itself.
    std::string h;
    for (const SoundEvent& e : log) {
        if (!h.empty()) h += ' ';
        switch (e.kind) {
        case SoundEvent::samples: h += "s:" + std::to_string(e.bytes.size()); break;
        case SoundEvent::speaker_flips: h += "f:" + std::to_string(e.flips_ns.size()); break;
        case SoundEvent::tone: h += "t"; break;
        }
    }
    return h;
}

// The sample file of event n: n + 10 bytes of value n.
std::vector<uint8_t> sample_bytes(int n) { return std::vector<uint8_t>(n + 10, static_cast<uint8_t>(n)); }

// Runs the sound code on the rig without the whole program. A test first sets up the card and the
// sample files and then calls initsound itself, because that is when both are looked at.
class GameSound : public Rig {
protected:
    void SetUp() override { Rig::SetUp(); }
    static void write_samples() {
        // The files are 11 to 16 bytes long, so the length alone tells which event's sample was
        // played.
        for (int n = 1; n <= 6; ++n) write_file("tumblox" + std::to_string(n), sample_bytes(n));
    }
    static void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Opening the file empties it, so an empty vector leaves a file of no bytes. The stream is
        // closed at the end of the statement, and initsound finds the file complete.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The sound of each event 1 to 6, heard one after another.
    static std::vector<std::string> all_events() {
        // The log is cleared before each event, so entry n - 1 holds event n alone. Afterwards the
        // log still holds event 6.
        std::vector<std::string> out;
        for (uint8_t n = 1; n <= 6; ++n) {
            auto& log = pc::machine().snd.log;
            log.clear();
            soundfx(n);
            out.push_back(heard(log));
        }
        return out;
    }
    // What events 1, 2, 3 and 6 sound like without a sample. Events 4 and 5 have no speaker effect
    // and stay silent.
    static const std::string beep, drop, level, prisoned;
};

// The toolkit's beep is three tones of 70 ms; the others are flip counts.
const std::string GameSound::beep = "t t t";
// Two flips make one full wave: 100 waves give 200 flips.
const std::string GameSound::drop = "f:200";       // Tone(1000, 100)
const std::string GameSound::level = "f:4800";     // Chirp(1500, 300, 2): 1200 steps of 4 flips
const std::string GameSound::prisoned = "f:1600";  // Chirp(200, 1000, 1): 800 steps of 2 flips

TEST_F(GameSound, withCardAndAllSamples) {
    write_samples();
    initsound();
    EXPECT_TRUE(sounds.sb);
    EXPECT_EQ(sounds.SBPort, 0x220);
    // The write port is the base port plus 0xC.
    EXPECT_EQ(sounds.SBW, 0x22C);
    EXPECT_TRUE(sounds.dsp_speaker);
    EXPECT_EQ(all_events(), (std::vector<std::string>{"s:11", "s:12", "s:13", "s:14", "s:15", "s:16"}));
    pc::machine().snd.log.clear();
    soundfx(3);
    EXPECT_EQ(pc::machine().snd.log.at(0).bytes, sample_bytes(3)) << "the bytes unchanged, first first";
    // index stops at the number of bytes played: 3 + 10 for event 3.
    EXPECT_EQ(sounds.index, 13);
}

TEST_F(GameSound, eachEventOnItsOwnWhenSamplesAreMissingOrUnusable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> tumblox1;  // empty vector: an empty file
        bool remove;
    };
    for (const Case& k : {Case{"tumblox1 missing", {}, true}, Case{"tumblox1 empty", {}, false},
                          Case{"tumblox1 over 65,535 bytes", std::vector<uint8_t>(65536, 1), false}}) {
        // Every round starts from a fresh Sound and six good files, so nothing loaded in the round
        // before can hide a failure.
        sounds = Sound{};
        write_samples();
        if (k.remove) std::filesystem::remove("tumblox1");
        else write_file("tumblox1", k.tumblox1);
        initsound();
        EXPECT_EQ(sounds.sample[1].fsize, 0) << k.what;
        EXPECT_EQ(all_events(), (std::vector<std::string>{beep, "s:12", "s:13", "s:14", "s:15", "s:16"})) << k.what;
    }
}

TEST_F(GameSound, largestSampleIsKept) {
    // One byte less than the size refused in the test above, so the two tests fix the limit from
    // both sides.
    write_file("tumblox2", std::vector<uint8_t>(65535, 200));
    initsound();
    EXPECT_EQ(sounds.sample[2].fsize, 65535);
    pc::machine().snd.log.clear();
    soundfx(2);
    EXPECT_EQ(heard(pc::machine().snd.log), "s:65535");
    EXPECT_EQ(sounds.index, 65535);
}

// Having a card is not enough to silence the speaker: each event without a sample falls back to
// its own effect.
TEST_F(GameSound, cardWithoutSamplesSoundsLikeTheSpeaker) {
    initsound();
    EXPECT_TRUE(sounds.sb);
    EXPECT_EQ(all_events(), (std::vector<std::string>{beep, drop, level, "", "", prisoned}));
    exitsound();
    EXPECT_FALSE(sounds.dsp_speaker) << "the card's output is switched off at the end";
}

TEST_F(GameSound, withoutCard) {
    // This must come before initsound, which looks for the card. The samples are on the disk, so a
    // size of 0 shows that they were left unread.
    host.audio = false;
    write_samples();
    initsound();
    EXPECT_FALSE(sounds.sb);
    EXPECT_EQ(sounds.SBPort, 0);
    EXPECT_EQ(sounds.sample[2].fsize, 0) << "no card: nothing loaded";
    EXPECT_EQ(all_events(), (std::vector<std::string>{beep, drop, level, "", "", prisoned}));
}

TEST_F(GameSound, speakerEffectsFlipAtTheirStepTimes) {
    host.audio = false;
    initsound();
    // Returns the times of the first log entry as a copy, since the next call clears the log. An
    // event that logged nothing makes at(0) throw.
    auto flips_of = [](uint8_t n) {
        auto& log = pc::machine().snd.log;
        log.clear();
        soundfx(n);
        return log.at(0).flips_ns;
    };
    std::vector<uint32_t> drop_flips = flips_of(2);
    EXPECT_EQ(drop_flips, std::vector<uint32_t>(200, 1000 * delay_step_ns));

    // The waits shrink from 1500 to 301 steps, so the pitch rises. Each value lasts four flips:
    // indexes 0 to 3 wait 1500 steps and index 4 waits 1499.
    std::vector<uint32_t> rising = flips_of(3);
    EXPECT_EQ(rising.front(), 1500 * delay_step_ns);
    EXPECT_EQ(rising[3], 1500 * delay_step_ns);
    EXPECT_EQ(rising[4], 1499 * delay_step_ns);
    EXPECT_EQ(rising.back(), 301 * delay_step_ns) << "the end value itself is not played";
    // The sum is 4 * (1500 + 1499 + ... + 301) = 4,322,400 steps, which comes to 1.08 s at about
    // 250 ns a step.
    double seconds = std::accumulate(rising.begin(), rising.end(), 0.0) / 1e9;
    EXPECT_NEAR(seconds, 1.08, 0.01);
    EXPECT_LT(seconds, 1.2) << "no effect holds the game longer";

    // Here the waits grow from 200 to 999 steps, so the pitch falls; 800 values of two flips make
    // the 1600 flips.
    std::vector<uint32_t> falling = flips_of(6);
    EXPECT_EQ(falling.front(), 200 * delay_step_ns);
    EXPECT_EQ(falling.back(), 999 * delay_step_ns);
    EXPECT_EQ(falling.size() % 2, 0u) << "an even number of flips leaves the speaker as it was";
}

TEST_F(GameSound, switchesSilenceEvents) {
    write_samples();
    initsound();
    sounds.sample[1].enable = false;
    EXPECT_EQ(all_events(), (std::vector<std::string>{"", "s:12", "s:13", "s:14", "s:15", "s:16"}));
    std::filesystem::remove("tumblox1");
    // Removing the file does not unload its sample, so the size is cleared by hand. Event 1 would
    // now beep on the speaker if its switch were on.
    sounds.sample[1].fsize = 0;
    EXPECT_EQ(all_events()[0], "") << "unticked: silent on the speaker too";
    // soundc silences all six events, although the switches of events 2 to 6 are still on.
    st.soundc = false;
    EXPECT_EQ(all_events(), std::vector<std::string>(6, ""));
}

TEST_F(GameSound, initsoundTicksEveryEvent) {
    for (auto& s : sounds.sample) s.enable = false;
    // No sample files are written here: the switches come on whether or not there is anything to
    // load.
    initsound();
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(sounds.sample[n].enable) << n;
}

// Both the size and the buffer are checked, since soundfx could still take a sample for loaded if
// only its buffer were gone.
TEST_F(GameSound, exitsoundFreesTheSamples) {
    write_samples();
    initsound();
    exitsound();
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(sounds.sample[n].fsize, 0) << n;
        EXPECT_TRUE(sounds.sample[n].buf.empty()) << n;
    }
    EXPECT_FALSE(sounds.dsp_speaker);
}

TEST_F(GameSound, keyRateCodes) {
    setkeyrate(0, 3);
    EXPECT_EQ(pc::machine().kbd.delay_code, 0);
    EXPECT_EQ(pc::machine().kbd.rate_code, 3);
    // The second call shows that both codes are replaced, not merely set once.
    setkeyrate(2, 15);
    EXPECT_EQ(pc::machine().kbd.delay_code, 2);
    EXPECT_EQ(pc::machine().kbd.rate_code, 15);
}

}  // namespace
