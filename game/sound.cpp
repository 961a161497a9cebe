// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/sound.h"

#include <algorithm>
#include <optional>
#include <string>

#include "game/game.h"
#include "pc/files.h"
#include "pc/keyboard.h"
#include "pc/sound.h"
#include "toolkit/screen/input.h"

namespace game {

namespace {

// Plays numbered game events either as sample bytes written to the sound card or as timed flips of
// the PC speaker. initsound comes first: it looks for the card and loads one sample file per event
// into the shared sounds record. soundfx then chooses anew at each call, using the speaker
// whenever the card or that event's sample is absent. exitsound drops the samples again.
constexpr uint16_t card_base = 0x220;  // where the card answers
constexpr size_t max_sample = 65535;   // a sample's size is a 16-bit count
constexpr uint8_t events = 6;

// Two flips make one cycle. Tone(1000, 100) gives 200 intervals of 1000 * 250 ns = 250 us, which
// is 50 ms at 2 kHz.
void add_flips(std::vector<uint32_t>& flips, uint16_t delay, uint16_t cycles) {
    flips.insert(flips.end(), size_t{2} * cycles, uint32_t{delay} * delay_step_ns);
}

bool has_sample(const sampletyp& s) { return s.fsize > 0 && s.buf.size() >= s.fsize; }

// Needs fsize of at least 1, which has_sample ensures, since the end is tested after the write.
// Leaving before the increment keeps the 16-bit index from wrapping on a sample of 65,535 bytes.
void play_sample(const sampletyp& s) {
    for (sounds.index = 1;; ++sounds.index) {
        Write_dsp(s.buf[sounds.index - 1]);
        if (sounds.index == s.fsize) break;
    }
    pc::sound_flush();  // back to the game only when the sound is out
}

void speaker_effect(uint8_t n) {
    switch (n) {
    case fx_row: toolkit::beep(); break;
    case fx_drop: Tone(1000, 100); break;
    case fx_level: Chirp(1500, 300, 2); break;
    case fx_prisoned: Chirp(200, 1000, 1); break;
    default: break;  // the game-over events have no speaker sound
    }
}

}  // namespace

void initsound() {
    // The flags are set before the early returns, so the speaker effects work without a card.
    for (uint8_t n = 1; n <= events; ++n) sounds.sample[n].enable = true;
    sounds.sb = false;
    DetectSoundBlaster();
    if (sounds.SBPort == 0) return;
    if (!SetupSoundBlaster()) return;
    sounds.SBW = sounds.SBPort + SBWrite;
    sounds.sb = true;
    spk_on();
    for (uint8_t n = 1; n <= events; ++n) {
        sampletyp& s = sounds.sample[n];
        // A file that cannot be loaded leaves fsize at 0, and only that event falls back to the
        // speaker.
        s.fsize = loadFile(s.buf, "tumblox" + std::to_string(n));
    }
}

void exitsound() {
    if (!sounds.sb) return;
    spk_off();
    for (uint8_t n = 1; n <= events; ++n) {
        sampletyp& s = sounds.sample[n];
        unload(s.buf, s.fsize);
        s.fsize = 0;  // nothing left to play from
    }
}

void soundfx(uint8_t n) {
    if (n < 1 || n > events) return;
    const sampletyp& s = sounds.sample[n];
    if (!st.soundc || !s.enable) return;
    if (sounds.sb && has_sample(s)) {
        play_sample(s);
        return;
    }
    speaker_effect(n);
}

void DetectSoundBlaster() { sounds.SBPort = pc::sound_card_present() ? card_base : 0; }

bool SetupSoundBlaster() { return sounds.SBPort != 0 && pc::sound_card_present(); }

void spk_on() { sounds.dsp_speaker = true; }

void spk_off() { sounds.dsp_speaker = false; }

void Write_dsp(uint8_t b) { pc::dsp_write(b); }

uint16_t loadFile(std::vector<uint8_t>& buf, const std::string& name) {
    buf.clear();
    // Only a regular file read whole, within a sample's size, may be played.
    std::optional<std::string> bytes = pc::read_small_file(name, max_sample);
    if (!bytes || bytes->empty()) return 0;
    buf.assign(bytes->begin(), bytes->end());
    // The cast loses nothing, because the read was limited to max_sample.
    return static_cast<uint16_t>(buf.size());
}

void unload(std::vector<uint8_t>& buf, uint16_t size) {
    if (size == 0) return;
    buf.clear();
    buf.shrink_to_fit();
}

void Tone(uint16_t delay, uint16_t cycles) {
    std::vector<uint32_t> flips;
    add_flips(flips, delay, cycles);
    pc::speaker_flips(flips);
}

void Chirp(uint16_t from, uint16_t to, uint16_t cycles) {
    std::vector<uint32_t> flips;
    int step = from > to ? -1 : 1;
    // The end value is left out, and equal ends give no sound. Chirp(200, 1000, 1) runs through
    // delays 200 to 999, about 240 ms with falling pitch.
    for (int d = from; d != to; d += step) add_flips(flips, static_cast<uint16_t>(d), cycles);
    pc::speaker_flips(flips);
}

void setkeyrate(uint8_t delay, uint8_t rate) {
    pc::set_typematic(std::min<uint8_t>(delay, 3), std::min<uint8_t>(rate, 31));
}

}  // namespace game
