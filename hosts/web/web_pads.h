// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's game controllers (the Gamepad API) as the machine's pads
// (pc/gamepad.h), read as the window reads its controllers: the
// buttons by the API's standard mapping, the left stick's horizontal axis.
// The browser tells no changes, only states, so a connected pad is read
// after every wait, and waits last at most read_every_us while one is there.
// A browser that a page listens to for pads looks for them many times a
// second, whether one is plugged in or not: the page listens only while the
// player has its "Game controller" switch on.
#pragma once

#include <array>
#include <cstdint>

namespace hosts {

class WebPads {
public:
    static constexpr int64_t read_every_us = 10'000;

    // Starts listening for pads coming and going; stop() ends it, and the
    // pads seen are unplugged for the machine (their buttons let go).
    void listen();
    void stop();
    bool any() const { return connected_ > 0; }
    // Hands every change since the last read to the machine.
    void read();

    void connected(int index);
    void disconnected(int index);

private:
    struct Seen {
        bool connected = false;
        uint32_t buttons = 0;  // bit n: standard button n held
        int stick_x = 0;
    };
    std::array<Seen, 8> pads_{};
    int connected_ = 0;
    bool listening_ = false;
};

}  // namespace hosts
