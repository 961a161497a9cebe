// SPDX-License-Identifier: GPL-2.0-or-later
// Synthesises the game's six sound samples, tumblox1 to tumblox6: raw
// unsigned 8-bit mono at 11,025 samples per second, no header, each well
// under 64 KB. Deterministic, so the files can be made again byte for byte.
//
//   mksamples <output directory>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double rate = 11025.0;
constexpr double pi = 3.14159265358979323846;

using Wave = std::vector<double>;  // -1 to 1

size_t samples_for(double seconds) { return static_cast<size_t>(seconds * rate); }

// A small fixed generator, so the noise is the same on every machine.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

double square(double phase) { return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0; }
double saw(double phase) { return 2.0 * std::fmod(phase, 1.0) - 1.0; }

// Attack and release in seconds, so notes start and stop without clicks.
double envelope(double t, double length, double attack, double release) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0, (length - t) / release);
    return 1.0;
}

// A row smashed: bursts of noise held for varying lengths, which sounds like
// something crumbling, dying away quickly.
Wave crunch() {
    Wave w(samples_for(0.40));
    Noise n;
    double held = 0;
    int hold_left = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = i / rate;
        if (hold_left-- <= 0) {
            held = n.next();
            hold_left = 1 + static_cast<int>((n.next() + 1.0) * 3.0 + t * 20.0);
        }
        double crackle = std::pow(std::fabs(n.next()), 3.0) * (n.next() < 0 ? -1 : 1);
        w[i] = (0.7 * held + 0.5 * crackle) * std::exp(-t * 9.0) * envelope(t, 0.40, 0.002, 0.03);
    }
    return w;
}

// A block dropped: a low tone sliding down and dying fast, with a click of
// noise at the impact.
Wave thud() {
    Wave w(samples_for(0.25));
    Noise n;
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = i / rate;
        double hz = 50.0 + 110.0 * std::exp(-t * 25.0);
        phase += hz / rate;
        double body = std::sin(2 * pi * phase) * std::exp(-t * 16.0);
        double click = n.next() * std::exp(-t * 180.0) * 0.5;
        w[i] = (body + click) * envelope(t, 0.25, 0.001, 0.02);
    }
    return w;
}

// One note of a soft square wave (its odd harmonics rounded off).
void note(Wave& w, double start, double length, double hz, double loudness, double decay) {
    size_t first = samples_for(start), count = samples_for(length);
    for (size_t k = 0; k < count && first + k < w.size(); ++k) {
        double t = k / rate;
        double p = hz * t;
        double v = std::sin(2 * pi * p) + std::sin(6 * pi * p) / 3.0 + std::sin(10 * pi * p) / 5.0;
        w[first + k] += v * 0.8 * loudness * std::exp(-t * decay) * envelope(t, length, 0.004, 0.03);
    }
}

// A level entered: C E G C rising.
Wave arpeggio() {
    Wave w(samples_for(0.55));
    const double notes[] = {523.25, 659.26, 783.99, 1046.50};
    for (int k = 0; k < 4; ++k) note(w, 0.11 * k, k == 3 ? 0.22 : 0.12, notes[k], 0.8, 6.0);
    return w;
}

// A lucky game over: a short brass-like fanfare, G C E G ... C held.
Wave fanfare() {
    Wave w(samples_for(1.20));
    struct N {
        double start, length, hz;
    };
    const N notes[] = {{0.00, 0.12, 392.00}, {0.13, 0.12, 523.25}, {0.26, 0.12, 659.26},
                       {0.39, 0.25, 783.99}, {0.66, 0.12, 659.26}, {0.79, 0.40, 1046.50}};
    for (const N& n : notes) {
        note(w, n.start, n.length, n.hz, 0.7, 2.0);
        note(w, n.start, n.length, n.hz * 2.0, 0.15, 3.0);  // a brighter edge
    }
    return w;
}

// An angry game over: a rough sawtooth growling down an octave and more.
Wave growl() {
    Wave w(samples_for(1.00));
    Noise n;
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = i / rate;
        double hz = 200.0 * std::pow(0.25, t) * (1.0 + 0.05 * std::sin(2 * pi * 23.0 * t));
        phase += hz / rate;
        double v = 0.6 * saw(phase) + 0.25 * square(phase * 0.5) + 0.1 * n.next();
        double tremolo = 0.75 + 0.25 * std::sin(2 * pi * 11.0 * t);
        w[i] = v * tremolo * envelope(t, 1.00, 0.02, 0.15);
    }
    return w;
}

// A prisoned space: a knock on something hollow, two resonances of a body
// dying away, heard twice.
Wave knock() {
    Wave w(samples_for(0.40));
    Noise n;
    for (double start : {0.0, 0.16}) {
        size_t first = samples_for(start);
        for (size_t k = 0; first + k < w.size(); ++k) {
            double t = k / rate;
            double v = 0.6 * std::sin(2 * pi * 310.0 * t) * std::exp(-t * 30.0) +
                       0.35 * std::sin(2 * pi * 570.0 * t) * std::exp(-t * 45.0) +
                       0.4 * n.next() * std::exp(-t * 400.0);
            w[first + k] += v * (start == 0.0 ? 1.0 : 0.7);
        }
    }
    for (size_t i = 0; i < w.size(); ++i) w[i] *= envelope(i / rate, 0.40, 0.0005, 0.02);
    return w;
}

// Scales to the 8-bit range around 128 and writes the raw bytes.
bool write_sample(const std::string& path, const Wave& w) {
    double peak = 1e-9;
    for (double v : w) peak = std::max(peak, std::fabs(v));
    std::vector<uint8_t> bytes;
    bytes.reserve(w.size());
    for (double v : w) bytes.push_back(static_cast<uint8_t>(std::lround(128.0 + 120.0 * v / peak)));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksamples <output directory>\n");
        return 2;
    }
    const Wave waves[] = {crunch(), thud(), arpeggio(), fanfare(), growl(), knock()};
    for (int k = 0; k < 6; ++k) {
        std::string path = std::string(argv[1]) + "/tumblox" + std::to_string(k + 1);
        if (!write_sample(path, waves[k])) {
            std::fprintf(stderr, "mksamples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
