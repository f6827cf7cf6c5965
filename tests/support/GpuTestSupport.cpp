// Helpers for tests on the real GL device: a hidden window with the engine's render device,
// textures filled from a function, read-back of pixels.
#include "tests/support/GpuTestSupport.h"

#include <cstring>

namespace wendry::test {

GpuTestRender::GpuTestRender(const GpuTestOptions& options) {
    D3DWENDRY_OPTIONS device;
    device.shaders = options.shaders;
    device.vsync = false;  // tests present as fast as they can
    SetWendryDeviceOptions(device);
    Window::Options windowOptions;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    windowOptions.visible = false;
    window = Window::Create(windowOptions);
    render.Initialize(window.get(), options.backBufferWidth, options.backBufferHeight);
    SetWendryDeviceOptions(D3DWENDRY_OPTIONS{});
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
