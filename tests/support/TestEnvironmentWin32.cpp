// Test programs on Windows (under Wine on our machines) use SDL's own Windows video driver on
// whatever display Wine draws to, and its dummy audio driver, unless the caller chose others.
// Set before main, so before any test touches SDL.
#include <cstdlib>

namespace {
void SetDefault(const char* name, const char* value) {
    if (!std::getenv(name)) _putenv_s(name, value);
}

struct TestEnvironment {
    TestEnvironment() {
        SetDefault("SDL_AUDIODRIVER", "dummy");
        SetDefault("WENDRY_TOOLS", WENDRY_TOOLS_DIR);
    }
} g_testEnvironment;
}  // namespace
