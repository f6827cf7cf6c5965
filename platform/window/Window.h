#pragma once
// The program's one window, over SDL2. Created OpenGL-capable (3.3 core attributes are set
// before creation, or OpenGL ES 3.0 ones when asked) so the GPU device can make its context on
// it. SDL types stay behind this header: callers see only a forward declaration.
//
// The window has a caption, a minimise and a close box, no maximise box and no sizing border.
// Its client area (not its outer frame) is centred on the primary display, also when it is larger
// than the display: the top-left corner then lies at negative coordinates.
//
// Fullscreen is the desktop's: the window covers its display at the desktop's own resolution
// (no video mode change, so switching is instant and nothing else on the desktop moves). The
// mouse cursor is hidden there; the mouse is never grabbed.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace wendry {

class Window {
public:
    // The OpenGL context the GPU device makes on the window. Desktop OpenGL 3.3 core is the
    // game's; OpenGL ES 3.0 is the browser's (WebGL 2), asked for natively to run the device's
    // ES profile outside a browser. Default is desktop, or ES when the environment says
    // WENDRY_GL_PROFILE=es (so that the whole game, or any test, can run on ES); the other two
    // are what they say, whatever the environment.
    enum class GlContext { Default, Desktop33, Es30 };

    struct Options {
        std::string caption = "Tirra Wendry";
        int width = 1024;   // client area, in points
        int height = 768;
        bool visible = true;
        // The icon, RGBA bytes top row first (the program's own, compiled in); none when null.
        const uint8_t* iconRgba = nullptr;
        int iconWidth = 0;
        int iconHeight = 0;
        GlContext context = GlContext::Default;
    };

    // Throws Exception with a message when SDL's video or the window cannot be created, or when
    // there is no display to create it on (see StartVideo).
    static std::unique_ptr<Window> Create(const Options& options);
    // Starts SDL's video for the window to come and keeps it started for the rest of the program.
    // Where no display answers, SDL falls back to drivers that draw nowhere (offscreen, dummy):
    // a game would then run unseen until killed. That is refused with an Exception saying so,
    // unless SDL_VIDEODRIVER (or SDL's hint of that name) names the driver: tests, tools and
    // benchmarks that want no display ask for one by name. Create makes the same check; the
    // program calls this first, so that a start without a display writes nothing.
    static void StartVideo();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Native() const { return window_; }
    // The context asked for: Desktop33 or Es30 (Default resolved).
    GlContext Context() const { return context_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The drawable can be larger than the size in points (HiDPI); present to this size.
    void DrawableSize(int& width, int& height) const;

    void Show();    // shows, raises and focuses the window
    void Position(int& left, int& top) const;
    std::string Caption() const;
    bool Resizable() const;
    bool Minimized() const;  // a minimised window is not painted

    bool Fullscreen() const;
    // Into fullscreen on the display the window is on, or back to the window's own size centred
    // on that display. A refusal is reported on stderr and leaves the window as it was.
    void SetFullscreen(bool on);

    // Whether a player can choose the window's size here (a browser's canvas has the page's).
    static bool SizesOffered();
    // The window's own size (client area, in points): a windowed window takes it at once,
    // centred on its display; a fullscreen one keeps covering the display and takes it when it
    // leaves fullscreen. Sizes below 1 are refused (nothing changes). In a browser the canvas
    // keeps the size it was made with: nothing changes.
    void SetSize(int width, int height);
    // The part of the window's display a window may cover (the desktop without its task bar or
    // panels), in points; in a browser the canvas's own size. The window's size when the system
    // does not say.
    void DisplaySize(int& width, int& height) const;

    // The screen position that centres a client area of the given size on a display (integer
    // halves, as the window system computes them). Either result may be negative.
    static void CentredPosition(int width, int height, int& left, int& top, int display = 0);

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    GlContext context_ = GlContext::Desktop33;
};

// The window handle the render device is created for.
using HWND = Window*;

}  // namespace wendry
