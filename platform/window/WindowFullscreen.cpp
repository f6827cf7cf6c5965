// Desktop fullscreen of the SDL window (see Window.h): the window covers its display at the
// desktop's own resolution; the presenter letterboxes the 4:3 picture into it.
#include <SDL.h>

#include <cstdio>

#include "platform/window/Window.h"

namespace wendry {

bool Window::Fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::SetFullscreen(bool on) {
    if (on == Fullscreen()) return;
    const int found = SDL_GetWindowDisplayIndex(window_);
    const int display = found < 0 ? 0 : found;
    if (on) {
        // SDL asks the window manager for fullscreen; a bare X server (Xvfb) has none to ask,
        // and the window would keep its size while SDL draws for the screen's. Covering the
        // display first makes both agree; a window manager then takes over from there.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
        }
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        std::fprintf(stderr, "Cannot switch %s fullscreen: %s\n", on ? "to" : "out of", SDL_GetError());
    if (!Fullscreen()) {
        // Back to the window's own size, centred, whatever SDL remembered (without a window
        // manager it would stay at the screen's size). Also after a refused switch.
        int left = 0, top = 0;
        CentredPosition(width_, height_, left, top, display);
        SDL_SetWindowSize(window_, width_, height_);
        SDL_SetWindowPosition(window_, left, top);
    }
    SDL_ShowCursor(Fullscreen() ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace wendry
