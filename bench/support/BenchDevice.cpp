// Window and device set-up shared by the benchmark programs (see BenchDevice.h).
#include "bench/support/BenchDevice.h"

#include <sys/resource.h>

#include <cstdlib>

namespace wendry::bench {

void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

BenchDevice::~BenchDevice() {
    render.reset();  // the device before its window
    window.reset();
}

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

double PeakMebibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace wendry::bench
