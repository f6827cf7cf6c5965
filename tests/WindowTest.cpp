// The window on SDL's offscreen driver: caption, fixed size, centring (also when larger than
// the display) and the OpenGL 3.3 core context it must be able to carry, or the ES 3.0 one when
// asked; and no window at all where there is no display, unless the offscreen driver is asked for.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/Exception.h"
#include "platform/window/Window.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

TEST(Window, CaptionSizeAndCentring) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    struct Case { int width, height; };
    // The last two are larger than the offscreen display in one or both directions.
    for (Case c : {Case{640, 480}, Case{800, 600}, Case{1024, 768}, Case{screen.w + 301, screen.h + 201},
                   Case{screen.w * 2, 100}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto window = Window::Create({"Tirra Wendry", c.width, c.height, false});
        EXPECT_EQ(window->Caption(), "Tirra Wendry");
        EXPECT_FALSE(window->Resizable());
        EXPECT_EQ(window->Width(), c.width);
        EXPECT_EQ(window->Height(), c.height);
        int left = 0, top = 0;
        window->Position(left, top);
        EXPECT_EQ(left, screen.x + screen.w / 2 - c.width / 2);
        EXPECT_EQ(top, screen.y + screen.h / 2 - c.height / 2);
        if (c.width > screen.w) {
            EXPECT_LT(left, 0);
        }
        int dw = 0, dh = 0;
        window->DrawableSize(dw, dh);
        EXPECT_GE(dw, c.width);
        EXPECT_GE(dh, c.height);
    }
    SDL_Quit();
}

// The options screen's resolutions: a windowed window takes the new size at once, centred, and
// its drawable follows; sizes below 1 change nothing; the display's usable size is known.
TEST(Window, SetSizeResizesAndCentres) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    auto window = Window::Create({"Tirra Wendry", 640, 480, false});
    struct Case { int width, height, expectedWidth, expectedHeight; };
    for (Case c : {Case{800, 600, 800, 600}, Case{1280, 960, 1280, 960}, Case{0, 600, 1280, 960},
                   Case{800, -1, 1280, 960}, Case{640, 480, 640, 480}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        window->SetSize(c.width, c.height);
        EXPECT_EQ(window->Width(), c.expectedWidth);
        EXPECT_EQ(window->Height(), c.expectedHeight);
        int w = 0, h = 0;
        SDL_GetWindowSize(window->Native(), &w, &h);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
        int left = 0, top = 0;
        window->Position(left, top);
        EXPECT_EQ(left, screen.x + screen.w / 2 - c.expectedWidth / 2);
        EXPECT_EQ(top, screen.y + screen.h / 2 - c.expectedHeight / 2);
        int dw = 0, dh = 0;
        window->DrawableSize(dw, dh);
        EXPECT_GE(dw, c.expectedWidth);
        EXPECT_GE(dh, c.expectedHeight);
    }
    int displayWidth = 0, displayHeight = 0;
    window->DisplaySize(displayWidth, displayHeight);
    EXPECT_GT(displayWidth, 0);
    EXPECT_GT(displayHeight, 0);
    EXPECT_LE(displayWidth, screen.w);
    EXPECT_LE(displayHeight, screen.h);
    window.reset();
    SDL_Quit();
}

// An environment variable set (or unset) for one scope, and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// With no display to reach, SDL falls back to its offscreen driver, which shows nothing: a game
// would run unseen. The window is refused then, with a message saying why, unless
// SDL_VIDEODRIVER names that driver (as tests and tools do).
TEST(Window, WithoutADisplayOnlyAnOffscreenDriverAskedForByNameServes) {
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, or null for none
        const char* refusal;  // a part of the message, or null when the window is made
    } cases[] = {
        {nullptr, "no display to show the game on"},
        {"offscreen", nullptr},
        {"OffScreen", nullptr},          // SDL matches names without case
        {"x11,offscreen", nullptr},      // a list: the offscreen driver is asked for after X11
        {"x11", "Cannot start the video system"},
    };
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "each case needs SDL to pick its driver afresh";
    // No display at all (tests/e2e/no_display.sh also names one no server answers).
    const ScopedVariable display("DISPLAY", nullptr);
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "no SDL_VIDEODRIVER");
        const ScopedVariable driver("SDL_VIDEODRIVER", c.driver);
        for (const bool startFirst : {false, true}) {
            try {
                if (startFirst) Window::StartVideo();
                auto window = Window::Create({"Tirra Wendry", 64, 64, false});
                EXPECT_EQ(c.refusal, nullptr) << "made on " << SDL_GetCurrentVideoDriver();
                if (startFirst) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            } catch (const Exception& error) {
                ASSERT_NE(c.refusal, nullptr) << error.what();
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
            }
            EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "a refusal leaves the video system stopped";
        }
    }
}

TEST(Window, CarriesAnOpenGl33CoreContext) {
    Window::Options options{"Tirra Wendry", 640, 480, false};
    options.context = Window::GlContext::Desktop33;  // the default, unless WENDRY_GL_PROFILE=es
    auto window = Window::Create(options);
    EXPECT_EQ(window->Context(), Window::GlContext::Desktop33);
    SDL_GLContext context = SDL_GL_CreateContext(window->Native());
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_DeleteContext(context);
}

// Asked for OpenGL ES (the browser's profile, run natively), the window carries an ES 3.0
// context; skipped, with SDL's reason, where none can be made.
TEST(Window, CarriesAnOpenGlEs30ContextWhenAsked) {
    std::string why;
    if (!test::EsContextAvailable(&why)) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << why;
    Window::Options options{"Tirra Wendry", 640, 480, false};
    options.context = Window::GlContext::Es30;
    auto window = Window::Create(options);
    EXPECT_EQ(window->Context(), Window::GlContext::Es30);
    SDL_GLContext context = SDL_GL_CreateContext(window->Native());
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major * 10 + minor, 30);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);
    // GL_VERSION (0x1F02), asked through SDL so that this test needs no GL library of its own.
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    const char* version = reinterpret_cast<const char*>(getString(0x1F02));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES 3.", 0), 0u) << version;
    SDL_GL_DeleteContext(context);
}

}  // namespace
}  // namespace wendry
