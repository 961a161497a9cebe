// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "hosts/shared/desktop.h"
#include "pc/input.h"
#include "pc/machine.h"
#include "pc/signals.h"

// Asked by the page before the tab closes: a close that loses unsaved edits
// gets the browser's own question.
extern "C" EMSCRIPTEN_KEEPALIVE int tumblox_unsaved_work() { return pc::unsaved_work() ? 1 : 0; }

// Called by the page when the tab is hidden, frozen or closing, in the
// middle of one of the program's waits: what a discarded tab would lose is
// kept now, and the game pauses.
extern "C" EMSCRIPTEN_KEEPALIVE void tumblox_put_away() { pc::put_away(); }

// The page's side of the host lives in host.js (Module.host). The bodies
// are JavaScript, which the C++ layout would break.
// clang-format off
EM_JS(double, host_local_start_us, (), { return Module.host.localStartUs(); });
EM_JS(double, host_test_clock_us, (), { return Module.host.testClockUs(); });
EM_JS(double, host_steady_ms, (), { return performance.now(); });
EM_JS(int, host_open_canvas, (), { return Module.host.openCanvas() ? 1 : 0; });
EM_JS(void, host_put_picture, (const void* rgba, int x, int y, int w, int h),
      { Module.host.putPicture(rgba, x, y, w, h); });
EM_JS(int, host_to_screen, (double client_x, double client_y),
      { return Module.host.toScreen(client_x, client_y); });
EM_JS(void, host_wake, (), { Module.host.wake(); });
EM_JS(void, host_toggle_fullscreen, (), { Module.host.toggleFullscreen(); });
EM_JS(int, host_open_audio, (), { return Module.host.openAudio() ? 1 : 0; });
EM_JS(int, host_audio_rate, (), { return Module.host.audioRate(); });
EM_JS(void, host_queue_audio, (const float* samples, int count), { Module.host.queueAudio(samples, count); });
EM_JS(double, host_audio_pending_us, (), { return Module.host.audioPendingUs(); });
EM_JS(int, host_audio_heard, (), { return Module.host.audioHeard() ? 1 : 0; });
EM_JS(void, host_drop_audio, (double keep), { Module.host.dropAudio(keep); });
EM_JS(int, host_end_request, (), { return Module.host.endRequest(); });
EM_JS(int, host_pads_wanted, (), { return Module.host.padsWanted() ? 1 : 0; });
EM_JS(int, host_mouse_seen, (), { return Module.host.mouseSeen() ? 1 : 0; });
EM_JS(void, host_key_use, (int use), { Module.host.keyUse(use); });
EM_ASYNC_JS(int, host_wait, (double timeout_ms), { return await Module.host.wait(timeout_ms) ? 1 : 0; });
EM_ASYNC_JS(void, host_close, (int code), { await Module.host.close(code); });
// clang-format on

namespace hosts {
using namespace pc;

namespace {

// Events reach the program only while it yields; a program that never waits
// still yields this often, so the page keeps answering and painting.
constexpr double yield_every_ms = 10;
constexpr int64_t clock_read_us = 20;  // what a clock read costs on the test clock

uint32_t rgba(const Rgb8& c) { return 0xFF000000u | uint32_t{c[2]} << 16 | uint32_t{c[1]} << 8 | c[0]; }

WebHost& the_host();

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void*) {
    const DomKeyEvent key{e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0, e->repeat != 0};
    DomKeys& keys = the_host().keys();
    const bool taken = type == EMSCRIPTEN_EVENT_KEYDOWN ? keys.down(key) : keys.up(key);
    if (keys.take_fullscreen_request()) host_toggle_fullscreen();
    host_wake();
    return taken;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    the_host().keys().release_all();
    return false;
}

WebHost::MouseEvent mouse_event(const EmscriptenMouseEvent* e, int button = -1, bool down = false) {
    const int packed = host_to_screen(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    return {packed >> 16, packed & 0xFFFF, button, down};
}

EM_BOOL on_mouse_move(int, const EmscriptenMouseEvent* e, void*) {
    the_host().collect(mouse_event(e));
    host_wake();
    return false;
}

EM_BOOL on_mouse_button(int type, const EmscriptenMouseEvent* e, void*) {
    // The browser counts left 0, middle 1, right 2; the mouse driver left, right, middle.
    const int button = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
    if (button < 0) return false;
    the_host().collect(mouse_event(e, button, type == EMSCRIPTEN_EVENT_MOUSEDOWN));
    host_wake();
    return true;
}

}  // namespace

WebHost::WebHost() : picture_(screen_width * screen_height, 0xFF000000u) {
    // No shell set the process's umask, and Emscripten's own is 0777: the
    // files the program creates would be unreadable after their first write.
    ::umask(022);
    const double test_clock = host_test_clock_us();
    test_clock_ = test_clock >= 0;
    clock_us_ = static_cast<int64_t>(test_clock_ ? test_clock : host_local_start_us());
    last_yield_ms_ = host_steady_ms();
}

bool WebHost::open_video() {
    if (!host_open_canvas()) return false;
    if (!listening_) {
        const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        // Keys are the game's while the picture has the focus, and the page's
        // own everywhere else.
        emscripten_set_keydown_callback("#screen", nullptr, true, on_key);
        emscripten_set_keyup_callback("#screen", nullptr, true, on_key);
        emscripten_set_blur_callback("#screen", nullptr, true, on_blur);
        // Presses count on the picture only; moves and releases anywhere, so
        // a drag that leaves the picture still ends.
        emscripten_set_mousedown_callback("#screen", nullptr, true, on_mouse_button);
        emscripten_set_mouseup_callback(page, nullptr, true, on_mouse_button);
        emscripten_set_mousemove_callback(page, nullptr, true, on_mouse_move);
        if (host_pads_wanted()) use_pads(true);
        listening_ = true;
    }
    pointer_ = {};
    invalidate_screen();
    return true;
}

bool WebHost::open_audio() { return host_open_audio() != 0; }

int64_t WebHost::now_us() {
    if (test_clock_) return (clock_us_ += clock_read_us) + waited_so_far_us();
    // The page's monotonic clock advances the local time read at the start.
    return clock_us_ + static_cast<int64_t>(host_steady_ms() * 1000);
}

int64_t WebHost::event_time_us() {
    // Reading the test clock moves it on; an event's stamp must not.
    return test_clock_ ? clock_us_ + waited_so_far_us() : now_us();
}

// The page hands keys on in the middle of a wait, and a key's repeats count
// from the clock then: the test clock counts the part of the wait that has
// passed, or a key pressed late in a long wait would repeat as it ends.
int64_t WebHost::waited_so_far_us() const {
    if (wait_start_ms_ < 0) return 0;
    return std::min(static_cast<int64_t>((host_steady_ms() - wait_start_ms_) * 1000), wait_timeout_us_);
}

void WebHost::collect(const MouseEvent& e) { collected_.push_back(e); }

// The mouse's events reach the machine when the wait they came in ends,
// stamped then, as the window stamps the events it collects: the browser
// may take longer than a mouse report to end a wait, and a tap stamped
// when it came would be a whole click by the time the program looks.
void WebHost::hand_on_mouse() {
    for (const MouseEvent& e : collected_) {
        mouse_move(e.x, e.y);
        if (e.button >= 0) mouse_button(e.button, e.down, event_time_us());
    }
    collected_.clear();
}

void WebHost::pump(int64_t timeout_us) {
    const double start = host_steady_ms();
    tell_key_use();
    if (timeout_us <= 0 && start - last_yield_ms_ < yield_every_ms) return;
    timeout_us = std::max<int64_t>(timeout_us, 0);
    if (pads_.any()) timeout_us = std::min(timeout_us, WebPads::read_every_us);
    wait_start_ms_ = start;
    wait_timeout_us_ = timeout_us;
    const bool timed_out = host_wait(static_cast<double>(timeout_us) / 1000.0) != 0;
    wait_start_ms_ = -1;
    last_yield_ms_ = host_steady_ms();
    if (test_clock_) {
        // A wait that ran its full length counts exactly, as on the test machine.
        const auto waited = static_cast<int64_t>((last_yield_ms_ - start) * 1000);
        clock_us_ += timed_out ? timeout_us : std::min(waited, timeout_us);
    }
    // A closing tab, or another tab that takes the folder over, ends the
    // program as a signal ends it in the window.
    if (const int code = host_end_request(); code >= 0) end_from_outside(code);
    look_for_mouse();
    hand_on_mouse();
    pads_.read();
}

// The page learns what the keys are read for before the program waits for
// them: it shows a phone's keyboard for typing.
void WebHost::tell_key_use() {
    const KeyUse use = key_use();
    if (use == told_use_) return;
    told_use_ = use;
    host_key_use(static_cast<int>(use));
}

// A touch screen clicks with the finger, and an arrow where it last touched
// would only hide the picture: the pointer shows from the first mouse on.
void WebHost::look_for_mouse() {
    if (mouse_seen_ || !host_mouse_seen()) return;
    mouse_seen_ = true;
    invalidate_screen();
}

void WebHost::present() {
    const Machine& m = machine();
    const Damage region = region_to_send(m.damage, m.mouse, pointer_);
    if (region.empty()) return;
    const std::array<Rgb8, 256> colours = shown_colours(m.gfx);
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = rgba(colours[i]);
    for (int y = region.y1; y <= region.y2; ++y) {
        const uint8_t* src = &m.gfx.screen[y * screen_width];
        uint32_t* out = &picture_[y * screen_width];
        for (int x = region.x1; x <= region.x2; ++x) out[x] = table[src[x]];
    }
    // Only the canvas's copy gets the pointer; the framebuffer never holds it.
    if (m.mouse.counter >= 0 && mouse_seen_) draw_pointer(picture_.data(), screen_width, m.mouse.x, m.mouse.y);
    host_put_picture(picture_.data(), region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1);
}

int WebHost::audio_rate() { return host_audio_rate(); }

void WebHost::queue_audio(const float* samples, size_t count) {
    if (count > 0) host_queue_audio(samples, static_cast<int>(count));
}

int64_t WebHost::audio_pending_us() { return static_cast<int64_t>(host_audio_pending_us()); }

bool WebHost::audio_heard() { return host_audio_heard() != 0; }

void WebHost::drop_audio(size_t keep) { host_drop_audio(static_cast<double>(keep)); }

void WebHost::halt(int code) {
    std::fflush(stdout);
    host_close(code);  // the folder is saved and the closing page shown; it never returns
    __builtin_unreachable();
}

void WebHost::use_pads(bool on) {
    if (on) pads_.listen();
    else pads_.stop();
}

namespace {
WebHost& the_host() {
    static WebHost host;
    return host;
}
}  // namespace

// The program's entry asks for the host of the screen it runs on.
Host& desktop_host() { return the_host(); }

}  // namespace hosts

// The page's switch turned while the program runs.
extern "C" EMSCRIPTEN_KEEPALIVE void tumblox_use_pads(int on) { hosts::the_host().use_pads(on != 0); }
