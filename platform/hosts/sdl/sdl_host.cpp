#include "platform/hosts/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/input.h"
#include "platform/hosts/picture.h"
#include "platform/hosts/desktop.h"
#include "platform/signals.h"

namespace platform {

namespace {

int64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t argb(const Rgb8& c) { return 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

void toggle_fullscreen(SDL_Window* window) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate_screen();
}

// Xlib's own handler of a broken connection calls exit(), whose clean-up
// would talk to the dead server and wait for it for ever. This one keeps
// what must be kept and leaves at once; it never returns to Xlib.
int on_display_lost(Display*) { display_lost(); }

// Black where the picture does not reach; the picture's own area is left
// alone, as the blit covers it.
void fill_letterbox(SDL_Surface* surface, int x, int y, int dw, int dh) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const std::array<SDL_Rect, 4> bars{{{0, 0, surface->w, y},
                                        {0, y + dh, surface->w, surface->h - y - dh},
                                        {0, y, x, dh},
                                        {x + dw, y, surface->w - x - dw, dh}}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
}

int clamp_x(int x) { return std::clamp(x, 0, screen_width - 1); }
int clamp_y(int y) { return std::clamp(y, 0, screen_height - 1); }

}  // namespace

void convert_region(const Graphics& gfx, const SDL_PixelFormat* format, const Damage& region, uint32_t* pixels,
                    int pitch) {
    const std::array<Rgb8, 256> colours = shown_colours(gfx);
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = SDL_MapRGB(format, colours[i][0], colours[i][1], colours[i][2]);
    for (int y = region.y1; y <= region.y2; ++y) {
        const uint8_t* src = &gfx.screen[y * screen_width];
        uint32_t* out = pixels + y * pitch;
        for (int x = region.x1; x <= region.x2; ++x) out[x] = table[src[x]];
    }
}

void convert_frame(const Graphics& gfx, uint32_t* out, int pitch) {
    // Built afresh for every frame: 256 entries cost nothing beside 307,200
    // pixels, and a table that is never kept can never be stale.
    std::array<uint32_t, 256> table{};
    const std::array<Rgb8, 256> colours = shown_colours(gfx);
    for (size_t i = 0; i < table.size(); ++i) table[i] = argb(colours[i]);
    const uint8_t* src = gfx.screen.data();
    for (int y = 0; y < screen_height; ++y, src += screen_width, out += pitch)
        for (int x = 0; x < screen_width; ++x) out[x] = table[src[x]];
}

SdlHost::SdlHost() {
    // The local wall clock is read once; a steady clock advances it, so that
    // a clock adjustment during the run can never make time go backwards.
    using namespace std::chrono;
    const auto wall = system_clock::now();
    const std::time_t t = system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    start_local_us_ = duration_cast<microseconds>(wall.time_since_epoch()).count() +
                      static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
    start_steady_us_ = steady_us();
}

SdlHost::~SdlHost() {
    close_audio();
    close_video();
    SDL_Quit();
}

bool SdlHost::open_video() {
    if (window_) return true;
    const bool driver_named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Tumblox: no display: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL quietly settles for a driver nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    SDL_Rect usable{0, 0, screen_width, screen_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
    window_ = SDL_CreateWindow("Tumblox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                               screen_height * scale, SDL_WINDOW_RESIZABLE);
    // The window system's own shared-memory picture: a GPU renderer behind the
    // surface would redraw every pixel on each present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (surface) {
        // The picture in the window's own format, so that scaling is a plain copy.
        const Uint32 format = surface->format->BytesPerPixel == 4 ? surface->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
        frame_ = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format);
    }
    if (!frame_) {
        std::fprintf(stderr, "Tumblox: no window: %s\n", SDL_GetError());
        close_video();
        return false;
    }
    if (!std::strcmp(SDL_GetCurrentVideoDriver(), "x11")) XSetIOErrorHandler(on_display_lost);
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    pads_.open();
    shown_ = {};
    invalidate_screen();
    return true;
}

void SdlHost::close_video() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    pads_.close();
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
    frame_ = nullptr;
    window_ = nullptr;
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open_audio() {
    // Opening the device can take a tenth of a second; it waits until the
    // first frame is shown, or until a sound needs it.
    audio_wanted_ = SDL_GetNumAudioDrivers() > 0;
    return audio_wanted_;
}

void SdlHost::open_audio_device() {
    if (!audio_wanted_ || audio_tried_) return;
    audio_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 2048;  // about 43 ms a buffer: the device's thread wakes seldom
    // The device's own rate: the machine renders for it, SDL converts nothing.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audio_rate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
}

int SdlHost::audio_rate() {
    open_audio_device();
    return audio_rate_;
}

void SdlHost::close_audio() {
    if (!audio_) return;
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t SdlHost::now_us() { return start_local_us_ + (steady_us() - start_steady_us_); }

void SdlHost::pump(int64_t timeout_us) {
    if (!window_) {
        // No window, no events; a wait still has to take its time.
        if (timeout_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(timeout_us));
        return;
    }
    const int64_t now = steady_us();
    // A busy program looks for events many times within a few microseconds;
    // each look is a round to the X server. Within half a millisecond of the
    // last look nothing a person does can have arrived that matters.
    if (timeout_us <= 0 && now - last_look_us_ < look_again_after_us) return;
    last_look_us_ = now;
    const int64_t pads_due = pads_.update(now);
    if (pads_due != INT64_MAX) timeout_us = std::min(timeout_us, pads_due - now);
    SDL_Event event;
    bool got = SDL_PollEvent(&event);
    if (!got && timeout_us > 0) {
        const int64_t ms = std::min<int64_t>((timeout_us + 999) / 1000, 1'000'000);
        got = SDL_WaitEventTimeout(&event, static_cast<int>(ms));
    }
    for (; got; got = SDL_PollEvent(&event)) handle(event);
    keys_.flush();
}

void SdlHost::handle(const SDL_Event& event) {
    if (keys_.handle(event)) toggle_fullscreen(window_);
    pads_.handle(event);
    switch (event.type) {
    case SDL_QUIT:
        request_close();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: request_close(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: invalidate_screen(); break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        mouse_move(to_screen_x(event.motion.x), to_screen_y(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The side buttons have no place in the PC's driver; the wheel comes
        // as SDL_MOUSEWHEEL and is dropped with every other event not named here.
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        if (button < 0) break;
        mouse_move(to_screen_x(event.button.x), to_screen_y(event.button.y));
        // The time the button moved, not the time the program got round
        // to collecting it: a click made while the program was busy is due
        // at once, press and release together, as on the PC.
        const int64_t age_ms = static_cast<int64_t>(SDL_GetTicks() - event.button.timestamp);
        mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN, now_us() - 1000 * std::max<int64_t>(age_ms, 0));
        break;
    }
    default:
        break;
    }
}

SdlHost::Layout SdlHost::layout(const SDL_Surface* surface) const {
    Layout l{surface->w, surface->h};
    const int scale = std::min(l.w / screen_width, l.h / screen_height);
    if (scale >= 1) {
        l.dw = screen_width * scale, l.dh = screen_height * scale;
    } else {  // a window smaller than the picture shows it shrunk
        l.dw = std::min(l.w, l.h * screen_width / screen_height);
        l.dh = l.dw * screen_height / screen_width;
    }
    l.x = (l.w - l.dw) / 2, l.y = (l.h - l.dh) / 2;
    return l;
}

int SdlHost::to_screen_x(int window_x) const {
    return shown_.dw > 0 ? clamp_x((window_x - shown_.x) * screen_width / shown_.dw) : clamp_x(window_x);
}

int SdlHost::to_screen_y(int window_y) const {
    return shown_.dh > 0 ? clamp_y((window_y - shown_.y) * screen_height / shown_.dh) : clamp_y(window_y);
}

void SdlHost::present() {
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface || !frame_) return;
    const Machine& m = machine();
    const Layout l = layout(surface);
    const bool whole = !(l == shown_) || l.dw % screen_width != 0;

    // What to send: the damage, and the pointer's old and new places.
    const Damage region =
        region_to_send(whole ? Damage{0, 0, screen_width - 1, screen_height - 1} : m.damage, m.mouse, pointer_);
    if (region.empty()) return;

    auto* pixels = static_cast<uint32_t*>(frame_->pixels);
    const int pitch = frame_->pitch / 4;
    convert_region(m.gfx, frame_->format, region, pixels, pitch);
    // Only the window's copy gets the pointer; the framebuffer never holds it.
    if (m.mouse.counter >= 0) draw_pointer(pixels, pitch, m.mouse.x, m.mouse.y);

    SDL_Rect src{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
    SDL_Rect dst{l.x + src.x * l.dw / screen_width, l.y + src.y * l.dh / screen_height, src.w * l.dw / screen_width,
                 src.h * l.dh / screen_height};
    if (whole) fill_letterbox(surface, l.x, l.y, l.dw, l.dh);
    SDL_BlitScaled(frame_, &src, surface, &dst);
    if (whole) SDL_UpdateWindowSurface(window_);
    else SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
    shown_ = l;
    if (!frame_shown_) first_frame_shown();
}

void SdlHost::first_frame_shown() {
    frame_shown_ = true;
    const char* timing = SDL_getenv("TUMBLOX_TIMING");
    if (timing && std::strcmp(timing, "1") == 0)
        std::fprintf(stderr, "tumblox: first frame presented %.1f ms after start\n",
                     static_cast<double>(steady_us() - start_steady_us_) / 1000.0);
    open_audio_device();
}

void SdlHost::queue_audio(const float* samples, size_t count) {
    if (count == 0) return;
    if (audio_) {
        SDL_QueueAudio(audio_, samples, static_cast<Uint32>(count * sizeof(float)));
        return;
    }
    silent_end_us_ = std::max(silent_end_us_, now_us()) + static_cast<int64_t>(count) * 1'000'000 / audio_rate_;
}

int64_t SdlHost::audio_pending_us() {
    if (!audio_) return std::max<int64_t>(0, silent_end_us_ - now_us());
    return static_cast<int64_t>(SDL_GetQueuedAudioSize(audio_) / sizeof(float)) * 1'000'000 / audio_rate_;
}

void SdlHost::halt(int code) {
    std::fflush(stdout);
    if (machine().display_lost) _exit(code);  // no clean-up on a dead connection
    close_audio();
    close_video();
    SDL_Quit();
    std::exit(code);
}

Host& desktop_host() {
    // Static, so that its clean-up runs at exit after halt() has closed SDL.
    static SdlHost host;
    return host;
}

}  // namespace platform
