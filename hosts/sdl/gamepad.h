// SPDX-License-Identifier: GPL-2.0-or-later
// The window's game controllers: opened as they are plugged in, closed as
// they go, their buttons and left stick handed to the machine's pad
// (pc/gamepad.h), which turns them into keys.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace hosts {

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
    // queues their events; answers when it is due next (steady microseconds,
    // INT64_MAX when nothing is), so that a wait for events ends in time for it.
    int64_t update(int64_t now_us);
    // Readable when the system's input devices changed (-1 when it cannot
    // be watched); a wait watches it and calls devices_changed.
    int devices_fd() const { return devices_fd_; }
    void devices_changed(int64_t now_us);

private:
    void add(int device_index);
    void remove(SDL_JoystickID id);

    bool started_ = false;
    int64_t next_update_us_ = 0;
    int devices_fd_ = -1;
    int64_t change_us_ = 0;         // steady time the devices last changed
    size_t looks_done_ = SIZE_MAX;  // of the looks after that change (SIZE_MAX: none due)
    std::map<SDL_JoystickID, SDL_GameController*> open_;
};

}  // namespace hosts
