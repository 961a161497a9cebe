// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/sdl/gamepad.h"

#include "platform/gamepad.h"

namespace platform {

namespace {

// SDL would read the controllers and look for new ones at every look at the
// event queue, hundreds of times a second while the game plays. An open
// controller is read as often as a mouse reports; a new one is noticed
// within half a second.
constexpr int64_t read_every_us = 10'000;
constexpr int64_t look_for_new_every_us = 500'000;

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
    return started_;
}

int64_t Gamepads::update(int64_t now_us) {
    if (!started_) return INT64_MAX;
    if (now_us >= next_update_us_) {
        SDL_GameControllerUpdate();
        next_update_us_ = now_us + (open_.empty() ? look_for_new_every_us : read_every_us);
    }
    return next_update_us_;
}

void Gamepads::close() {
    if (!started_) return;
    for (auto& [id, controller] : open_) {
        pad_removed(id);
        SDL_GameControllerClose(controller);
    }
    open_.clear();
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

}  // namespace platform
