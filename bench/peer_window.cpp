// SPDX-License-Identifier: GPL-2.0-or-later
// The peer of the bench's figures under input and at rest: a plain SDL2
// program with the game's window (the same size, the same hints) that shows
// one picture, then waits for its events and draws the whole window anew on
// each key, as an ordinary program on the same libraries does. Ends on its
// window being closed (or SIGTERM).
#include <SDL.h>

namespace {

void draw(SDL_Window* window, int n) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const Uint8 grey = static_cast<Uint8>(85 + (n % 2) * 85);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, grey, grey, grey));
    SDL_UpdateWindowSurface(window);
}

}  // namespace

int main() {
    // The game's hints: the window system's shared-memory picture, not GL,
    // and no joystick thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = SDL_max(1, SDL_min(usable.w / 640, usable.h / 480));
    SDL_Window* window = SDL_CreateWindow("Peer window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                          480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    int keys = 0;
    draw(window, keys);
    for (SDL_Event event; SDL_WaitEvent(&event);) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) draw(window, ++keys);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw(window, keys);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
