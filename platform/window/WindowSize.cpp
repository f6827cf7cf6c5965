// The size of the SDL window (see Window.h): the options screen's resolutions. The presenter
// scales the picture to whatever drawable the window has, so nothing below needs telling.
#include <SDL.h>

#include "platform/window/Window.h"

namespace wendry {

void Window::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    width_ = width;
    height_ = height;
    // A fullscreen window keeps covering its display; SetFullscreen(false) restores the size.
    if (Fullscreen()) return;
    const int found = SDL_GetWindowDisplayIndex(window_);
    int left = 0, top = 0;
    CentredPosition(width, height, left, top, found < 0 ? 0 : found);
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, left, top);
}

void Window::DisplaySize(int& width, int& height) const {
    const int found = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(found < 0 ? 0 : found, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = usable.w;
        height = usable.h;
        return;
    }
    width = width_;
    height = height_;
}

bool Window::SizesOffered() { return true; }

}  // namespace wendry
