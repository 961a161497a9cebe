// SPDX-License-Identifier: GPL-2.0-or-later
// The peer of the bench's figures under input and at rest: a plain SDL2
// program with the game's window (the same size, the same hints) that shows
// one picture, then waits for its events and draws on each key, as an
// ordinary program on the same libraries does: the whole window, or, given a
// number of pixels, a square of that many in its middle (as much as the game
// changed for each key), which it shows through SDL alone. Ends on its window
// being closed (or SIGTERM).
//
// Given a file of sounds, it also plays them as the game played its own in
// the same key stream: each line "START LENGTH", in milliseconds, START from
// the first key (less than 0: before it, when only what was left of the
// sound then is played). Its device opens as the game's does (48 kHz asked,
// the device's own rate taken, 32-bit float, one channel, 2,048 samples a
// buffer, through a callback from a queue), each sound goes on it whole, and
// it closes a second after the last sound ended, opening again for the next.
//   peer_window [PIXELS [SOUNDS]]
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

void draw(SDL_Window* window, int n, long pixels) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const Uint8 grey = static_cast<Uint8>(85 + (n % 2) * 85);
    SDL_Rect r{0, 0, surface->w, surface->h};
    if (pixels > 0 && n > 0) {
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(pixels))));
        r.w = SDL_min(surface->w, SDL_max(1, side));
        r.h = SDL_min(surface->h, SDL_max(1, static_cast<int>(pixels / r.w)));
        r.x = (surface->w - r.w) / 2, r.y = (surface->h - r.h) / 2;
    }
    SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, grey, grey, grey));
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
}

struct Sound {
    double start_ms, length_ms;
};

// The sounds and their device: the queue is the device thread's, under
// SDL_LockAudioDevice.
struct Player {
    std::vector<Sound> sounds;
    size_t next = 0;
    std::deque<float> queue;
    SDL_AudioDeviceID device = 0;
    int rate = 48000;
    bool opened_once = false;
    double quiet_from_ms = 0;  // the end of the last sound, from the first key
    static constexpr double rest_after_ms = 1000;
};

void SDLCALL take(void* userdata, Uint8* stream, int len) {
    auto& queue = static_cast<Player*>(userdata)->queue;
    auto* out = reinterpret_cast<float*>(stream);
    const size_t want = static_cast<size_t>(len) / sizeof(float);
    const size_t n = std::min(want, queue.size());
    std::copy_n(queue.begin(), n, out);
    std::fill(out + n, out + want, 0.0f);
    queue.erase(queue.begin(), queue.begin() + static_cast<long>(n));
}

bool read_sounds(const char* path, Player& p) {
    std::FILE* in = std::fopen(path, "r");
    if (!in) return false;
    for (Sound s{}; std::fscanf(in, "%lf %lf", &s.start_ms, &s.length_ms) == 2;) p.sounds.push_back(s);
    std::fclose(in);
    std::sort(p.sounds.begin(), p.sounds.end(), [](const Sound& a, const Sound& b) { return a.start_ms < b.start_ms; });
    return true;
}

void open_device(Player& p) {
    if (p.device) return;
    SDL_AudioSpec want{}, have{};
    want.freq = p.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 2048;
    want.callback = take;
    want.userdata = &p;
    p.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, p.opened_once ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!p.device) return;
    if (!p.opened_once) p.rate = have.freq;
    p.opened_once = true;
    SDL_PauseAudioDevice(p.device, 0);
}

// Plays the sounds that are due at now_ms (from the first key), and rests
// the device once it was quiet for a second; answers the milliseconds until
// there is more to do, -1 for never.
int play_due(Player& p, double now_ms) {
    for (; p.next < p.sounds.size() && p.sounds[p.next].start_ms <= now_ms; ++p.next) {
        const Sound& s = p.sounds[p.next];
        const double end_ms = s.start_ms + s.length_ms;
        if (end_ms + Player::rest_after_ms <= now_ms) continue;  // over and rested before the first key
        p.quiet_from_ms = std::max(p.quiet_from_ms, end_ms);
        open_device(p);
        if (!p.device) continue;
        const long count = std::lround(std::max(0.0, end_ms - std::max(s.start_ms, now_ms)) * p.rate / 1000);
        std::vector<float> wave(static_cast<size_t>(count));
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = i % 48 < 24 ? 0.2f : -0.2f;
        SDL_LockAudioDevice(p.device);
        p.queue.insert(p.queue.end(), wave.begin(), wave.end());
        SDL_UnlockAudioDevice(p.device);
    }
    double due = p.next < p.sounds.size() ? p.sounds[p.next].start_ms : -1;
    if (p.device) {
        if (now_ms >= p.quiet_from_ms + Player::rest_after_ms) {
            SDL_CloseAudioDevice(p.device);
            p.device = 0;
            p.queue.clear();
        } else {
            const double rest_ms = p.quiet_from_ms + Player::rest_after_ms;
            due = due < 0 ? rest_ms : std::min(due, rest_ms);
        }
    }
    return due < 0 ? -1 : static_cast<int>(std::ceil(std::max(0.0, due - now_ms)));
}

}  // namespace

int main(int argc, char** argv) {
    const long pixels = argc > 1 ? std::atol(argv[1]) : 0;
    Player player;
    const bool sounds = argc > 2;
    if (sounds && !read_sounds(argv[2], player)) {
        SDL_Log("peer_window: cannot read %s", argv[2]);
        return 1;
    }
    // The game's hints: the window system's shared-memory picture, not GL,
    // and no joystick thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("peer_window: no video: %s", SDL_GetError());
        return 1;
    }
    if (sounds && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) SDL_Log("peer_window: no audio: %s", SDL_GetError());
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = SDL_max(1, SDL_min(usable.w / 640, usable.h / 480));
    SDL_Window* window = SDL_CreateWindow("Peer window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                          480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_Log("peer_window: no window: %s", SDL_GetError());
        return 1;
    }
    int keys = 0;
    Uint64 first_key = 0;  // SDL's performance counter at the first key, 0 before it
    const double counter_ms = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    draw(window, 0, 0);
    for (int wait = -1;;) {
        SDL_Event event;
        if (wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait)) {
            if (event.type == SDL_QUIT) break;
            if (event.type == SDL_KEYDOWN) {
                if (!first_key) first_key = SDL_GetPerformanceCounter();
                draw(window, ++keys, pixels);
            }
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw(window, 0, 0);
        }
        if (first_key && sounds)
            wait = play_due(player, static_cast<double>(SDL_GetPerformanceCounter() - first_key) * counter_ms);
    }
    if (player.device) SDL_CloseAudioDevice(player.device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
