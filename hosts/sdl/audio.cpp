// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL host's sound: the device opened once the first frame is shown, a
// queue its thread takes whole buffers from, and a rest after a quiet second.
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include "hosts/sdl/sdl_parts.h"

namespace hosts {
using namespace pc;

namespace {

// The device's thread: a whole buffer from the queue, silence for what is
// missing.
void SDLCALL take_buffer(void* userdata, Uint8* stream, int len) {
    auto& feed = *static_cast<SdlHost::AudioFeed*>(userdata);
    auto& queue = feed.queue;
    auto* out = reinterpret_cast<float*>(stream);
    const size_t want = static_cast<size_t>(len) / sizeof(float);
    const size_t n = std::min(want, queue.size());
    std::copy_n(queue.begin(), n, out);
    std::fill(out + n, out + want, 0.0f);
    queue.erase(queue.begin(), queue.begin() + static_cast<long>(n));
    if (n > 0 && feed.wake_fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(feed.wake_fd, &one, sizeof one);
    }
}

SDL_AudioSpec wanted_audio(SdlHost::AudioFeed& feed, int rate, int samples) {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(samples);
    want.callback = take_buffer;
    want.userdata = &feed;
    return want;
}

}  // namespace

bool SdlHost::open_audio() {
    // Opening the device can take a tenth of a second; it waits until the
    // first frame is shown, or until a sound needs it.
    audio_wanted_ = SDL_GetNumAudioDrivers() > 0;
    return audio_wanted_;
}

void SdlHost::open_audio_device() {
    if (!audio_wanted_ || audio_tried_) return;
    audio_tried_ = true;
    const bool started = quietly([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) == 0;
    want_x_events();
    if (!started) return;
    if (feed_.wake_fd < 0) feed_.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // About 43 ms a buffer: the device's thread wakes seldom.
    SDL_AudioSpec want = wanted_audio(feed_, 48000, 2048), have{};
    // The device's own rate: the machine renders for it, SDL converts nothing.
    audio_ = quietly([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
    if (!audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audio_rate_ = have.freq;
    audio_buffer_ = have.samples > 0 ? have.samples : want.samples;
    const char* log = SDL_getenv("TUMBLOX_SOUND_LOG");
    // Opened once: the device opens again after each rest, the log goes on.
    if (!sound_log_ && log && *log && (sound_log_ = std::fopen(log, "w"))) std::setvbuf(sound_log_, nullptr, _IOLBF, 0);
    audio_empty_since_us_ = -1;
    SDL_PauseAudioDevice(audio_, 0);
}

// An open device's thread takes a buffer of silence every 43 ms, and the
// sound server mixes it, for as long as it stays open: once nothing was
// queued for a while it closes, on a thread of its own, since the close waits
// for the device's thread to take its last buffer.
// Answers when it is due (steady microseconds, INT64_MAX: not while sound
// is queued), so that a program asleep closes it in time all the same.
int64_t SdlHost::rest_audio_if_idle() {
    if (!audio_) return INT64_MAX;
    SDL_LockAudioDevice(audio_);
    const bool empty = feed_.queue.empty();
    SDL_UnlockAudioDevice(audio_);
    const int64_t now = steady_us();
    if (!empty || audio_empty_since_us_ < 0) {
        audio_empty_since_us_ = empty ? now : -1;
        return empty ? now + audio_rest_after_us : INT64_MAX;
    }
    if (now - audio_empty_since_us_ < audio_rest_after_us) return audio_empty_since_us_ + audio_rest_after_us;
    audio_closer_ = std::thread([device = audio_] { SDL_CloseAudioDevice(device); });
    audio_ = 0;
    audio_resting_ = true;
    return INT64_MAX;
}

// A resting device opens again as it was: the same rate and buffer, which
// the machine rendered for; SDL converts should the output have changed.
// False when it cannot open: the sounds then take their time in silence.
bool SdlHost::wake_audio() {
    if (!audio_resting_) return audio_ != 0;
    if (audio_closer_.joinable()) audio_closer_.join();
    audio_resting_ = false;
    feed_.queue.clear();
    SDL_AudioSpec want = wanted_audio(feed_, audio_rate_, audio_buffer_), have{};
    audio_ = quietly([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
    if (!audio_) return false;
    audio_empty_since_us_ = -1;
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

int SdlHost::audio_rate() {
    open_audio_device();
    return audio_rate_;
}

int SdlHost::audio_buffer() {
    open_audio_device();
    return audio_buffer_;
}

bool SdlHost::audio_heard() {
    open_audio_device();
    return wake_audio();
}

void SdlHost::close_audio() {
    if (audio_closer_.joinable()) audio_closer_.join();
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    audio_resting_ = false;
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlHost::queue_audio(const float* samples, size_t count) {
    if (count == 0) return;
    if (wake_audio()) {
        SDL_LockAudioDevice(audio_);
        const size_t before = feed_.queue.size();
        feed_.queue.insert(feed_.queue.end(), samples, samples + count);
        SDL_UnlockAudioDevice(audio_);
        if (sound_log_)
            std::fprintf(sound_log_, "%lld %lld %lld\n", static_cast<long long>(steady_us()),
                         static_cast<long long>(count) * 1'000'000 / audio_rate_,
                         static_cast<long long>(before) * 1'000'000 / audio_rate_);
        return;
    }
    silent_end_us_ = std::max(silent_end_us_, now_us()) + static_cast<int64_t>(count) * 1'000'000 / audio_rate_;
}

int64_t SdlHost::audio_pending_us() {
    if (!audio_) return std::max<int64_t>(0, silent_end_us_ - now_us());
    SDL_LockAudioDevice(audio_);
    const size_t queued = feed_.queue.size();
    SDL_UnlockAudioDevice(audio_);
    return static_cast<int64_t>(queued) * 1'000'000 / audio_rate_;
}

void SdlHost::drop_audio(size_t keep) {
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    if (feed_.queue.size() > keep) feed_.queue.resize(keep);
    SDL_UnlockAudioDevice(audio_);
}

}  // namespace hosts
