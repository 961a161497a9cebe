// SPDX-License-Identifier: GPL-2.0-or-later
// The SDL host's window: opening it, the picture's layout in it (whole
// factors, letterboxed), and the present, which sends only what changed.
#include "hosts/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "hosts/sdl/sdl_parts.h"
#include "hosts/shared/picture.h"
#include "pc/input.h"
#include "pc/signals.h"

namespace hosts {
using namespace pc;

namespace {

uint32_t argb(const Rgb8& c) { return 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; }

// Xlib's own handler of a broken connection calls exit(), whose clean-up
// would talk to the dead server and wait for it for ever. This one keeps
// what must be kept and leaves at once; it never returns to Xlib.
int on_display_lost(Display*) { display_lost(); }

// Black where the picture does not reach; the picture's own area is left
// alone, as the blit covers it.
void fill_letterbox(SDL_Surface* surface, int x, int y, int dw, int dh) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const std::array<SDL_Rect, 4> bars{{{0, 0, surface->w, y},
                                        {0, y + dh, surface->w, surface->h - y - dh},
                                        {0, y, x, dh},
                                        {x + dw, y, surface->w - x - dw, dh}}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
}

// The reason first, in words a player can act on; the start-up's own "You
// need VGA" follows.
void say_no_display() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) std::fprintf(stderr, "Tumblox: cannot open the display %s - is DISPLAY set?\n", name);
    else std::fprintf(stderr, "Tumblox: cannot open a display - DISPLAY is not set\n");
}

}  // namespace

void convert_region(const Graphics& gfx, const SDL_PixelFormat* format, const Damage& region, uint32_t* pixels,
                    int pitch) {
    const std::array<Rgb8, 256> colours = shown_colours(gfx);
    std::array<uint32_t, 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = SDL_MapRGB(format, colours[i][0], colours[i][1], colours[i][2]);
    for (int y = region.y1; y <= region.y2; ++y) {
        const uint8_t* src = &gfx.screen[y * screen_width];
        uint32_t* out = pixels + y * pitch;
        for (int x = region.x1; x <= region.x2; ++x) out[x] = table[src[x]];
    }
}

void convert_frame(const Graphics& gfx, uint32_t* out, int pitch) {
    // Built afresh for every frame: 256 entries cost nothing beside 307,200
    // pixels, and a table that is never kept can never be stale.
    std::array<uint32_t, 256> table{};
    const std::array<Rgb8, 256> colours = shown_colours(gfx);
    for (size_t i = 0; i < table.size(); ++i) table[i] = argb(colours[i]);
    const uint8_t* src = gfx.screen.data();
    for (int y = 0; y < screen_height; ++y, src += screen_width, out += pitch)
        for (int x = 0; x < screen_width; ++x) out[x] = table[src[x]];
}

bool SdlHost::open_video() {
    if (window_) return true;
    const bool driver_named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (quietly([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }) != 0) {
        say_no_display();
        return false;
    }
    // Without a display SDL quietly settles for a driver nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        say_no_display();
        return false;
    }

    SDL_Rect usable{0, 0, screen_width, screen_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
    window_ = SDL_CreateWindow("Tumblox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                               screen_height * scale, SDL_WINDOW_RESIZABLE);
    // The window system's own shared-memory picture: a GPU renderer behind the
    // surface would redraw every pixel on each present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!window_ || !SDL_GetWindowSurface(window_)) {
        std::fprintf(stderr, "Tumblox: no window: %s\n", SDL_GetError());
        close_video();
        return false;
    }
    x_fd_ = -1;
    if (!std::strcmp(SDL_GetCurrentVideoDriver(), "x11")) {
        XSetIOErrorHandler(on_display_lost);
        SDL_AddEventWatch(watch, this);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            x_fd_ = ConnectionNumber(info.info.x11.display);
            x_display_ = info.info.x11.display;
            x_window_ = info.info.x11.window;
            int event = 0, error = 0;
            if (!XQueryExtension(info.info.x11.display, "XInputExtension", &xi_opcode_, &event, &error))
                xi_opcode_ = -1;
        }
    }
    want_x_events();
    SDL_ShowCursor(SDL_DISABLE);  // the machine draws its own pointer
    SDL_StartTextInput();
    shown_ = {};
    invalidate_screen();
    return true;
}

void SdlHost::close_video() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    pads_.close();
    close_put();
    if (put_gc_) XFreeGC(static_cast<Display*>(x_display_), static_cast<GC>(put_gc_));
    put_gc_ = nullptr;
    x_display_ = nullptr;
    x_window_ = 0;
    if (frame_) SDL_FreeSurface(frame_);
    if (window_) SDL_DestroyWindow(window_);
    frame_ = nullptr;
    window_ = nullptr;
    x_fd_ = -1;
    SDL_DelEventWatch(watch, this);
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SdlHost::Layout SdlHost::layout(const SDL_Surface* surface) const {
    Layout l{surface->w, surface->h};
    const int scale = std::min(l.w / screen_width, l.h / screen_height);
    if (scale >= 1) {
        l.dw = screen_width * scale, l.dh = screen_height * scale;
    } else {  // a window smaller than the picture shows it shrunk
        l.dw = std::min(l.w, l.h * screen_width / screen_height);
        l.dh = l.dw * screen_height / screen_width;
    }
    l.x = (l.w - l.dw) / 2, l.y = (l.h - l.dh) / 2;
    return l;
}

// A window of whole factors with 32-bit pixels takes the picture straight
// from the framebuffer, each pixel widened to scale x scale; others through
// a 640 x 480 copy in the window's format and SDL's scaling.
bool SdlHost::direct(const SDL_Surface* surface, const Layout& l) {
    return surface->format->BytesPerPixel == 4 && l.dw % screen_width == 0 && l.dw / screen_width >= 1 &&
           l.dh == l.dw / screen_width * screen_height;
}

void SdlHost::present() {
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface) return;
    const Machine& m = machine();
    const Layout l = layout(surface);
    const bool whole = !(l == shown_) || l.dw % screen_width != 0;

    // What to send: the damage, and the pointer's old and new places.
    const Damage region =
        region_to_send(whole ? Damage{0, 0, screen_width - 1, screen_height - 1} : m.damage, m.mouse, pointer_);
    if (region.empty()) return;
    if (whole) fill_letterbox(surface, l.x, l.y, l.dw, l.dh);

    std::array<SDL_Rect, Damage::max_parts> sent{};
    int n = 0;
    if (direct(surface, l)) {
        for (int i = 0; i < region.count; ++i)
            if (!region.parts[i].empty()) sent[n++] = draw_scaled(surface, l, region.parts[i]);
    } else {
        if (!frame_) {
            // The picture in the window's own format, so that scaling is a plain copy.
            const Uint32 format =
                surface->format->BytesPerPixel == 4 ? surface->format->format : Uint32{SDL_PIXELFORMAT_ARGB8888};
            frame_ = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, format);
            if (!frame_) return;
        }
        auto* pixels = static_cast<uint32_t*>(frame_->pixels);
        const int pitch = frame_->pitch / 4;
        convert_region(m.gfx, frame_->format, region, pixels, pitch);
        // Only the window's copy gets the pointer; the framebuffer never holds it.
        if (m.mouse.counter >= 0) draw_pointer(pixels, pitch, m.mouse.x, m.mouse.y);
        SDL_Rect src{region.x1, region.y1, region.x2 - region.x1 + 1, region.y2 - region.y1 + 1};
        sent[n++] = window_rect(l, src);
        SDL_BlitScaled(frame_, &src, surface, &sent[0]);
    }
    long area = 0;
    for (int i = 0; i < n; ++i) area += long{sent[i].w} * sent[i].h;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (area <= long{surface->w} * surface->h / put_share && put_ready(surface)) {
        auto* display = static_cast<Display*>(x_display_);
        for (int i = 0; i < n; ++i)
            XPutImage(display, x_window_, static_cast<GC>(put_gc_), static_cast<XImage*>(put_image_), sent[i].x,
                      sent[i].y, sent[i].x, sent[i].y, static_cast<unsigned>(sent[i].w),
                      static_cast<unsigned>(sent[i].h));
        XFlush(display);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), n);
    }
    shown_ = l;
    if (!frame_shown_) first_frame_shown();
    // Looking for gamepads walks the system's input devices: not before the
    // player sees the game (and again after the window was closed).
    if (pads_.open()) want_x_events();
}

// Plain image requests from the window surface's own pixels, where the
// window's visual takes them as they are: 32 bits a pixel, the same masks.
// Each new window surface is looked at once; one they do not suit goes
// through SDL.
bool SdlHost::put_ready(SDL_Surface* surface) {
    if (put_surface_ == surface && put_w_ == surface->w && put_h_ == surface->h && put_pixels_ == surface->pixels)
        return put_image_ != nullptr;
    close_put();
    put_surface_ = surface;
    put_w_ = surface->w, put_h_ = surface->h;
    put_pixels_ = surface->pixels;
    if (!x_display_) return false;
    auto* display = static_cast<Display*>(x_display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, x_window_, &a) || a.depth < 24) return false;
    if (!put_gc_) put_gc_ = XCreateGC(display, x_window_, 0, nullptr);
    if (!put_gc_) return false;
    const SDL_PixelFormat& f = *surface->format;
    if (f.BytesPerPixel != 4 || a.visual->red_mask != f.Rmask || a.visual->green_mask != f.Gmask ||
        a.visual->blue_mask != f.Bmask)
        return false;
    XImage* image =
        XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, static_cast<char*>(surface->pixels),
                     static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (!image) return false;
    if (image->bits_per_pixel != 32) {
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    put_image_ = image;
    return true;
}

void SdlHost::close_put() {
    if (put_image_) {
        auto* image = static_cast<XImage*>(put_image_);
        image->data = nullptr;  // the pixels are SDL's
        XDestroyImage(image);
    }
    put_image_ = nullptr;
    put_surface_ = nullptr;
    put_pixels_ = nullptr;
}

SDL_Rect SdlHost::window_rect(const Layout& l, const SDL_Rect& src) {
    return {l.x + src.x * l.dw / screen_width, l.y + src.y * l.dh / screen_height, src.w * l.dw / screen_width,
            src.h * l.dh / screen_height};
}

// One box of the screen into the window, through palette and DAC, with the
// pointer over it; returns where it went in the window.
SDL_Rect SdlHost::draw_scaled(SDL_Surface* surface, const Layout& l, const Box& box) {
    const Machine& m = machine();
    const int scale = l.dw / screen_width;
    if (table_format_ != surface->format->format || table_dac_ != m.gfx.dac || table_palette_ != m.gfx.palette) {
        const std::array<Rgb8, 256> colours = shown_colours(m.gfx);
        for (size_t i = 0; i < table_.size(); ++i)
            table_[i] = SDL_MapRGB(surface->format, colours[i][0], colours[i][1], colours[i][2]);
        table_format_ = surface->format->format, table_dac_ = m.gfx.dac, table_palette_ = m.gfx.palette;
    }
    const bool pointer = m.mouse.counter >= 0;
    std::array<uint32_t, screen_width> row{};
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const int width = (box.x2 - box.x1 + 1) * scale;
    for (int y = box.y1; y <= box.y2; ++y) {
        const uint8_t* src = &m.gfx.screen[y * screen_width];
        for (int x = box.x1; x <= box.x2; ++x) row[x] = table_[src[x]];
        if (pointer) draw_pointer_row(row.data(), y, m.mouse.x, m.mouse.y);
        auto* first = reinterpret_cast<uint32_t*>(base + (l.y + y * scale) * surface->pitch) + l.x + box.x1 * scale;
        uint32_t* out = first;
        for (int x = box.x1; x <= box.x2; ++x)
            for (int k = 0; k < scale; ++k) *out++ = row[x];
        for (int k = 1; k < scale; ++k)
            std::memcpy(reinterpret_cast<uint8_t*>(first) + k * surface->pitch, first, width * sizeof(uint32_t));
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return window_rect(l, {box.x1, box.y1, box.x2 - box.x1 + 1, box.y2 - box.y1 + 1});
}

void SdlHost::first_frame_shown() {
    frame_shown_ = true;
    const char* timing = SDL_getenv("TUMBLOX_TIMING");
    if (timing && std::strcmp(timing, "1") == 0)
        std::fprintf(stderr, "tumblox: first frame presented %.1f ms after start\n",
                     static_cast<double>(steady_us() - start_steady_us_) / 1000.0);
    open_audio_device();
}

}  // namespace hosts
