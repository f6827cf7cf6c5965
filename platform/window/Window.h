#pragma once
// The program's one window, over SDL2. Created OpenGL-capable (3.3 core attributes are set
// before creation) so the GPU device can make its context on it. SDL types stay behind this
// header: callers see only a forward declaration.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace wendry {

class Window {
public:
    struct Options {
        std::string caption = "Tirra Wendry";
        int width = 1024;   // client area, in points
        int height = 768;
        bool visible = true;
    };

    // Throws Exception with a message when SDL's video or the window cannot be created.
    static std::unique_ptr<Window> Create(const Options& options);
    ~Window();

    SDL_Window* Native() const { return window_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The drawable can be larger than the size in points (HiDPI); present to this size.
    void DrawableSize(int& width, int& height) const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The window handle the render device is created for.
using HWND = Window*;

}  // namespace wendry
