// SPDX-License-Identifier: GPL-2.0-or-later
// The peer of the bench's figures under input and at rest: a plain SDL2
// program with the game's window (the same size, the same hints) that shows
// one picture, then waits for its events and draws on each key, as an
// ordinary program on the same libraries does: the whole window, or, given a
// number of pixels, a square of that many in its middle (as much as the game
// changed for each key), which it shows through SDL alone. Ends on its window
// being closed (or SIGTERM).
//   peer_window [PIXELS]
#include <SDL.h>

#include <cmath>
#include <cstdlib>

namespace {

void draw(SDL_Window* window, int n, long pixels) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const Uint8 grey = static_cast<Uint8>(85 + (n % 2) * 85);
    SDL_Rect r{0, 0, surface->w, surface->h};
    if (pixels > 0 && n > 0) {
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(pixels))));
        r.w = SDL_min(surface->w, SDL_max(1, side));
        r.h = SDL_min(surface->h, SDL_max(1, static_cast<int>(pixels / r.w)));
        r.x = (surface->w - r.w) / 2, r.y = (surface->h - r.h) / 2;
    }
    SDL_FillRect(surface, &r, SDL_MapRGB(surface->format, grey, grey, grey));
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
}

}  // namespace

int main(int argc, char** argv) {
    const long pixels = argc > 1 ? std::atol(argv[1]) : 0;
    // The game's hints: the window system's shared-memory picture, not GL,
    // and no joystick thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("peer_window: no video: %s", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = SDL_max(1, SDL_min(usable.w / 640, usable.h / 480));
    SDL_Window* window = SDL_CreateWindow("Peer window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                          480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_Log("peer_window: no window: %s", SDL_GetError());
        return 1;
    }
    int keys = 0;
    draw(window, 0, 0);
    for (SDL_Event event; SDL_WaitEvent(&event);) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) draw(window, ++keys, pixels);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw(window, 0, 0);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
