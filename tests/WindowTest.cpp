// The window on SDL's offscreen driver: caption, fixed size, centring (also when larger than
// the display) and the OpenGL 3.3 core context it must be able to carry.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/window/Window.h"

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

TEST(Window, CarriesAnOpenGl33CoreContext) {
    auto window = Window::Create({"Tirra Wendry", 640, 480, false});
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

}  // namespace
}  // namespace wendry
