#pragma once
// The frame clock and the keyboard tables: globals written by the window's event handling and
// read by the game. One window per process, so one set of them.
#include <cstdint>

#include "platform/window/KeyCodes.h"

namespace wendry {

extern uint32_t MouseX;
extern uint32_t MouseY;
extern uint8_t MouseButtons[3];
extern uint8_t KeyDown[256];      // 1 while the key (a virtual-key code) is held
extern uint8_t KeyReleased[256];  // 1 once the key went up, until a consumer clears it
extern uint16_t FPS;
extern uint32_t ElapsedMs;        // whole ms since the window was created (wraps at 2^32)
extern float DeltaTime;           // seconds between the two latest frames, 1 ms steps

void ResetKeys();

}  // namespace wendry
