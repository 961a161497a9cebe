#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/poll.h"

namespace platform {

namespace {

// Sample bytes go out in pieces of about 20 ms, so playback keeps pace with
// the program without a call per byte.
constexpr size_t chunk_bytes = sample_rate / 50;
constexpr float speaker_level = 0.5f;

// One low-pass kernel serves both renderers: a Blackman-windowed sinc that
// passes up to 0.45 of the rate it works at and stops before half of it.
// Measured in samples of that rate; reaches half_taps samples each side.
constexpr int half_taps = 16;
constexpr int table_steps = 256;  // kernel values per sample
constexpr double cutoff = 0.45;

struct Kernel {
    std::vector<float> pulse;       // the impulse response, area 1
    std::vector<float> step_error;  // its running integral less the plain step
};

double windowed_sinc(double x) {
    double t = x / half_taps;
    if (std::abs(t) >= 1) return 0;
    double window = 0.42 + 0.5 * std::cos(std::numbers::pi * t) + 0.08 * std::cos(2 * std::numbers::pi * t);
    double a = 2 * cutoff * std::numbers::pi * x;
    double sinc = x == 0 ? 1 : std::sin(a) / a;
    return 2 * cutoff * sinc * window;
}

Kernel make_kernel() {
    constexpr int n = 2 * half_taps * table_steps + 1;
    Kernel k;
    std::vector<double> h(n);
    for (int i = 0; i < n; ++i) h[i] = windowed_sinc(static_cast<double>(i) / table_steps - half_taps);
    double area = std::accumulate(h.begin(), h.end(), 0.0) / table_steps;
    k.pulse.resize(n);
    k.step_error.resize(n);
    double integral = 0;
    for (int i = 0; i < n; ++i) {
        double x = static_cast<double>(i) / table_steps - half_taps;
        k.pulse[i] = static_cast<float>(h[i] / area);
        integral += (i == 0 ? 0 : (h[i - 1] + h[i]) / 2) / table_steps / area;
        k.step_error[i] = static_cast<float>(integral - (x >= 0 ? 1 : 0));
    }
    return k;
}

const Kernel& kernel() {
    static const Kernel k = make_kernel();
    return k;
}

// The table's value at x samples from the kernel's centre, 0 outside.
float lookup(const std::vector<float>& table, double x) {
    double at = (x + half_taps) * table_steps;
    if (at <= 0 || at >= static_cast<double>(table.size() - 1)) return 0;
    auto i = static_cast<size_t>(at);
    auto frac = static_cast<float>(at - static_cast<double>(i));
    return table[i] + (table[i + 1] - table[i]) * frac;
}

// A step of the speaker's level at sample position at: the plain step is
// already in out, this adds what turns it into a band-limited one.
void smooth_step(std::vector<float>& out, double at, float jump) {
    const Kernel& k = kernel();
    auto first = static_cast<long>(std::ceil(at - half_taps));
    auto last = static_cast<long>(std::floor(at + half_taps));
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(out.size()) - 1);
    for (long i = first; i <= last; ++i) out[i] += jump * lookup(k.step_error, static_cast<double>(i) - at);
}

SoundEvent event_of(SoundEvent::Kind kind) {
    SoundEvent e;
    e.kind = kind;
    return e;
}

// The device's rate, asked once: the host may open its device only now.
int device_rate() {
    Sound& s = machine().snd;
    if (s.rate <= 0) s.rate = machine().host->audio_rate();
    return s.rate;
}

// Hands one finished piece to the host and waits until all but that piece
// have played; without a card the piece's time passes in silence.
void play(std::span<const float> wave, int64_t piece_us) {
    Machine& m = machine();
    if (m.snd.card && !wave.empty()) {
        m.host->queue_audio(wave.data(), wave.size());
        int64_t pending = m.host->audio_pending_us();
        if (pending > piece_us) wait_until(m.host->now_us() + (pending - piece_us));
    } else if (piece_us > 0) {
        wait_until(m.host->now_us() + piece_us);
    }
}

void wait_for_audio() {
    Machine& m = machine();
    if (m.snd.card) wait_until(m.host->now_us() + m.host->audio_pending_us());
}

int64_t bytes_us(size_t bytes) { return static_cast<int64_t>(bytes) * 1'000'000 / sample_rate; }

// The collected card bytes out, the sound ended when last.
void play_chunk(bool last) {
    Sound& s = machine().snd;
    if (s.chunk.empty() && !last) return;
    if (s.card) {
        int rate = device_rate();
        std::vector<float> wave = resample(s.resampler, s.chunk, rate, last);
        play(wave, static_cast<int64_t>(wave.size()) * 1'000'000 / rate);
    } else {
        play({}, bytes_us(s.chunk.size()));
    }
    s.chunk.clear();
}

// The speaker's sound: rendered for the device, or just its time without one.
void play_speaker(std::span<const uint32_t> intervals_ns) {
    Sound& s = machine().snd;
    if (!s.card) {
        int64_t ns = std::accumulate(intervals_ns.begin(), intervals_ns.end(), int64_t{0});
        play({}, ns / 1000);
        return;
    }
    int rate = device_rate();
    std::vector<float> wave = render_speaker(intervals_ns, rate);
    play(wave, static_cast<int64_t>(wave.size()) * 1'000'000 / rate);
}

}  // namespace

std::vector<float> render_speaker(std::span<const uint32_t> intervals_ns, int rate) {
    const int64_t total_ns = std::accumulate(intervals_ns.begin(), intervals_ns.end(), int64_t{0});
    std::vector<float> out(static_cast<size_t>((total_ns * rate + 500'000'000) / 1'000'000'000), 0.0f);
    const double samples_per_ns = rate / 1e9;
    // The plain square wave first, every edge then band-limited in place.
    std::vector<std::pair<double, float>> edges;
    float level = 0;
    int64_t t_ns = 0;
    for (uint32_t interval : intervals_ns) {
        float next = level > 0 ? -speaker_level : speaker_level;
        edges.emplace_back(static_cast<double>(t_ns) * samples_per_ns, next - level);
        level = next;
        t_ns += interval;
    }
    if (level != 0) edges.emplace_back(static_cast<double>(t_ns) * samples_per_ns, -level);  // back to rest
    level = 0;
    size_t i = 0;
    for (size_t e = 0; e <= edges.size(); ++e) {
        double until = e < edges.size() ? edges[e].first : static_cast<double>(out.size());
        for (; i < out.size() && static_cast<double>(i) < until; ++i) out[i] = level;
        if (e < edges.size()) level += edges[e].second;
    }
    for (const auto& [at, jump] : edges) smooth_step(out, at, jump);
    return out;
}

std::vector<float> resample(Resampler& r, std::span<const uint8_t> bytes, int rate, bool last) {
    if (!r.started) {
        // Silence before the sound's first sample, as far as the filter reaches.
        r.input.assign(half_taps, 0.0f);
        r.next = half_taps;
        r.started = true;
    }
    for (uint8_t b : bytes) r.input.push_back((static_cast<float>(b) - 128.0f) / 128.0f);
    const auto real_end = static_cast<double>(r.input.size());
    if (last) r.input.insert(r.input.end(), half_taps + 1, 0.0f);  // and silence after it

    const Kernel& k = kernel();
    const double step = static_cast<double>(sample_rate) / rate;
    std::vector<float> out;
    const double reach = last ? real_end : static_cast<double>(r.input.size()) - half_taps - 1;
    while (r.next < reach) {
        auto centre = static_cast<long>(r.next);
        double sum = 0;
        for (long j = centre - half_taps + 1; j <= centre + half_taps; ++j)
            sum += r.input[j] * lookup(k.pulse, r.next - static_cast<double>(j));
        out.push_back(static_cast<float>(std::clamp(sum, -1.0, 1.0)));  // a full-scale sample rings past its peak
        r.next += step;
    }
    if (last) {
        r = Resampler{};
        return out;
    }
    // Keep only what the next outputs still reach.
    auto drop = std::max(0L, static_cast<long>(r.next) - half_taps);
    r.input.erase(r.input.begin(), r.input.begin() + drop);
    r.next -= static_cast<double>(drop);
    return out;
}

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
    if (s.chunk.size() >= chunk_bytes) play_chunk(false);
}

void sound_flush() {
    Sound& s = machine().snd;
    if (s.sample_run_open) play_chunk(true);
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
    play_speaker(intervals_ns);
    wait_for_audio();
}

void tone_on(int hz) {
    Sound& s = machine().snd;
    sound_flush();
    s.tone_hz = hz > 0 ? hz : 0;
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
    // The tone as the speaker's flips: whole half periods, then the rest of ms.
    const auto half_ns = static_cast<uint32_t>(500'000'000 / s.tone_hz);
    int64_t left_ns = int64_t{ms} * 1'000'000;
    std::vector<uint32_t> intervals(static_cast<size_t>(left_ns / half_ns), half_ns);
    if (int64_t rest = left_ns % half_ns; rest > 0) intervals.push_back(static_cast<uint32_t>(rest));
    const int rate = device_rate();
    std::vector<float> wave = render_speaker(intervals, rate);
    machine().host->queue_audio(wave.data(), wave.size());
}

}  // namespace platform
