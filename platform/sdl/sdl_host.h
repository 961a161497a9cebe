// The host for a person at a Linux desktop: an SDL2 window that shows the
// framebuffer scaled by whole factors, the keyboard and mouse of the window,
// and the default audio output.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/sdl/keymap.h"

namespace platform {

// Converts the whole framebuffer through palette and DAC into 32-bit ARGB
// pixels, pitch pixels to a row (at least screen_width).
void convert_frame(const Graphics& gfx, uint32_t* argb, int pitch = screen_width);

// Draws the mouse pointer with its tip at (x, y) into an ARGB picture of the
// screen, clipped to the screen.
void draw_pointer(uint32_t* argb, int pitch, int x, int y);

class SdlHost : public Host {
public:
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

    void queue_audio(const uint8_t* samples, size_t count) override;
    int64_t audio_pending_us() override;

    [[noreturn]] void halt(int code) override;

private:
    void handle(const SDL_Event& event);
    void close_audio();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    KeyMapper keys_;
    int64_t start_local_us_ = 0;  // local wall clock when the host started
    int64_t start_steady_us_ = 0;
};

}  // namespace platform
