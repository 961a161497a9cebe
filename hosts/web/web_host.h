// SPDX-License-Identifier: GPL-2.0-or-later
// The host for a person at a web page: a 640 x 480 canvas that the page
// scales by whole factors, the page's keyboard, mouse and gamepad events,
// Web Audio, and a working folder kept in the browser's IndexedDB. The
// program's busy waits yield to the browser (ASYNCIFY), so events arrive and
// the picture shows while the program believes it is polling.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/shared/picture.h"
#include "hosts/web/dom_keys.h"
#include "hosts/web/web_pads.h"
#include "pc/host.h"
#include "pc/keyboard.h"

namespace hosts {
using namespace pc;

class WebHost final : public Host {
public:
    WebHost();

    bool open_video() override;
    void close_video() override {}
    bool has_mouse() override { return true; }  // a page always has a pointer
    bool open_audio() override;

    int64_t now_us() override;
    int64_t event_time_us() override;
    void pump(int64_t timeout_us) override;
    void present() override;

    int audio_rate() override;
    void queue_audio(const float* samples, size_t count) override;
    int64_t audio_pending_us() override;
    bool audio_heard() override;
    void drop_audio(size_t keep) override;

    [[noreturn]] void halt(int code) override;

    DomKeys& keys() { return keys_; }
    // The page's "Game controller" switch.
    void use_pads(bool on);

    // A mouse event as the page gave it: a move, or a button (-1 for none).
    struct MouseEvent {
        int x = 0, y = 0;
        int button = -1;
        bool down = false;
    };
    void collect(const MouseEvent& e);

private:
    void hand_on_mouse();
    void tell_key_use();
    void look_for_mouse();
    int64_t waited_so_far_us() const;

    std::vector<uint32_t> picture_;  // the canvas's copy, RGBA bytes
    PointerBox pointer_;
    DomKeys keys_;
    WebPads pads_;
    bool listening_ = false;
    bool mouse_seen_ = false;         // a mouse, not a finger, has moved or clicked on the page
    KeyUse told_use_ = KeyUse::game;  // what the page was told last
    double last_yield_ms_ = 0;
    std::vector<MouseEvent> collected_;  // come during the wait under way
    // A test clock (given in the page's address) counts only the time the
    // program waited, so a run starts exactly like one on the test machine.
    bool test_clock_ = false;
    int64_t clock_us_ = 0;
    double wait_start_ms_ = -1;  // the wait under way began then; -1: none
    int64_t wait_timeout_us_ = 0;
};

}  // namespace hosts
