// The window's game controllers: opened as they are plugged in, closed as
// they go, their buttons and left stick handed to the machine's pad
// (platform/gamepad.h), which turns them into keys.
#pragma once

#include <SDL.h>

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
    void open();
    void close();
    // Takes the controller events; others pass untouched.
    void handle(const SDL_Event& event);

private:
    void add(int device_index);
    void remove(SDL_JoystickID id);

    bool started_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
};

}  // namespace platform
