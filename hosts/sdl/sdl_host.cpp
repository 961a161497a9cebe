// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "pc/input.h"
#include "hosts/shared/picture.h"
#include "hosts/shared/desktop.h"
#include "pc/signals.h"

namespace hosts {
using namespace pc;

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

// Runs open() with standard error on /dev/null. The libraries below SDL
// print their own failures there when a device is missing (Wayland's client
// "XDG_RUNTIME_DIR is invalid", ALSA's "Unknown PCM default"), which say
// nothing a player can act on: the game says what it does without one.
template <typename Open>
auto quietly(Open open) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    const auto result = open();
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

// The reason first, in words a player can act on; the start-up's own "You
// need VGA" follows.
void say_no_display() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) std::fprintf(stderr, "Tumblox: cannot open the display %s - is DISPLAY set?\n", name);
    else std::fprintf(stderr, "Tumblox: cannot open a display - DISPLAY is not set\n");
}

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

// An input event's server time, and whether it is a button's own (the
// wheel's "buttons" 4 to 7 come from SDL as wheel events, which take no
// time). SDL 3 reads the pointer through X Input 2, whose events come as
// generic events with their data beside them.
bool input_time(const XEvent& x, int xi_opcode, Time& ms, bool& button) {
    const auto real_button = [](unsigned b) { return b < 4 || b > 7; };
    button = false;
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease: ms = x.xbutton.time, button = real_button(x.xbutton.button); return true;
    case MotionNotify: ms = x.xmotion.time; return true;
    case KeyPress:
    case KeyRelease: ms = x.xkey.time; return true;
    case GenericEvent: break;
    default: return false;
    }
    const XGenericEventCookie& cookie = x.xcookie;
    if (cookie.extension != xi_opcode || !cookie.data) return false;
    const auto& e = *static_cast<const XIDeviceEvent*>(cookie.data);
    switch (cookie.evtype) {
    case XI_ButtonPress:
    case XI_ButtonRelease: ms = e.time, button = real_button(static_cast<unsigned>(e.detail)); return true;
    case XI_Motion:
    case XI_KeyPress:
    case XI_KeyRelease: ms = e.time; return true;
    default: return false;
    }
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
    if (sound_log_) std::fclose(sound_log_);
    if (feed_.wake_fd >= 0) ::close(feed_.wake_fd);
    close_video();
    SDL_Quit();
}

bool SdlHost::open_video() {
    if (window_) return true;
    const bool driver_named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (quietly([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }) != 0) {
        say_no_display();
        return false;
    }
    // Without a display SDL quietly settles for a driver nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        say_no_display();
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
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        std::fprintf(stderr, "Tumblox: no window: %s\n", SDL_GetError());
        close_video();
        return false;
    }
    x_fd_ = -1;
    if (!std::strcmp(SDL_GetCurrentVideoDriver(), "x11")) {
        XSetIOErrorHandler(on_display_lost);
        SDL_AddEventWatch(watch, this);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            x_fd_ = ConnectionNumber(info.info.x11.display);
            x_display_ = info.info.x11.display;
            x_window_ = info.info.x11.window;
            int event = 0, error = 0;
            if (!XQueryExtension(info.info.x11.display, "XInputExtension", &xi_opcode_, &event, &error)) xi_opcode_ = -1;
        }
    }
    want_x_events();
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    shown_ = {};
    invalidate_screen();
    return true;
}

// The X events themselves, for the server's time of each button event.
// sdl2-compat stops handing them over at every start of a subsystem (the
// sound's, the controllers'), so they are asked for again after each.
void SdlHost::want_x_events() {
    if (x_fd_ >= 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlHost::close_video() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    pads_.close();
    close_put();
    if (put_gc_) XFreeGC(static_cast<Display*>(x_display_), static_cast<GC>(put_gc_));
    put_gc_ = nullptr;
    x_display_ = nullptr;
    x_window_ = 0;
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
    frame_ = nullptr;
    window_ = nullptr;
    x_fd_ = -1;
    SDL_DelEventWatch(watch, this);
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open_audio() {
    // Opening the device can take a tenth of a second; it waits until the
    // first frame is shown, or until a sound needs it.
    audio_wanted_ = SDL_GetNumAudioDrivers() > 0;
    return audio_wanted_;
}

namespace {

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
    const int64_t rest_due = rest_audio_if_idle();
    if (rest_due != INT64_MAX) timeout_us = std::min(timeout_us, rest_due - now);
    pads_due_us_ = pads_.update(now);
    if (pads_due_us_ != INT64_MAX) timeout_us = std::min(timeout_us, pads_due_us_ - now);
    // A held key brings the window system's own repeats, which the machine
    // ignores: the wait goes on through them instead of waking the program.
    // Anything else ends it, and so does a signal.
    SDL_PumpEvents();
    bool news = take_events();
    int64_t until = now + timeout_us;
    audio_took_ = false;
    for (int64_t left = timeout_us; !news && !audio_took_ && left > 0; left = until - steady_us()) {
        if (!wait_events(left)) break;
        news = take_events();
        until = std::min(until, pads_due_us_);  // a change of the input devices brings looks of its own
    }
    keys_.flush();
    // A wait that ended found the queue empty at its end: that is the last look.
    last_look_us_ = steady_us();
}

// SDL's own wait looks at the queue again before and after it sleeps, each
// look a handful of system calls; on X the program sleeps on the
// connection itself, and looks only when something came. (Events that SDL's
// other threads post wait for the next look: none of them is urgent.)
// False when nothing came in time, or a signal ended the wait.
bool SdlHost::wait_events(int64_t timeout_us) {
    timeout_us = std::min<int64_t>(timeout_us, 1'000'000'000);
    if (x_fd_ < 0) return SDL_WaitEventTimeout(nullptr, static_cast<int>((timeout_us + 999) / 1000)) != 0;
    // The connection, the sound device's takes, the system's input devices.
    pollfd p[3] = {{x_fd_, POLLIN, 0}, {feed_.wake_fd, POLLIN, 0}, {pads_.devices_fd(), POLLIN, 0}};
    const timespec t{static_cast<time_t>(timeout_us / 1'000'000), static_cast<long>(timeout_us % 1'000'000 * 1000)};
    if (ppoll(p, 3, &t, nullptr) <= 0) return false;
    if (p[1].revents & POLLIN) note_audio_take();
    if (p[2].revents & POLLIN) {
        const int64_t now = steady_us();
        pads_.devices_changed(now);
        pads_due_us_ = pads_.update(now);
    }
    if (p[0].revents) SDL_PumpEvents();
    return true;
}

// The device took samples: a sound waiting for room in the queue looks again.
void SdlHost::note_audio_take() {
    uint64_t takes = 0;
    [[maybe_unused]] const ssize_t got = read(feed_.wake_fd, &takes, sizeof takes);
    audio_took_ = true;
    machine().snd.device_took = true;
}

// Hands on every event SDL has collected, without looking at the connection
// again per event; true when one of them was for the machine.
bool SdlHost::take_events() {
    SDL_Event event;
    bool news = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        news = news || !ignored(event);
        handle(event);
    }
    // Every button event SDL made is handed on: a time left over has none.
    x_button_times_.clear();
    x_button_us_ = -1;
    return news;
}

// Events the machine makes nothing of: the X events behind SDL's own, and a
// held key's repeats with their text.
bool SdlHost::ignored(const SDL_Event& event) {
    switch (event.type) {
    case SDL_SYSWMEVENT: return true;
    case SDL_KEYDOWN: repeat_text_ = event.key.repeat != 0; return repeat_text_;
    case SDL_TEXTINPUT: return repeat_text_;
    default: repeat_text_ = false; return false;
    }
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
        const int64_t at = button_time(event.button);  // taken for every button, so none keeps another's
        if (button < 0) break;
        mouse_move(to_screen_x(event.button.x), to_screen_y(event.button.y));
        mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN, at);
        break;
    }
    default:
        break;
    }
}

// SDL shows each event to its watchers as it makes it, on the thread that
// reads the X connection, right after the X event behind it, while that X
// event is still whole: SDL 3 keeps an X Input event's data only for that
// moment, and the X event that reaches the queue has lost it. So the time of
// each button's X event is taken here and paired with the SDL button event
// that follows it, which the queue hands on in the same order.
int SDLCALL SdlHost::watch(void* host, SDL_Event* event) {
    auto& self = *static_cast<SdlHost*>(host);
    switch (event->type) {
    case SDL_SYSWMEVENT: self.note_x_event(*event->syswm.msg); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        self.x_button_times_.push_back(self.x_button_us_);
        self.x_button_us_ = -1;
        break;
    default: break;
    }
    return 1;
}

void SdlHost::note_x_event(const SDL_SysWMmsg& msg) {
    Time ms = 0;
    bool button = false;
    if (msg.subsystem != SDL_SYSWM_X11 || !input_time(msg.msg.x11.event, xi_opcode_, ms, button)) return;
    // The server's 32-bit milliseconds go round every 49.7 days.
    if (x_offset_us_ == INT64_MAX) x_last_ms_ = static_cast<uint32_t>(ms);
    else x_last_ms_ += static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(x_last_ms_));
    x_offset_us_ = std::min(x_offset_us_, now_us() - 1000 * x_last_ms_);
    if (button) x_button_us_ = 1000 * x_last_ms_ + x_offset_us_;
}

// The time the button moved, not the time the program got round to
// collecting it: a click made while the program was busy is due at once,
// press and release together, as on the PC. The X server says when; without
// it SDL's stamp, made when SDL read the event, is the best there is.
int64_t SdlHost::button_time(const SDL_MouseButtonEvent& button) {
    const int64_t now = now_us();
    const int64_t x_us = x_button_times_.empty() ? -1 : x_button_times_.front();
    if (!x_button_times_.empty()) x_button_times_.pop_front();
    if (x_us >= 0) return std::min(x_us, now);
    const int64_t age_ms = static_cast<int64_t>(SDL_GetTicks() - button.timestamp);
    return now - 1000 * std::max<int64_t>(age_ms, 0);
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

// A window of whole factors with 32-bit pixels takes the picture straight
// from the framebuffer, each pixel widened to scale x scale; others through
// a 640 x 480 copy in the window's format and SDL's scaling.
bool SdlHost::direct(const SDL_Surface* surface, const Layout& l) {
    return surface->format->BytesPerPixel == 4 && l.dw % screen_width == 0 && l.dw / screen_width >= 1 &&
           l.dh == l.dw / screen_width * screen_height;
}

void SdlHost::present() {
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface) return;
    const Machine& m = machine();
    const Layout l = layout(surface);
    const bool whole = !(l == shown_) || l.dw % screen_width != 0;

    // What to send: the damage, and the pointer's old and new places.
    const Damage region =
        region_to_send(whole ? Damage{0, 0, screen_width - 1, screen_height - 1} : m.damage, m.mouse, pointer_);
    if (region.empty()) return;
    if (whole) fill_letterbox(surface, l.x, l.y, l.dw, l.dh);

    std::array<SDL_Rect, Damage::max_parts> sent{};
    int n = 0;
    if (direct(surface, l)) {
        for (int i = 0; i < region.count; ++i)
            if (!region.parts[i].empty()) sent[n++] = draw_scaled(surface, l, region.parts[i]);
    } else {
        if (!frame_) {
            // The picture in the window's own format, so that scaling is a plain copy.
            const Uint32 format = surface->format->BytesPerPixel == 4 ? surface->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
            frame_ = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format);
            if (!frame_) return;
        }
        auto* pixels = static_cast<uint32_t*>(frame_->pixels);
        const int pitch = frame_->pitch / 4;
        convert_region(m.gfx, frame_->format, region, pixels, pitch);
        // Only the window's copy gets the pointer; the framebuffer never holds it.
        if (m.mouse.counter >= 0) draw_pointer(pixels, pitch, m.mouse.x, m.mouse.y);
        SDL_Rect src{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
        sent[n++] = window_rect(l, src);
        SDL_BlitScaled(frame_, &src, surface, &sent[0]);
    }
    long area = 0;
    for (int i = 0; i < n; ++i) area += long{sent[i].w} * sent[i].h;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (area <= long{surface->w} * surface->h / put_share && put_ready(surface)) {
        auto* display = static_cast<Display*>(x_display_);
        for (int i = 0; i < n; ++i)
            XPutImage(display, x_window_, static_cast<GC>(put_gc_), static_cast<XImage*>(put_image_), sent[i].x,
                      sent[i].y, sent[i].x, sent[i].y, static_cast<unsigned>(sent[i].w),
                      static_cast<unsigned>(sent[i].h));
        XFlush(display);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), n);
    }
    shown_ = l;
    if (!frame_shown_) first_frame_shown();
    // Looking for gamepads walks the system's input devices: not before the
    // player sees the game (and again after the window was closed).
    if (pads_.open()) want_x_events();
}

// Plain image requests from the window surface's own pixels, where the
// window's visual takes them as they are: 32 bits a pixel, the same masks.
// Each new window surface is looked at once; one they do not suit goes
// through SDL.
bool SdlHost::put_ready(SDL_Surface* surface) {
    if (put_surface_ == surface && put_w_ == surface->w && put_h_ == surface->h && put_pixels_ == surface->pixels)
        return put_image_ != nullptr;
    close_put();
    put_surface_ = surface;
    put_w_ = surface->w, put_h_ = surface->h;
    put_pixels_ = surface->pixels;
    if (!x_display_) return false;
    auto* display = static_cast<Display*>(x_display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, x_window_, &a) || a.depth < 24) return false;
    if (!put_gc_) put_gc_ = XCreateGC(display, x_window_, 0, nullptr);
    if (!put_gc_) return false;
    const SDL_PixelFormat& f = *surface->format;
    if (f.BytesPerPixel != 4 || a.visual->red_mask != f.Rmask || a.visual->green_mask != f.Gmask ||
        a.visual->blue_mask != f.Bmask)
        return false;
    XImage* image = XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                                 static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                                 static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (!image) return false;
    if (image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    put_image_ = image;
    return true;
}

void SdlHost::close_put() {
    if (put_image_) {
        auto* image = static_cast<XImage*>(put_image_);
        image->data = nullptr;  // the pixels are SDL's
        XDestroyImage(image);
    }
    put_image_ = nullptr;
    put_surface_ = nullptr;
    put_pixels_ = nullptr;
}

SDL_Rect SdlHost::window_rect(const Layout& l, const SDL_Rect& src) {
    return {l.x + src.x * l.dw / screen_width, l.y + src.y * l.dh / screen_height, src.w * l.dw / screen_width,
            src.h * l.dh / screen_height};
}

// One box of the screen into the window, through palette and DAC, with the
// pointer over it; returns where it went in the window.
SDL_Rect SdlHost::draw_scaled(SDL_Surface* surface, const Layout& l, const Box& box) {
    const Machine& m = machine();
    const int scale = l.dw / screen_width;
    if (table_format_ != surface->format->format || table_dac_ != m.gfx.dac || table_palette_ != m.gfx.palette) {
        const std::array<Rgb8, 256> colours = shown_colours(m.gfx);
        for (size_t i = 0; i < table_.size(); ++i)
            table_[i] = SDL_MapRGB(surface->format, colours[i][0], colours[i][1], colours[i][2]);
        table_format_ = surface->format->format, table_dac_ = m.gfx.dac, table_palette_ = m.gfx.palette;
    }
    const bool pointer = m.mouse.counter >= 0;
    std::array<uint32_t, screen_width> row{};
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const int width = (box.x2 - box.x1 + 1) * scale;
    for (int y = box.y1; y <= box.y2; ++y) {
        const uint8_t* src = &m.gfx.screen[y * screen_width];
        for (int x = box.x1; x <= box.x2; ++x) row[x] = table_[src[x]];
        if (pointer) draw_pointer_row(row.data(), y, m.mouse.x, m.mouse.y);
        auto* first = reinterpret_cast<uint32_t*>(base + (l.y + y * scale) * surface->pitch) + l.x + box.x1 * scale;
        uint32_t* out = first;
        for (int x = box.x1; x <= box.x2; ++x)
            for (int k = 0; k < scale; ++k) *out++ = row[x];
        for (int k = 1; k < scale; ++k)
            std::memcpy(reinterpret_cast<uint8_t*>(first) + k * surface->pitch, first, width * sizeof(uint32_t));
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return window_rect(l, {box.x1, box.y1, box.x2 - box.x1 + 1, box.y2 - box.y1 + 1});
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

}  // namespace hosts
