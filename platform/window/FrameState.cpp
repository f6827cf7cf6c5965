#include "platform/window/FrameState.h"

#include <cstring>

namespace wendry {

uint32_t MouseX = 0;
uint32_t MouseY = 0;
uint8_t MouseButtons[3] = {};
uint8_t KeyDown[256] = {};
uint8_t KeyReleased[256] = {};
uint16_t FPS = 0;
uint32_t ElapsedMs = 0;
float DeltaTime = 0.0f;

void ResetKeys() {
    std::memset(KeyDown, 0, sizeof KeyDown);
    std::memset(KeyReleased, 0, sizeof KeyReleased);
}

}  // namespace wendry
