// The main program's callbacks. Until the render device is wired in, a frame only waits for the
// display's refresh so the loop does not spin.
#include "app/MainProgram.h"

#include <chrono>
#include <thread>

#include "app/Settings.h"

namespace wendry {

TTirraApp* App = nullptr;

void AppCreate(HWND) {}

void AppProcess() { std::this_thread::sleep_for(std::chrono::milliseconds(16)); }

void AppDestroy() { SaveSettings("config.ini"); }

}  // namespace wendry
