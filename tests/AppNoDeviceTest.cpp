// Start-up on a system without OpenGL 3.3: the render device cannot be created, and start-up
// stops with an error that says so (the program entry shows it and exits with status 1).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/MainProgram.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "platform/base/Exception.h"

namespace wendry {
namespace {

// Mesa reads these when the GL driver loads: no context above 3.2 can then be made, nor an ES
// one above 2.0 (for a run with WENDRY_GL_PROFILE=es).
const bool limited =
    setenv("MESA_GL_VERSION_OVERRIDE", "3.2", 1) == 0 && setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1) == 0;

TEST(NoDevice, StartUpStopsWithAClearMessage) {
    ASSERT_TRUE(limited);
    auto window = Window::Create({"Tirra Wendry", 640, 480, false});
    try {
        AppCreate(window.get());
        ADD_FAILURE() << "start-up went on without a device";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("OpenGL 3.3"), std::string::npos) << error.what();
    }
    ASSERT_NE(Render, nullptr);
    EXPECT_EQ(Render->Device, nullptr);
    EXPECT_EQ(Font, nullptr);  // nothing after the device was attempted
    delete Render;
    Render = nullptr;
}

}  // namespace
}  // namespace wendry
