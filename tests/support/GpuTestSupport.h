#pragma once
// Helpers for tests that draw on the real GL device (headless: SDL_VIDEODRIVER=offscreen).
//
//   wendry::test::GpuTestRender gpu;            // hidden 1024 x 768 window, TTirraRender on it
//   ASSERT_TRUE(gpu.Ready());
//   IDirect3DTexture9* t = wendry::test::MakeTexture(gpu.render.Device, 64, 64, fill);
//   ... draw ...; gpu.render.FlushBuffer();
//   std::vector<uint8_t> rgba = gpu.ReadBack();  // back buffer, RGBA, top row first
//
// Objects holding device references (textures, TTirraTexture) must be released before the
// GpuTestRender is destroyed: declare them after it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/TirraRender.h"
#include "platform/window/Window.h"

namespace wendry::test {

struct GpuTestOptions {
    int windowWidth = 1024;
    int windowHeight = 768;
    int backBufferWidth = 1024;
    int backBufferHeight = 768;
    bool shaders = true;  // false: a device that reports no shader support
    // The context the device runs on: the desktop profile, or the ES 3.0 one (WebGL 2's);
    // Default follows WENDRY_GL_PROFILE as the game does.
    Window::GlContext context = Window::GlContext::Default;
};

// Whether SDL makes an OpenGL ES 3.0 context on this machine (asked once, on a hidden window of
// its own); when it does not, `why` says what SDL said. Tests of the ES profile skip with it.
bool EsContextAvailable(std::string* why = nullptr);
// For suites run once per profile: the name of the profile in test names, and a skip message
// when the profile cannot run here (empty when it can).
const char* ProfileName(Window::GlContext context);
std::string ProfileUnavailable(Window::GlContext context);

class GpuTestRender {
public:
    explicit GpuTestRender(const GpuTestOptions& options = GpuTestOptions{});
    ~GpuTestRender();
    bool Ready() const { return render.Device != nullptr; }

    // RGBA bytes of a surface (null = the current render target), top row first.
    std::vector<uint8_t> ReadBack(IDirect3DSurface9* surface = nullptr);
    // 0xAARRGGBB of pixel (x, y) in a read-back of the given width.
    static uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y);
    // Fills the current target with one colour (blending off), leaving the states as they were.
    void Clear(uint32_t argb);

    std::unique_ptr<Window> window;
    TTirraRender render;
};

// A managed A8R8G8B8 texture whose texel (x, y) is argb(x, y). One reference for the caller.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, int width, int height,
                               const std::function<uint32_t(int, int)>& argb);

}  // namespace wendry::test
