// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/poll.h"

namespace pc {

namespace {

// Sample bytes go out in pieces of about 20 ms, so playback keeps pace with
// the program without a call per byte.
constexpr size_t chunk_bytes = sample_rate / 50;
// Sampled sounds kept resampled: the game has six.
constexpr size_t rendered_kept = 8;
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

// The device's rate and buffer, asked once: the host may open its device
// only now. Resampled sounds of another rate are of no more use.
int device_rate() {
    Machine& m = machine();
    Sound& s = m.snd;
    if (s.rate <= 0) {
        s.rate = at_once::audio_rate();
        s.buffer = std::max(1, at_once::audio_buffer());
        std::erase_if(s.rendered, [&](const RenderedSound& r) { return r.rate != s.rate; });
    }
    return s.rate;
}

// Somebody hears or records what is rendered.
bool audible() {
    Machine& m = machine();
    return m.snd.card && at_once::audio_heard();
}

int64_t samples_us(size_t n) { return static_cast<int64_t>(n) * 1'000'000 / device_rate(); }
// Rounded up: the host's microseconds are the samples' time rounded down.
size_t us_samples(int64_t us) {
    return static_cast<size_t>((std::max<int64_t>(us, 0) * device_rate() + 999'999) / 1'000'000);
}

// The queue is kept this far ahead of the device while a sound lasts: the
// device takes a whole buffer at once, at moments of its own, and plays
// silence for what it does not find. Pieces go on top of it up to half a
// buffer more, so it never holds more than two buffers.
size_t ahead_samples() { return static_cast<size_t>(machine().snd.buffer) * 3 / 2; }
size_t piece_samples() { return static_cast<size_t>(machine().snd.buffer) / 2; }

// A device that took nothing for the sound's whole length and a buffer more
// has stopped: all but one buffer of the queue goes, the rest of the sound
// passes in silence, and so does every sound until the device takes again.
void give_up_on_device() {
    Machine& m = machine();
    Sound& s = m.snd;
    at_once::drop_audio(static_cast<size_t>(s.buffer));
    s.stalled_pending_us = at_once::audio_pending_us();
    s.silent = true;
    s.staged.clear();
    s.staged_from = 0;
}

// Waits until the queue is below the lead it keeps, so that another piece
// may go on it; at most until the sound's own length and a buffer have
// passed. False when the device stopped taking.
bool wait_for_room() {
    Machine& m = machine();
    Sound& s = m.snd;
    const int64_t ahead_us = samples_us(ahead_samples());
    for (;;) {
        s.device_took = false;
        const int64_t pending = at_once::audio_pending_us();
        if (pending < ahead_us) return true;
        const int64_t now = at_once::now_us();
        const int64_t deadline = s.start_us + s.lead_us + s.own_us + samples_us(static_cast<size_t>(s.buffer));
        if (now >= deadline) {
            give_up_on_device();
            return false;
        }
        // The device takes whole buffers, so the queue falls in steps. A host
        // that wakes the program at each take is looked at then, and a buffer
        // after the queue would have fallen below the lead should a wake be
        // lost; any other is looked at when it would have, or a little later.
        const int64_t to_lead = pending - ahead_us;
        if (at_once::audio_wakes())
            wait_until(std::min(deadline, now + to_lead + samples_us(static_cast<size_t>(s.buffer))), s.device_took);
        else wait_until(std::min(deadline, now + std::max<int64_t>(to_lead + 1, 1000)));
    }
}

// Hands staged samples to the host, keeping the queue between the lead and
// half a buffer above it. Until the sound ends, nothing goes while the queue
// and the staged samples together fall short of the lead: a device that took
// its buffer between two small pieces would find half of it missing.
void feed(bool ending) {
    Machine& m = machine();
    Sound& s = m.snd;
    while (!s.silent && s.staged_from < s.staged.size()) {
        const size_t left = s.staged.size() - s.staged_from;
        size_t pending = us_samples(at_once::audio_pending_us());
        if (pending >= ahead_samples()) {
            if (!wait_for_room()) break;
            pending = us_samples(at_once::audio_pending_us());
        }
        if (!ending && pending + left < ahead_samples()) return;
        const size_t n = std::min(left, ahead_samples() + piece_samples() - std::min(pending, ahead_samples()));
        at_once::queue_audio(s.staged.data() + s.staged_from, n);
        s.staged_from += n;
    }
    s.staged.clear();
    s.staged_from = 0;
}

void begin_sound() {
    Machine& m = machine();
    Sound& s = m.snd;
    if (s.open) return;
    s.open = true;
    // Asked first: a resting device opens now, and its opening is not the
    // sound's time.
    s.silent = !audible();
    s.start_us = at_once::now_us();
    s.own_us = 0;
    if (s.silent || s.clocked) return;
    device_rate();
    s.lead_us = at_once::audio_pending_us();
    // Still stopped: what it held then it holds now. An empty queue shows
    // nothing either way (a resting device, say), so the device is tried.
    if (s.stalled_pending_us > 0 && s.lead_us == s.stalled_pending_us) s.silent = true;
    else s.stalled_pending_us = -1;
}

// One piece of the sound being played, own_us long: on the device, or, when
// the sound is silent, in its time only.
void play(std::span<const float> wave, int64_t own_us) {
    Sound& s = machine().snd;
    begin_sound();
    s.own_us += own_us;
    if (s.clocked) {
        if (!s.silent && !wave.empty()) at_once::queue_audio(wave.data(), wave.size());
        wait_until(s.start_us + s.own_us);
        return;
    }
    if (!s.silent) {
        s.staged.insert(s.staged.end(), wave.begin(), wave.end());
        feed(false);
    }
    if (s.silent) wait_until(s.start_us + s.own_us);
}

// The sound is over for the program once what is left of it is within the
// lead: the next sound then queues behind it before the device runs short.
void end_sound() {
    Sound& s = machine().snd;
    if (!s.open) return;
    if (s.clocked) {
        wait_until(s.start_us + s.own_us);
        s.open = false;
        return;
    }
    feed(true);
    if (!s.silent) wait_for_room();
    if (s.silent) wait_until(s.start_us + s.own_us);
    s.open = false;
}

int64_t bytes_us(size_t bytes) { return static_cast<int64_t>(bytes) * 1'000'000 / sample_rate; }

// The kept resampled sound whose bytes begin as the run's n bytes do (and,
// for the last piece, end there too), or none.
const RenderedSound* kept_sound(bool last) {
    Sound& s = machine().snd;
    const size_t n = s.run.size();
    auto begins_like = [&](const RenderedSound& r, size_t from) {
        return r.rate == s.rate && r.bytes.size() >= n &&
               std::equal(s.run.begin() + static_cast<long>(from), s.run.end(),
                          r.bytes.begin() + static_cast<long>(from));
    };
    if (s.match >= 0 && !begins_like(s.rendered[s.match], s.matched)) s.match = -2;
    if (s.match == -1) {
        auto it = std::find_if(s.rendered.begin(), s.rendered.end(),
                               [&](const RenderedSound& r) { return begins_like(r, 0); });
        s.match = it == s.rendered.end() ? -2 : static_cast<int>(it - s.rendered.begin());
    }
    if (s.match < 0) return nullptr;
    s.matched = n;
    const RenderedSound& r = s.rendered[s.match];
    return last && r.bytes.size() != n ? nullptr : &r;
}

// Keeps the sound just played, unless it was kept already or was not
// rendered whole (nobody listened to part of it).
void keep_sound(bool was_kept) {
    Sound& s = machine().snd;
    if (was_kept || s.run_wave.size() != resampled_length(s.run.size(), s.rate)) return;
    if (s.rendered.size() >= rendered_kept) s.rendered.erase(s.rendered.begin());
    s.rendered.push_back({std::move(s.run), s.rate, std::move(s.run_wave)});
}

void start_run() {
    Sound& s = machine().snd;
    s.run.clear();
    s.run_wave.clear();
    s.run_played = s.emitted = s.matched = 0;
    s.match = -1;
}

// The collected card bytes out, the sound ended when last. Each sampled sound
// is resampled once for the device; played again, it comes from what was kept.
void play_chunk(bool last) {
    Sound& s = machine().snd;
    const size_t n = s.run.size();
    if (n == s.run_played && !last) return;
    const int64_t own_us = bytes_us(n) - bytes_us(s.run_played);
    s.run_played = n;
    if (!audible()) {
        play({}, own_us);
        return;
    }
    const int rate = device_rate();
    const size_t ready = last ? resampled_length(n, rate) : resampled_ready(n, rate);
    const RenderedSound* kept = kept_sound(last);
    std::vector<float> piece = kept ? std::vector<float>(kept->wave.begin() + static_cast<long>(s.emitted),
                                                         kept->wave.begin() + static_cast<long>(ready))
                                    : resample(s.run, s.emitted, ready, rate);
    s.emitted = ready;
    s.run_wave.insert(s.run_wave.end(), piece.begin(), piece.end());
    if (last) keep_sound(kept != nullptr);
    play(piece, own_us);
}

// The speaker's sound: rendered for the device, or just its time without one.
void play_speaker(std::span<const uint32_t> intervals_ns) {
    const int64_t ns = std::accumulate(intervals_ns.begin(), intervals_ns.end(), int64_t{0});
    begin_sound();
    if (!audible()) {
        play({}, ns / 1000);
    } else {
        play(render_speaker(intervals_ns, device_rate()), ns / 1000);
    }
    end_sound();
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

std::vector<float> resample(std::span<const uint8_t> bytes, size_t from, size_t to, int rate) {
    const Kernel& k = kernel();
    const auto n = static_cast<long>(bytes.size());
    std::vector<float> out;
    out.reserve(to > from ? to - from : 0);
    for (size_t i = from; i < to; ++i) {
        const double at = static_cast<double>(i) * sample_rate / rate;
        const auto centre = static_cast<long>(at);
        double sum = 0;
        for (long j = std::max(centre - half_taps + 1, 0L); j <= std::min(centre + half_taps, n - 1); ++j)
            sum += (static_cast<float>(bytes[j]) - 128.0f) / 128.0f * lookup(k.pulse, at - static_cast<double>(j));
        out.push_back(static_cast<float>(std::clamp(sum, -1.0, 1.0)));  // a full-scale sample rings past its peak
    }
    return out;
}

size_t resampled_length(size_t n, int rate) {
    const auto r = static_cast<uint64_t>(rate);
    return static_cast<size_t>((n * r + sample_rate - 1) / sample_rate);
}

size_t resampled_ready(size_t n, int rate) {
    // An output needs the inputs up to half_taps past its place.
    return n > half_taps + 1 ? resampled_length(n - half_taps - 1, rate) : 0;
}

bool sound_card_present() {
    Machine& m = machine();
    if (!m.snd.card) m.snd.card = m.host->open_audio();
    return m.snd.card;
}

void dsp_write(uint8_t sample) {
    Sound& s = machine().snd;
    if (!s.sample_run_open) {
        if (s.keep_log) s.log.push_back(event_of(SoundEvent::samples));
        start_run();
    }
    if (s.keep_log) s.log.back().bytes.push_back(sample);
    s.sample_run_open = true;
    s.run.push_back(sample);
    if (s.run.size() - s.run_played >= chunk_bytes) play_chunk(false);
}

void sound_flush() {
    Sound& s = machine().snd;
    if (s.sample_run_open) play_chunk(true);
    end_sound();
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
    // The tone as the speaker's flips: whole half periods, then the rest of ms.
    const auto half_ns = static_cast<uint32_t>(500'000'000 / s.tone_hz);
    int64_t left_ns = int64_t{ms} * 1'000'000;
    std::vector<uint32_t> intervals(static_cast<size_t>(left_ns / half_ns), half_ns);
    if (int64_t rest = left_ns % half_ns; rest > 0) intervals.push_back(static_cast<uint32_t>(rest));
    play_speaker(intervals);
}

}  // namespace pc
