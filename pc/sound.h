// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card and the PC speaker. Everything plays synchronously for the
// caller: a call returns when its sound is out (input keeps being collected).
// The device takes whole buffers at moments of its own, so the queue is kept
// a buffer and a half ahead of it while a sound lasts; a device that stops
// taking holds a sound up to its length and a buffer, then sounds pass in
// silence, in their own time, until it takes again.
// The machine renders every sound at the audio device's own rate and hands
// the host finished samples: the card's bytes resampled, the speaker's square
// waves with band-limited edges, so no tone folds back below the device's
// limit and a chirp sweeps the way its delays say.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pc {

// The rate of the card's direct output and of the sample files.
constexpr int sample_rate = 11025;

// A card answers when the host can play sound.
bool sound_card_present();

// Direct DAC output: one unsigned 8-bit sample; the next one follows
// 1/11025 s later. sound_flush() ends the sound: it returns once what is
// left of it is within the lead the queue keeps ahead of the device (one
// and a half of its buffers), so a sound that follows at once follows
// without a gap.
void dsp_write(uint8_t sample);
void sound_flush();

// The speaker moved by hand: its data bit flips, then stays for each
// interval in turn (nanoseconds), then flips again.
void speaker_flips(std::span<const uint32_t> intervals_ns);

// The console's tone generator: a square wave of hz until tone_off.
// It sounds while the program waits (delay_ms).
void tone_on(int hz);
void tone_off();

// Plays ms of the running tone as a sound of its own; delay_ms calls it in
// place of its wait.
void speaker_tone_for(unsigned ms);

// The renderers, at rate samples a second, output from -1 to 1.
// The speaker: at rest before and after, +-0.5 between its flips; as many
// samples as the intervals last.
std::vector<float> render_speaker(std::span<const uint32_t> intervals_ns, int rate);

// 11,025 Hz card bytes to rate: the output samples from up to to of the
// sound whose bytes are given, silence before and after it. Output k falls
// at k x 11,025 / rate input samples, so any piece equals the same part of
// the whole.
std::vector<float> resample(std::span<const uint8_t> bytes, size_t from, size_t to, int rate);
// How many output samples a sound of n bytes gives in all: n x rate / 11,025,
// rounded up.
size_t resampled_length(size_t n, int rate);
// How many of them are known while more bytes may follow the first n.
size_t resampled_ready(size_t n, int rate);

}  // namespace pc
