// The sound card and the PC speaker. Everything plays synchronously for the
// caller: a call returns when its sound is out (input keeps being collected).
// The machine renders every sound at the audio device's own rate and hands
// the host finished samples: the card's bytes resampled, the speaker's square
// waves with band-limited edges, so no tone folds back below the device's
// limit and a chirp sweeps the way its delays say.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine.h"

namespace platform {

// The rate of the card's direct output and of the sample files.
constexpr int sample_rate = 11025;

// A card answers when the host can play sound.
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

// The renderers, at rate samples a second, output from -1 to 1.
// The speaker: at rest before and after, +-0.5 between its flips; as many
// samples as the intervals last.
std::vector<float> render_speaker(std::span<const uint32_t> intervals_ns, int rate);

// 11,025 Hz card bytes to rate, fed in pieces: each call hands back what its
// input completes; the last piece of a sound (last) also ends the sound, so a
// sound of n bytes gives n x rate / 11,025 samples in all.
std::vector<float> resample(Resampler& r, std::span<const uint8_t> bytes, int rate, bool last);

}  // namespace platform
