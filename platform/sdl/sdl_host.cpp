/*
 * Runs the machine on a desktop through SDL2: it shows the indexed framebuffer in a window, feeds
 * window input to the machine, plays queued sound and keeps the time. pump() drains the event
 * queue into handle(), which lets the key mapper see each event before the window and mouse are
 * served. present() converts the changed part of the framebuffer into frame_, draws the pointer
 * there and scales it onto the window. The layout it stores in shown_ is what later turns mouse
 * positions back into screen coordinates. Without a window or an audio device the calls still work
 * but do nothing or merely wait.
 */
#include "platform/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/input.h"
#include "platform/picture.h"
#include "platform/sdl/desktop.h"

namespace platform {

namespace {

// The steady clock's starting point is arbitrary, so only differences between two readings mean
// anything.
int64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Alpha is always full: red 255, green 128, blue 0 gives 0xFFFF8000.
uint32_t argb(const Rgb8& c) { return 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

void toggle_fullscreen(SDL_Window* window) {
    // Desktop full screen includes this flag bit, so one test recognises both kinds of full
    // screen.
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate_screen();
}

// A position on the letterbox bars or outside the window lands on the nearest edge of the screen.
int clamp_x(int x) { return std::clamp(x, 0, screen_width - 1); }
int clamp_y(int y) { return std::clamp(y, 0, screen_height - 1); }

}  // namespace

// The region's corners are inclusive and must lie within the screen. The pixels pointer is the
// start of the whole picture, not of the region, and pitch counts pixels, not bytes.
void convert_region(const Graphics& gfx, const SDL_PixelFormat* format, const Damage& region, uint32_t* pixels,
                    int pitch) {
    const std::array<Rgb8, 256> colours = shown_colours(gfx);
    std::array<uint32_t, 256> table{};
    // Mapping the 256 colours once through the target's format leaves one table lookup per pixel,
    // whatever the order of its colour bytes.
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
    // The source rows are packed while the output rows are pitch apart; output pixels beyond the
    // screen's width are left as they were.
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
    // tm_gmtoff is the offset from UTC in seconds: one hour ahead adds 3,600,000,000 microseconds.
    // It is taken once, so a daylight-saving change during the run is not followed.
    start_local_us_ = duration_cast<microseconds>(wall.time_since_epoch()).count() +
                      static_cast<int64_t>(local.tm_gmtoff) * 1'000'000;
    start_steady_us_ = steady_us();
}

// Also runs after halt() has closed everything: close_audio() then finds no device and
// close_video() no video subsystem, so both return at once.
SdlHost::~SdlHost() {
    close_audio();
    close_video();
    SDL_Quit();
}

bool SdlHost::open_video() {
    if (window_) return true;
    // A driver named in the environment is accepted even if it is invisible; only SDL's own
    // fallback to one is refused below.
    const bool driver_named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL quietly settles for a driver nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    SDL_Rect usable{0, 0, screen_width, screen_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    // The largest whole factor that fits the usable desktop, but at least 1. For a 640 by 480
    // screen on 1920 by 1040 that is min(3, 2) = 2.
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
        // Always 32 bits a pixel, because present() writes it as uint32_t. On a window of another
        // depth the blit converts.
        frame_ = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format);
    }
    // One test covers all three failures, since without a window or its surface frame_ stays null.
    // close_video() releases whatever was made.
    if (!frame_) {
        close_video();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    // An empty layout differs from that of the new window, so the first present() paints all of
    // it, bars included.
    shown_ = {};
    invalidate_screen();
    return true;
}

void SdlHost::close_video() {
    // Makes a second call harmless. The window's surface is not freed here, as it belongs to the
    // window and goes with it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
    frame_ = nullptr;
    window_ = nullptr;
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open_audio() {
    if (audio_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 11025;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    // No callback is given, so sound is pushed with SDL_QueueAudio. No change of format is allowed
    // either, so queued data stays 11025 one-byte samples a second, which audio_pending_us()
    // counts on.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts to what the device takes
    if (!audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; without this the queue would never drain.
    SDL_PauseAudioDevice(audio_, 0);
    return true;
}

void SdlHost::close_audio() {
    // Subsystem starts are counted by SDL, so the quit below must run only for a device that
    // opened.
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
    SDL_Event event;
    // Waiting events are taken without a pause; the time-out is spent only when the queue is
    // empty.
    bool got = SDL_PollEvent(&event);
    if (!got && timeout_us > 0) {
        // Rounded up to whole milliseconds: 1500 microseconds wait 2 ms. Rounding down would turn
        // a wait under 1 ms into none and make a waiting caller spin. The cap keeps the value
        // within an int.
        const int64_t ms = std::min<int64_t>((timeout_us + 999) / 1000, 1'000'000);
        got = SDL_WaitEventTimeout(&event, static_cast<int>(ms));
    }
    for (; got; got = SDL_PollEvent(&event)) handle(event);
    // With the queue empty no text event is left to claim a held right-Alt key, so it counts as
    // Alt now rather than at the next event.
    keys_.flush();
}

void SdlHost::handle(const SDL_Event& event) {
    // The mapper must see mouse and window events too, as any event other than text settles a held
    // key.
    if (keys_.handle(event)) toggle_fullscreen(window_);
    switch (event.type) {
    case SDL_QUIT:
        request_close();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // SDL usually sends a quit event after the last window's close event, so one click can
        // lead to two requests.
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
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        if (button < 0) break;
        // The move comes first so that the button acts at the place of the click, not at that of
        // the last motion event.
        mouse_move(to_screen_x(event.button.x), to_screen_y(event.button.y));
        mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    default:
        break;
    }
}

SdlHost::Layout SdlHost::layout(const SDL_Surface* surface) const {
    Layout l{surface->w, surface->h};
    // For a 640 by 480 screen, a window of 1500 by 1000 gets factor 2, so a picture of 1280 by 960
    // at (110, 20). One of 500 by 600 gets factor 0 and takes the shrunk path: 500 by 375 at (0,
    // 112).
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

// Uses the layout last shown, so a click matches the picture the user sees even if the window has
// just been resized. Before the first present() the width is 0, and the position is only clamped.
int SdlHost::to_screen_x(int window_x) const {
    return shown_.dw > 0 ? clamp_x((window_x - shown_.x) * screen_width / shown_.dw) : clamp_x(window_x);
}

int SdlHost::to_screen_y(int window_y) const {
    return shown_.dh > 0 ? clamp_y((window_y - shown_.y) * screen_height / shown_.dh) : clamp_y(window_y);
}

void SdlHost::present() {
    // Fetched anew each time, because a resize makes the window's old surface invalid.
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface || !frame_) return;
    const Machine& m = machine();
    const Layout l = layout(surface);
    // A changed layout needs new bars and a full picture. A shrunk picture is also sent whole,
    // since the edges of a partial rectangle would not fall on whole window pixels.
    const bool whole = !(l == shown_) || l.dw % screen_width != 0;

    // What to send: the damage, and the pointer's old and new places.
    const Damage region =
        region_to_send(whole ? Damage{0, 0, screen_width - 1, screen_height - 1} : m.damage, m.mouse, pointer_);
    if (region.empty()) return;

    auto* pixels = static_cast<uint32_t*>(frame_->pixels);
    // SDL gives the pitch in bytes; the conversion counts 32-bit pixels.
    const int pitch = frame_->pitch / 4;
    // Converting from the framebuffer also wipes the pointer drawn into this part of frame_ last
    // time.
    convert_region(m.gfx, frame_->format, region, pixels, pitch);
    // Only the window's copy gets the pointer; the framebuffer never holds it.
    if (m.mouse.counter >= 0) draw_pointer(pixels, pitch, m.mouse.x, m.mouse.y);

    // The region's corners are inclusive, hence the + 1: columns 10 to 14 make a width of 5.
    SDL_Rect src{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
    SDL_Rect dst{l.x + src.x * l.dw / screen_width, l.y + src.y * l.dh / screen_height, src.w * l.dw / screen_width,
                 src.h * l.dh / screen_height};
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the letterbox bars
    SDL_BlitScaled(frame_, &src, surface, &dst);
    if (whole) SDL_UpdateWindowSurface(window_);
    else SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
    // Stored only once painted, as both the mouse mapping and the next comparison take it for what
    // is on the window.
    shown_ = l;
}

void SdlHost::queue_audio(const uint8_t* samples, size_t count) {
    if (audio_ && count > 0) SDL_QueueAudio(audio_, samples, static_cast<Uint32>(count));
}

int64_t SdlHost::audio_pending_us() {
    if (!audio_) return 0;
    // 512 queued bytes are 46,439 microseconds. Widening to 64 bits first keeps the product from
    // overflowing.
    return static_cast<int64_t>(SDL_GetQueuedAudioSize(audio_)) * 1'000'000 / 11025;  // one byte a sample
}

// Never returns. The window and sound are closed before std::exit, which then runs the destructors
// of static objects, this host's among them.
void SdlHost::halt(int code) {
    std::fflush(stdout);
    close_audio();
    close_video();
    SDL_Quit();
    std::exit(code);
}

// The first call builds the host and so fixes the starting point of its clock.
Host& desktop_host() {
    // Static, so that its clean-up runs at exit after halt() has closed SDL.
    static SdlHost host;
    return host;
}

}  // namespace platform
