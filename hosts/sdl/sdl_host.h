// SPDX-License-Identifier: GPL-2.0-or-later
// The host for a person at a Linux desktop: an SDL2 window that shows the
// framebuffer scaled by whole factors, the keyboard and mouse of the window,
// and the default audio output. A present converts and sends only the part of
// the picture that changed, so a falling piece costs a few cells, not a frame.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <thread>

#include "hosts/sdl/gamepad.h"
#include "hosts/sdl/keymap.h"
#include "hosts/shared/picture.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace hosts {
using namespace pc;

// Converts the whole framebuffer through palette and DAC into 32-bit ARGB
// pixels, pitch pixels to a row (at least screen_width).
void convert_frame(const Graphics& gfx, uint32_t* argb, int pitch = screen_width);

// Converts the region of the framebuffer into pixels of the given 32-bit
// format, at the same places in a picture of pitch pixels to a row.
void convert_region(const Graphics& gfx, const SDL_PixelFormat* format, const Damage& region, uint32_t* pixels,
                    int pitch);

class SdlHost : public Host {
public:
    // What the device's thread shares with the program: the queue, under
    // SDL_LockAudioDevice, and an eventfd it counts up at each take from it,
    // which ends the program's wait on the X connection.
    struct AudioFeed {
        std::deque<float> queue;
        int wake_fd = -1;
    };
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    bool open_video() override;
    void close_video() override;
    bool has_mouse() override { return true; }  // a desktop always has a pointer
    bool open_audio() override;

    int64_t now_us() override;
    void pump(int64_t timeout_us) override;
    void present() override;
    bool frame_before_sleep() override { return true; }  // each wake-up costs the computer

    int audio_rate() override;
    int audio_buffer() override;
    bool audio_heard() override;
    void queue_audio(const float* samples, size_t count) override;
    int64_t audio_pending_us() override;
    void drop_audio(size_t keep) override;
    bool audio_wakes() override { return x_fd_ >= 0 && feed_.wake_fd >= 0; }

    [[noreturn]] void halt(int code) override;

private:
    // Where the picture stands in the window: a whole factor when the window
    // is at least 640 x 480, letterboxed in black.
    struct Layout {
        int w = 0, h = 0;                  // the window surface
        int x = 0, y = 0, dw = 0, dh = 0;  // the picture in it
        bool operator==(const Layout&) const = default;
    };
    Layout layout(const SDL_Surface* surface) const;
    int to_screen_x(int window_x) const;
    int to_screen_y(int window_y) const;
    void handle(const SDL_Event& event);
    bool ignored(const SDL_Event& event);
    static int SDLCALL watch(void* host, SDL_Event* event);
    void note_x_event(const SDL_SysWMmsg& msg);
    int64_t button_time(const SDL_MouseButtonEvent& button);
    bool wait_events(int64_t timeout_us);
    void note_audio_take();
    bool take_events();
    void want_x_events();
    void open_audio_device();
    int64_t rest_audio_if_idle();
    bool wake_audio();
    void first_frame_shown();
    static bool direct(const SDL_Surface* surface, const Layout& l);
    static SDL_Rect window_rect(const Layout& l, const SDL_Rect& src);
    SDL_Rect draw_scaled(SDL_Surface* surface, const Layout& l, const Box& box);
    void close_audio();
    bool put_ready(SDL_Surface* surface);
    void close_put();

    SDL_Window* window_ = nullptr;
    int x_fd_ = -1;                 // the X server connection, when the window is on X
    SDL_Surface* frame_ = nullptr;  // the picture at 640 x 480 in the window's format, made when a window needs it
    // The window's pixel of each framebuffer byte, and what it was made from.
    std::array<uint32_t, 256> table_{};
    Uint32 table_format_ = 0;
    std::array<Rgb, 256> table_dac_{};
    std::array<uint8_t, 16> table_palette_{};
    Layout shown_;                 // the layout of the last present
    PointerBox pointer_;           // where the pointer was drawn
    SDL_AudioDeviceID audio_ = 0;  // 0 while the device rests, or without one
    static constexpr int64_t audio_rest_after_us = 1'000'000;
    bool audio_resting_ = false;         // closed after a quiet second; opens for the next sound
    int64_t audio_empty_since_us_ = -1;  // steady time the queue was first seen empty
    std::thread audio_closer_;           // closes the resting device
    bool audio_wanted_ = false;          // the machine has a sound card
    bool audio_tried_ = false;           // the device was opened, or failed to
    int audio_rate_ = 48000;             // the device's own rate once it opened
    int audio_buffer_ = 2048;            // what its thread takes at a time
    AudioFeed feed_;
    bool audio_took_ = false;    // the last wait ended at a take
    int64_t silent_end_us_ = 0;  // without a device: when the queued sound would end
    // TUMBLOX_SOUND_LOG names a file that gets a line for each piece of sound
    // queued: its steady time and length in microseconds and what was queued
    // before it (bench/input_cost.sh plays the same in its plain window).
    std::FILE* sound_log_ = nullptr;
    bool frame_shown_ = false;  // the first frame reached the window
    KeyMapper keys_;
    bool repeat_text_ = false;  // the text input that follows is a repeat's
    Gamepads pads_;
    int64_t pads_due_us_ = INT64_MAX;  // steady time the pads are next read or looked for
    static constexpr int64_t look_again_after_us = 500;
    int64_t last_look_us_ = INT64_MIN / 2;  // steady time of the last look at the event queue
    // A small change goes to the X server as plain image requests, which need
    // no answer: SDL's own present waits for the server to have read its
    // shared memory, a wake-up at every frame. Set up for the window surface
    // they were made for; null where the window is not on X.
    void* x_display_ = nullptr;                 // Display*
    unsigned long x_window_ = 0;                // Window
    void* put_gc_ = nullptr;                    // GC
    void* put_image_ = nullptr;                 // XImage* over the window surface's pixels
    const SDL_Surface* put_surface_ = nullptr;  // the surface looked at last, suited or not
    int put_w_ = 0, put_h_ = 0;
    const void* put_pixels_ = nullptr;
    // Beyond a quarter of the window, the shared memory's one copy costs less
    // than the requests' copies through the connection.
    static constexpr int put_share = 4;
    int xi_opcode_ = -1;  // the X Input extension's, through which SDL 3 reads the pointer
    // The X server's event times (milliseconds of its own clock, 32 bits):
    // the latest, widened to 64 bits, and the least difference seen between
    // an event's arrival on our clock and its time, which is the offset
    // between the two clocks plus the shortest delivery.
    int64_t x_last_ms_ = 0;
    int64_t x_offset_us_ = INT64_MAX;
    int64_t x_button_us_ = -1;            // our time of the X button event just seen, -1 none
    std::deque<int64_t> x_button_times_;  // those of the SDL button events in the queue, in order, -1 none
    int64_t start_local_us_ = 0;          // local wall clock when the host started (the program's entry)
    int64_t start_steady_us_ = 0;
};

}  // namespace hosts
