// The sound card and the PC speaker. Everything plays synchronously for the
// caller: a call returns when its sound is out (input keeps being collected).
#pragma once

#include <cstdint>
#include <span>

namespace platform {

constexpr int sample_rate = 11025;

// A card answers when the host opened an audio device.
bool sound_card_present();

// Direct DAC output: one unsigned 8-bit sample; the next one follows
// 1/11025 s later. sound_flush() waits until the last one has played.
void dsp_write(uint8_t sample);
void sound_flush();

// The speaker moved by hand: its data bit flips, then stays for each
// interval in turn (nanoseconds), then flips again.
void speaker_flips(std::span<const uint32_t> intervals_ns);

// The console's tone generator: a square wave of hz until tone_off.
// It sounds while the program waits (delay_ms).
void tone_on(int hz);
void tone_off();

// Renders ms of the running tone (called by delay_ms).
void speaker_tone_for(unsigned ms);

}  // namespace platform
