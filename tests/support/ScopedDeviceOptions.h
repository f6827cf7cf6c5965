#pragma once
// The device options (SetWendryDeviceOptions) for one scope: set on construction, and the ones
// before put back on destruction, so a test that stops at a failed assertion leaves no option to
// the next test's devices.
//
//   test::ScopedDeviceOptions options({.shaders = true, .vsync = false});
#include "platform/gpu/D3D9.h"

namespace wendry::test {

class ScopedDeviceOptions {
public:
    explicit ScopedDeviceOptions(const D3DWENDRY_OPTIONS& options) : previous_(GetWendryDeviceOptions()) {
        SetWendryDeviceOptions(options);
    }
    ~ScopedDeviceOptions() { SetWendryDeviceOptions(previous_); }
    ScopedDeviceOptions(const ScopedDeviceOptions&) = delete;
    ScopedDeviceOptions& operator=(const ScopedDeviceOptions&) = delete;

private:
    D3DWENDRY_OPTIONS previous_;
};

}  // namespace wendry::test
