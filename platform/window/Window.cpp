// The window over SDL2: video start-up, the OpenGL attributes the GPU device needs (3.3 core, or
// ES 3.0 when asked), a fixed client size centred on the primary display, and the icon it is
// given.
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/Exception.h"

namespace wendry {

void Window::CentredPosition(int width, int height, int& left, int& top, int display) {
    SDL_Rect screen{0, 0, 1024, 768};
    if (SDL_GetDisplayBounds(display, &screen) != 0) screen = SDL_Rect{0, 0, 1024, 768};
    // The client area is centred, not the outer frame; halves are integer halves of each size.
    left = screen.x + screen.w / 2 - width / 2;
    top = screen.y + screen.h / 2 - height / 2;
}

std::unique_ptr<Window> Window::Create(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Exception(std::string("Cannot start the video system: ") + SDL_GetError());

    // The attributes apply to windows created afterwards, so they go before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    const char* profile = std::getenv("WENDRY_GL_PROFILE");
    const bool esAsked = profile && std::strcmp(profile, "es") == 0;
    const GlContext context = options.context != GlContext::Default ? options.context
                              : esAsked                              ? GlContext::Es30
                                                                     : GlContext::Desktop33;
    const bool es = context == GlContext::Es30;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    int left = 0, top = 0;
    CentredPosition(options.width, options.height, left, top);

    // No SDL_WINDOW_RESIZABLE: a fixed-size window has no sizing border and no maximise box.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* native = SDL_CreateWindow(options.caption.c_str(), left, top, options.width, options.height, flags);
    if (!native) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Exception("Cannot create the window: " + reason);
    }

    if (options.iconRgba && options.iconWidth > 0 && options.iconHeight > 0) {
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(options.iconRgba), options.iconWidth, options.iconHeight, 32,
                options.iconWidth * 4, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(native, icon);
            SDL_FreeSurface(icon);
        }
    }

    std::unique_ptr<Window> window(new Window);
    window->window_ = native;
    window->width_ = options.width;
    window->height_ = options.height;
    window->context_ = context;
    return window;
}

Window::~Window() {
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Window::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width <= 0 || height <= 0) {
        width = width_;
        height = height_;
    }
}

void Window::Show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

void Window::Position(int& left, int& top) const { SDL_GetWindowPosition(window_, &left, &top); }

std::string Window::Caption() const { return SDL_GetWindowTitle(window_); }

bool Window::Minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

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

bool Window::Resizable() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_RESIZABLE) != 0; }

}  // namespace wendry
