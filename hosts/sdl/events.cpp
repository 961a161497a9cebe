// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL host's events: the pump and its wait on the X connection, each
// event handed to the machine, and the X server's times of the buttons.
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include "hosts/sdl/sdl_parts.h"
#include "pc/input.h"

namespace hosts {
using namespace pc;

namespace {

void toggle_fullscreen(SDL_Window* window) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate_screen();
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

// The X events themselves, for the server's time of each button event.
// sdl2-compat stops handing them over at every start of a subsystem (the
// sound's, the controllers'), so they are asked for again after each.
void SdlHost::want_x_events() {
    if (x_fd_ >= 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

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
    case SDL_QUIT: request_close(); break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: request_close(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: invalidate_screen(); break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION: mouse_move(to_screen_x(event.motion.x), to_screen_y(event.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The side buttons have no place in the PC's driver; the wheel comes
        // as SDL_MOUSEWHEEL and is dropped with every other event not named here.
        const int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
        const int64_t at = button_time(event.button);  // taken for every button, so none keeps another's
        if (button < 0) break;
        mouse_move(to_screen_x(event.button.x), to_screen_y(event.button.y));
        mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN, at);
        break;
    }
    default: break;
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

int SdlHost::to_screen_x(int window_x) const {
    return shown_.dw > 0 ? clamp_x((window_x - shown_.x) * screen_width / shown_.dw) : clamp_x(window_x);
}

int SdlHost::to_screen_y(int window_y) const {
    return shown_.dh > 0 ? clamp_y((window_y - shown_.y) * screen_height / shown_.dh) : clamp_y(window_y);
}

}  // namespace hosts
