#pragma once
// The window and device set-up every benchmark program of the engine repeats: SDL's offscreen
// driver unless SDL_VIDEODRIVER names another, no audio device, a hidden 1024 x 768 window and
// the engine's render device on it with presentation unpaced (vsync off), so a benchmark times
// the work and never the display.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/TirraRender.h"
#include "platform/window/Window.h"

namespace wendry::bench {

// Chooses the headless video driver (where SDL has one: on Windows the benchmarks need a
// display) and the dummy audio driver unless the caller chose; call before SDL starts
// (OpenBenchDevice does).
void UseHeadlessDrivers();

struct BenchDevice {
    std::unique_ptr<Window> window;
    std::unique_ptr<TTirraRender> render;  // render->Device is null when the device failed
    ~BenchDevice();
};

std::unique_ptr<BenchDevice> OpenBenchDevice(int width = 1024, int height = 768);

// The process's peak resident memory so far, in MiB.
double PeakMebibytes();

// Runs this program again with variable=value in its environment and the given arguments;
// returns its standard output, or false when it could not be started or did not succeed.
bool RunSelf(const char* variable, const char* value, const char* arguments, std::string& output);
// Everything left to read from a stream (a child's output).
std::string ReadToEnd(std::FILE* stream);

}  // namespace wendry::bench
