// The window over SDL2: video start-up (refusing a driver that shows nothing unless it was asked
// for), the OpenGL attributes the GPU device needs (3.3 core, or ES 3.0 when asked), a fixed
// client size centred on the primary display, and the icon it is given.
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/Exception.h"

namespace wendry {
namespace {

// SDL's drivers that show nothing (evdev is the dummy driver with keyboard input).
bool ShowsNothing(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Whether SDL_VIDEODRIVER names the driver: a comma-separated list, matched without case, as
// SDL reads it.
bool AskedFor(std::string_view driver) {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = hint ? hint : "";
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name.size() == driver.size() && SDL_strncasecmp(name.data(), driver.data(), name.size()) == 0)
            return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

void StartCheckedVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw Exception(std::string("Cannot start the video system: ") + SDL_GetError());
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if (!ShowsNothing(driver) || AskedFor(driver)) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Exception("There is no display to show the game on: SDL found none and fell back to its \"" + driver +
                    "\" driver, which shows nothing (is DISPLAY or WAYLAND_DISPLAY set?). To run without a "
                    "display on purpose, set SDL_VIDEODRIVER=" +
                    driver + ".");
}

}  // namespace

void Window::StartVideo() { StartCheckedVideo(); }

void Window::CentredPosition(int width, int height, int& left, int& top, int display) {
    SDL_Rect screen{0, 0, 1024, 768};
    if (SDL_GetDisplayBounds(display, &screen) != 0) screen = SDL_Rect{0, 0, 1024, 768};
    // The client area is centred, not the outer frame; halves are integer halves of each size.
    left = screen.x + screen.w / 2 - width / 2;
    top = screen.y + screen.h / 2 - height / 2;
}

std::unique_ptr<Window> Window::Create(const Options& options) {
    StartCheckedVideo();

    // The attributes apply to windows created afterwards, so they go before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
    const bool esAsked = true;  // a page has WebGL 2 (OpenGL ES 3.0) and nothing else
#else
    const char* profile = std::getenv("WENDRY_GL_PROFILE");
    const bool esAsked = profile && std::strcmp(profile, "es") == 0;
#endif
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

bool Window::Resizable() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_RESIZABLE) != 0; }

}  // namespace wendry
