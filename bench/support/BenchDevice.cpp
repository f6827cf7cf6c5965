// Window and device set-up shared by the benchmark programs (see BenchDevice.h).
#include "bench/support/BenchDevice.h"

namespace wendry::bench {

// Resets run inside the body, so the device is gone before either member's own destructor runs.
BenchDevice::~BenchDevice() {
    render.reset();  // the device before its window
    window.reset();
}

// Driver choice and the vsync option are set before the window exists. The device is returned even
// when Initialize fails, so callers test render->Device.
std::unique_ptr<BenchDevice> OpenBenchDevice(int width, int height) {
    UseHeadlessDrivers();
    D3DWENDRY_OPTIONS options;
    options.vsync = false;
    SetWendryDeviceOptions(options);
    Window::Options windowOptions;
    windowOptions.visible = false;
    windowOptions.width = width;
    windowOptions.height = height;
    auto device = std::make_unique<BenchDevice>();
    device->window = Window::Create(windowOptions);
    device->render = std::make_unique<TTirraRender>();
    device->render->Initialize(device->window.get(), width, height);
    return device;
}

// Reads 4096-byte chunks until fread yields 0 (end or error), so an error mid-stream returns what
// came before it. The stream is left open for the caller to close.
std::string ReadToEnd(std::FILE* stream) {
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, got);
    return text;
}

}  // namespace wendry::bench
