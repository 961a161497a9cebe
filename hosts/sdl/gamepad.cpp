// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/gamepad.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

#include "pc/gamepad.h"

namespace hosts {
using namespace pc;

namespace {

// SDL would read the controllers and look for new ones at every look at the
// event queue, hundreds of times a second while the game plays. An open
// controller is read as often as a mouse reports. Without one, SDL looks for
// new ones only when the program is awake anyway, and when the system's
// input devices change: a device node comes before the system has given it
// its owner and rights, so SDL looks again a few times after each change.
constexpr int64_t read_every_us = 10'000;
constexpr int64_t look_for_new_every_us = 100'000;
constexpr std::array<int64_t, 4> looks_after_change_us = {0, 100'000, 500'000, 2'000'000};

// The controller's buttons that play; the others give nothing.
bool pad_button_of(Uint8 button, PadButton& out) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::a; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::b; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::right; return true;
    default: return false;
    }
}

}  // namespace

bool Gamepads::open() {
    if (started_) return false;
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    next_update_us_ = 0;
    if (started_ && devices_fd_ < 0) {
        devices_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (devices_fd_ >= 0 &&
            inotify_add_watch(devices_fd_, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO) < 0) {
            ::close(devices_fd_);
            devices_fd_ = -1;
        }
    }
    return started_;
}

void Gamepads::devices_changed(int64_t now_us) {
    alignas(inotify_event) char buffer[4096];
    while (read(devices_fd_, buffer, sizeof buffer) > 0) {}
    change_us_ = now_us;
    looks_done_ = 0;
}

int64_t Gamepads::update(int64_t now_us) {
    if (!started_) return INT64_MAX;
    if (!open_.empty()) {
        if (now_us >= next_update_us_) {
            SDL_GameControllerUpdate();
            next_update_us_ = now_us + read_every_us;
        }
        return next_update_us_;
    }
    // No controller: SDL's device events bring a new one.
    int64_t look_due = INT64_MAX;
    if (looks_done_ < looks_after_change_us.size()) look_due = change_us_ + looks_after_change_us[looks_done_];
    if (now_us >= look_due || now_us >= next_update_us_) {
        SDL_GameControllerUpdate();
        next_update_us_ = now_us + look_for_new_every_us;
        while (looks_done_ < looks_after_change_us.size() && change_us_ + looks_after_change_us[looks_done_] <= now_us)
            ++looks_done_;
    }
    if (!open_.empty()) return now_us + read_every_us;
    return looks_done_ < looks_after_change_us.size() ? change_us_ + looks_after_change_us[looks_done_] : INT64_MAX;
}

void Gamepads::close() {
    if (!started_) return;
    for (auto& [id, controller] : open_) {
        pad_removed(id);
        SDL_GameControllerClose(controller);
    }
    open_.clear();
    if (devices_fd_ >= 0) ::close(devices_fd_);
    devices_fd_ = -1;
    looks_done_ = SIZE_MAX;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void Gamepads::handle(const SDL_Event& event) {
    if (!started_) return;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadButton button;
        if (open_.count(event.cbutton.which) && pad_button_of(event.cbutton.button, button))
            pad_button(event.cbutton.which, button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (open_.count(event.caxis.which) && event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad_stick_x(event.caxis.which, event.caxis.value);
        break;
    default: break;
    }
}

void Gamepads::add(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (open_.count(id)) {  // announced twice: keep the one already open
        SDL_GameControllerClose(controller);
        return;
    }
    open_[id] = controller;
}

void Gamepads::remove(SDL_JoystickID id) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    pad_removed(id);  // a stick held while the cable came out must not repeat for ever
    SDL_GameControllerClose(it->second);
    open_.erase(it);
}

}  // namespace hosts
