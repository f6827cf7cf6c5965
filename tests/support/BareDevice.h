#pragma once
// A Direct3D device on a hidden window of its own, with nothing of the engine above it: for the
// tests of the device itself. Vsync is off (tests present as fast as they can); the device
// options are back as they were once it is made, whether or not that worked.
//
//   test::BareDevice bare;
//   ASSERT_TRUE(bare.Create({.context = GetParam()}));
//   bare.device->...;
//
// Whatever the test makes on the device (declarations, textures, shaders) must be released
// before the BareDevice goes: it releases the device last and fails the test when a reference
// is left.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gpu/D3D9.h"
#include "platform/window/Window.h"

namespace wendry::test {

struct BareDeviceOptions {
    int size = 64;  // the window and the back buffer, square
    Window::GlContext context = Window::GlContext::Default;
    DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    bool depthBuffer = false;  // a D16 depth and stencil buffer with the back buffer
    bool shortcuts = true;     // D3DWENDRY_OPTIONS::shortcuts
};

class BareDevice {
public:
    BareDevice() = default;
    ~BareDevice() { Release(); }
    BareDevice(const BareDevice&) = delete;
    BareDevice& operator=(const BareDevice&) = delete;

    // Makes the window and the device; the failure says which step failed. A device made before
    // is released first.
    ::testing::AssertionResult Create(const BareDeviceOptions& options = BareDeviceOptions{});
    // Releases the device (a reference left is a test failure), the Direct3D object and the window.
    void Release();

    std::unique_ptr<Window> window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

}  // namespace wendry::test
