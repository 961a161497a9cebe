#include "platform/sound.h"

#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Sample bytes go to the host in pieces of about 20 ms, so playback keeps
// pace with the program without a call per byte.
constexpr size_t chunk_bytes = sample_rate / 50;
constexpr uint8_t speaker_high = 0xC0, speaker_low = 0x40;

SoundEvent event_of(SoundEvent::Kind kind) {
    SoundEvent e;
    e.kind = kind;
    return e;
}


// Hands samples to the host and waits until all but the newest piece have played.
void play(const std::vector<uint8_t>& samples) {
    Machine& m = machine();
    if (samples.empty()) return;
    int64_t piece_us = static_cast<int64_t>(samples.size()) * 1'000'000 / sample_rate;
    if (m.snd.card) {
        m.host->queue_audio(samples.data(), samples.size());
        int64_t pending = m.host->audio_pending_us();
        if (pending > piece_us) wait_until(m.host->now_us() + (pending - piece_us));
    } else {
        wait_until(m.host->now_us() + piece_us);
    }
}

void wait_for_audio() {
    Machine& m = machine();
    if (m.snd.card) wait_until(m.host->now_us() + m.host->audio_pending_us());
}

}  // namespace

bool sound_card_present() {
    Machine& m = machine();
    if (!m.snd.card) m.snd.card = m.host->open_audio();
    return m.snd.card;
}

void dsp_write(uint8_t sample) {
    Sound& s = machine().snd;
    if (s.keep_log) {
        if (!s.sample_run_open) s.log.push_back(event_of(SoundEvent::samples));
        s.log.back().bytes.push_back(sample);
    }
    s.sample_run_open = true;
    s.chunk.push_back(sample);
    if (s.chunk.size() >= chunk_bytes) {
        play(s.chunk);
        s.chunk.clear();
    }
}

void sound_flush() {
    Sound& s = machine().snd;
    play(s.chunk);
    s.chunk.clear();
    wait_for_audio();
    s.sample_run_open = false;  // the next sample starts a sound of its own
}

void speaker_flips(std::span<const uint32_t> intervals_ns) {
    Sound& s = machine().snd;
    sound_flush();
    if (s.keep_log) {
        SoundEvent e = event_of(SoundEvent::speaker_flips);
        e.flips_ns.assign(intervals_ns.begin(), intervals_ns.end());
        s.log.push_back(std::move(e));
    }
    std::vector<uint8_t> wave;
    bool high = true;
    double carry_ns = 0;
    constexpr double ns_per_sample = 1e9 / sample_rate;
    for (uint32_t interval : intervals_ns) {
        carry_ns += interval;
        while (carry_ns >= ns_per_sample) {
            wave.push_back(high ? speaker_high : speaker_low);
            carry_ns -= ns_per_sample;
        }
        high = !high;
    }
    play(wave);
    wait_for_audio();
}

void tone_on(int hz) {
    Sound& s = machine().snd;
    sound_flush();
    s.tone_hz = hz > 0 ? hz : 0;
    s.speaker_phase = 0;
}

void tone_off() { machine().snd.tone_hz = 0; }

void speaker_tone_for(unsigned ms) {
    Sound& s = machine().snd;
    if (s.tone_hz <= 0) return;
    if (s.keep_log) {
        SoundEvent e = event_of(SoundEvent::tone);
        e.hz = s.tone_hz;
        e.ms = static_cast<int>(ms);
        s.log.push_back(std::move(e));
    }
    if (!s.card) return;  // the delay itself keeps the time
    size_t n = static_cast<size_t>(ms) * sample_rate / 1000;
    std::vector<uint8_t> wave(n);
    double step = 2.0 * s.tone_hz / sample_rate;  // half periods per sample
    for (auto& v : wave) {
        v = static_cast<int>(s.speaker_phase) % 2 == 0 ? speaker_high : speaker_low;
        s.speaker_phase += step;
    }
    machine().host->queue_audio(wave.data(), wave.size());
}

}  // namespace platform
