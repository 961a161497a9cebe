// SPDX-License-Identifier: GPL-2.0-or-later
// The real program with a virtual game controller, for the end-to-end test
// of the gamepad. The test writes commands, one a line, to the FIFO pad.fifo
// that the program makes in its folder; a thread here carries them out on
// the virtual controller, which SDL then reports like one on a cable:
//   plug                          plugs the controller in
//   press NAME, release NAME      a button: a b back start up down left right
//   stick VALUE                   the left stick across, -32768 to 32767
#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "game/entry.h"
#include "hosts/shared/desktop.h"
#include "pc/machine.h"
#include "toolkit/screen/startup.h"

namespace {

const std::map<std::string, SDL_GameControllerButton> buttons = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

SDL_Joystick* plug() {
    // The host starts the controller subsystem with its window.
    while (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Tumblox test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

void drive(const char* fifo) {
    std::ifstream commands(fifo);  // waits for the test to open it
    SDL_Joystick* pad = nullptr;
    for (std::string command; commands >> command;) {
        if (command == "plug") {
            pad = plug();
        } else if (command == "press" || command == "release") {
            std::string name;
            commands >> name;
            if (pad && buttons.count(name))
                SDL_JoystickSetVirtualButton(pad, buttons.at(name), command == "press" ? 1 : 0);
        } else if (command == "stick") {
            int value = 0;
            commands >> value;
            if (pad) SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    mkfifo("pad.fifo", 0600);
    pc::reset(hosts::desktop_host());
    pc::machine().args.assign(argv + 1, argv + argc);
    std::thread(drive, "pad.fifo").detach();
    toolkit::startup();
    game::entry();
}
