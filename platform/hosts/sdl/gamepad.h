// SPDX-License-Identifier: GPL-2.0-or-later
// The window's game controllers: opened as they are plugged in, closed as
// they go, their buttons and left stick handed to the machine's pad
// (platform/gamepad.h), which turns them into keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>

namespace platform {

class Gamepads {
public:
    Gamepads() = default;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads() { close(); }

    // Starts watching for controllers; those already plugged in arrive as
    // device-added events. A machine without the subsystem plays on without.
    // True when this call started SDL's subsystem.
    bool open();
    void close();
    // Takes the controller events; others pass untouched.
    void handle(const SDL_Event& event);
    // Reads the controllers and looks for new ones when that is due, which
    // queues their events; answers when it is due next (steady microseconds),
    // so that a wait for events ends in time for it.
    int64_t update(int64_t now_us);

private:
    void add(int device_index);
    void remove(SDL_JoystickID id);

    bool started_ = false;
    int64_t next_update_us_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
};

}  // namespace platform
