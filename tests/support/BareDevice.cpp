// A device on a hidden window for the device's own tests: see BareDevice.h.
#include "tests/support/BareDevice.h"

#include "tests/support/ScopedDeviceOptions.h"

namespace wendry::test {

::testing::AssertionResult BareDevice::Create(const BareDeviceOptions& options) {
    // Drops any device from an earlier Create, so the new one replaces it; a reference still held
    // on that old device fails the test here.
    Release();
    D3DWENDRY_OPTIONS deviceOptions;
    deviceOptions.vsync = false;
    deviceOptions.shortcuts = options.shortcuts;
    // Kept until Create returns, so the options come back on the early failure returns below as
    // well as on success.
    const ScopedDeviceOptions scoped(deviceOptions);  // read when the device is created

    Window::Options windowOptions;
    windowOptions.width = windowOptions.height = options.size;
    windowOptions.visible = false;
    windowOptions.context = options.context;
    window = Window::Create(windowOptions);
    if (!window) return ::testing::AssertionFailure() << "no window";
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return ::testing::AssertionFailure() << "no Direct3D object";
    D3DPRESENT_PARAMETERS params{};
    // The back buffer matches the square window one to one, so test read-backs map directly onto
    // window pixels.
    params.BackBufferWidth = params.BackBufferHeight = UINT(options.size);
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window.get();
    params.Windowed = TRUE;
    if (options.depthBuffer) {
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
    }
    const HRESULT created = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), options.flags, &params, &device);
    // Both are checked: a D3D_OK that leaves the device null still counts as a failure.
    if (created != D3D_OK || !device)
        return ::testing::AssertionFailure() << "CreateDevice returned 0x" << std::hex << uint32_t(created);
    return ::testing::AssertionSuccess();
}

void BareDevice::Release() {
    if (device) {
        // Release returns the references left; any nonzero count means a texture, shader or
        // declaration still holds the device.
        EXPECT_EQ(device->Release(), 0u) << "an object made on the device was not released";
        device = nullptr;
    }
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
    // The window goes last, after the device made on it.
    window.reset();
}

}  // namespace wendry::test
