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

namespace platform {

namespace {

int64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t widen(uint8_t v) {  // a 6-bit DAC level to 8 bits, 63 -> 255
    v &= 63;
    return static_cast<uint32_t>(v << 2 | v >> 4);
}

// The ARGB colour of every framebuffer byte. The adapter looks at the low four
// bits only, so bytes above 15 show as their low nibble.
std::array<uint32_t, 256> colour_table(const Graphics& gfx) {
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const Rgb& c = gfx.dac[gfx.palette[i & 15]];
        table[i] = 0xFF000000u | widen(c[0]) << 16 | widen(c[1]) << 8 | widen(c[2]);
    }
    return table;
}

// The pointer the machine's mouse driver shows: X black outline, . white.
constexpr std::array<std::string_view, 16> arrow = {
    "X",          "XX",         "X.X",        "X..X",
    "X...X",      "X....X",     "X.....X",    "X......X",
    "X.......X",  "X........X", "X.....XXXXX", "X..X..X",
    "X.X X..X",   "XX  X..X",   "X    X..X",  "      XX",
};

void toggle_fullscreen(SDL_Window* window) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate_screen();
}

int clamp_x(int x) { return std::clamp(x, 0, screen_width - 1); }
int clamp_y(int y) { return std::clamp(y, 0, screen_height - 1); }

}  // namespace

void convert_frame(const Graphics& gfx, uint32_t* argb, int pitch) {
    // Built afresh for every frame: 256 entries cost nothing beside 307,200
    // pixels, and a table that is never kept can never be stale.
    const std::array<uint32_t, 256> table = colour_table(gfx);
    const uint8_t* src = gfx.screen.data();
    for (int y = 0; y < screen_height; ++y, src += screen_width, argb += pitch)
        for (int x = 0; x < screen_width; ++x) argb[x] = table[src[x]];
}

void draw_pointer(uint32_t* argb, int pitch, int x, int y) {
    for (int row = 0; row < static_cast<int>(arrow.size()); ++row) {
        const int py = y + row;
        if (py < 0 || py >= screen_height) continue;
        for (int col = 0; col < static_cast<int>(arrow[row].size()); ++col) {
            const int px = x + col;
            const char c = arrow[row][col];
            if (px < 0 || px >= screen_width || c == ' ') continue;
            argb[py * pitch + px] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL quietly settles for a driver nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    SDL_Rect usable{0, 0, screen_width, screen_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // sharp pixels at any size
    window_ = SDL_CreateWindow("Tumblox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                               screen_height * scale, SDL_WINDOW_RESIZABLE);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen_width,
                                     screen_height);
    if (!texture_) {
        close_video();
        return false;
    }
    // Letterboxed to the 4:3 picture; mouse events arrive in its pixels.
    SDL_RenderSetLogicalSize(renderer_, screen_width, screen_height);
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    invalidate_screen();
    return true;
}

void SdlHost::close_video() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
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
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts to what the device takes
    if (!audio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    return true;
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
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:  // the texture's contents are gone
        invalidate_screen();
        break;
    case SDL_MOUSEMOTION:
        mouse_move(clamp_x(event.motion.x), clamp_y(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        if (button < 0) break;
        mouse_move(clamp_x(event.button.x), clamp_y(event.button.y));
        mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    default:
        break;
    }
}

void SdlHost::present() {
    if (!texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    auto* argb = static_cast<uint32_t*>(pixels);
    const Machine& m = machine();
    convert_frame(m.gfx, argb, pitch / 4);
    // Only the window's copy gets the pointer; the framebuffer never holds it.
    if (m.mouse.counter >= 0) draw_pointer(argb, pitch / 4, m.mouse.x, m.mouse.y);
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the letterbox bars
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlHost::queue_audio(const uint8_t* samples, size_t count) {
    if (audio_ && count > 0) SDL_QueueAudio(audio_, samples, static_cast<Uint32>(count));
}

int64_t SdlHost::audio_pending_us() {
    if (!audio_) return 0;
    return static_cast<int64_t>(SDL_GetQueuedAudioSize(audio_)) * 1'000'000 / 11025;  // one byte a sample
}

void SdlHost::halt(int code) {
    std::fflush(stdout);
    close_audio();
    close_video();
    SDL_Quit();
    std::exit(code);
}

}  // namespace platform
