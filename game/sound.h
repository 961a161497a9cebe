// SPDX-License-Identifier: GPL-2.0-or-later
// The sound of the six game events: digitised samples through the sound card
// when there is one and the event's sample file loaded, else simple effects
// on the PC speaker. Also the keyboard repeat rate.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

// The events, as soundfx numbers them.
enum SoundEventNo : uint8_t {
    fx_row = 1,       // a row removed
    fx_drop = 2,      // a hard drop
    fx_level = 3,     // a new level
    fx_lucky = 4,     // game over with a place in the list
    fx_angry = 5,     // game over without one
    fx_prisoned = 6,  // a landing over an empty cell
};

struct sampletyp {
    std::vector<uint8_t> buf;  // the sample bytes
    uint16_t fsize = 0;        // bytes in buf; 0 no sample
    bool enable = true;        // the event's option flag
};

// Offsets and commands of the card's DSP.
constexpr uint16_t SBReset = 6, SBRead = 0x0A, SBWrite = 0x0C, SBStatus = 0x0E;
constexpr uint8_t speakeron = 0xD1, speakeroff = 0xD3;

struct Sound {
    std::array<sampletyp, 7> sample{};  // entries 1 to 6, one per event
    bool sb = false;                    // a card was found and set up
    uint16_t SBPort = 0;                // the card's base port, 0 none
    uint16_t SBW = 0;                   // its write port
    uint16_t index = 0;                 // position in the sample being played
    bool dsp_speaker = false;           // the card's output is switched on
};

extern Sound& sounds;

// Time of one delay step of Tone and Chirp: 0.25 us, so that the longest
// effect, Chirp(1500, 300, 2), holds the game about 1.08 s.
constexpr uint32_t delay_step_ns = 250;

void initsound();
void exitsound();
void soundfx(uint8_t n);

void DetectSoundBlaster();
bool SetupSoundBlaster();
void spk_on();
void spk_off();
void Write_dsp(uint8_t b);

// Loads a whole file as a sample; 0 (nothing kept) when it cannot be read
// whole or holds more than 65,535 bytes.
uint16_t loadFile(std::vector<uint8_t>& buf, const std::string& name);
void unload(std::vector<uint8_t>& buf, uint16_t size);

void Tone(uint16_t delay, uint16_t cycles);
void Chirp(uint16_t from, uint16_t to, uint16_t cycles);
// delay 0 to 3 for 250 to 1000 ms, rate 0 to 31 for 30 down to 2 per second.
void setkeyrate(uint8_t delay, uint8_t rate);

}  // namespace game
