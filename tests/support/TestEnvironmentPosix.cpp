// Every test program runs headless: SDL's offscreen video (EGL on Mesa) and its dummy audio
// driver, unless the caller chose others. The offscreen driver is named, not left to SDL's
// fallback: the window refuses a driver that shows nothing unless it was asked for. WENDRY_TOOLS points the tests that run our command-line
// tools at this build's tools folder. Set before main, so before any test touches SDL.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("WENDRY_TOOLS", WENDRY_TOOLS_DIR, 0);
    }
} g_testEnvironment;
}  // namespace
