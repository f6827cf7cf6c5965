// Helpers for tests on the real GL device: a hidden window with the engine's render device,
// textures filled from a function, read-back of pixels.
#include "tests/support/GpuTestSupport.h"

#include <SDL.h>

#include <cstring>

#include "tests/support/ScopedDeviceOptions.h"

namespace wendry::test {

GpuTestRender::GpuTestRender(const GpuTestOptions& options) {
    D3DWENDRY_OPTIONS device;
    device.shaders = options.shaders;
    device.vsync = false;  // tests present as fast as they can
    const ScopedDeviceOptions scoped(device);  // read when the device is created
    Window::Options windowOptions;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    windowOptions.visible = false;
    windowOptions.context = options.context;
    window = Window::Create(windowOptions);
    render.Initialize(window.get(), options.backBufferWidth, options.backBufferHeight);
}

bool EsContextAvailable(std::string* why) {
    static const std::string reason = [] {
        // The same attributes Window::Create sets for ES, on a window of our own, so that a
        // machine without ES is told apart from a device that fails on an ES context.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no video: ") + SDL_GetError();
        // Whatever context was current is current again afterwards.
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        std::string result;
        SDL_Window* window = SDL_CreateWindow("es probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            result = std::string("no window for OpenGL ES: ") + SDL_GetError();
        } else {
            SDL_GLContext context = SDL_GL_CreateContext(window);
            if (!context) result = std::string("SDL made no OpenGL ES 3.0 context: ") + SDL_GetError();
            else SDL_GL_DeleteContext(context);
            SDL_DestroyWindow(window);
        }
        SDL_GL_ResetAttributes();
        if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return result;
    }();
    if (why) *why = reason;
    return reason.empty();
}

const char* ProfileName(Window::GlContext context) {
    return context == Window::GlContext::Es30 ? "Es30" : context == Window::GlContext::Desktop33 ? "Desktop33" : "Default";
}

std::string ProfileUnavailable(Window::GlContext context) {
    std::string why;
    if (context == Window::GlContext::Es30 && !EsContextAvailable(&why))
        return "skipped: the OpenGL ES 3.0 profile cannot run here (" + why + ")";
    return {};
}

// Members go in reverse order: the device (and its GL context) before its window.
GpuTestRender::~GpuTestRender() = default;

std::vector<uint8_t> GpuTestRender::ReadBack(IDirect3DSurface9* surface) {
    std::vector<uint8_t> rgba;
    render.FlushBuffer();
    if (render.Device) render.Device->ReadPixels(surface, rgba, nullptr, nullptr);
    return rgba;
}

uint32_t GpuTestRender::Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    if (i + 3 >= rgba.size()) return 0;
    return uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
}

void GpuTestRender::Clear(uint32_t argb) {
    render.FlushBuffer();
    if (render.Device) render.Device->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0);
}

IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, int width, int height,
                               const std::function<uint32_t(int, int)>& argb) {
    IDirect3DTexture9* texture = nullptr;
    if (!device || FAILED(device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                &texture)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
            for (int x = 0; x < width; ++x) {
                const uint32_t value = argb(x, y);
                std::memcpy(row + size_t(x) * 4, &value, 4);  // B, G, R, A in memory
            }
        }
        texture->UnlockRect(0);
    }
    return texture;
}

}  // namespace wendry::test
