#pragma once
// The names the game reads for the frame clock and the keyboard. They refer into the current run
// (platform/base/RunState.h), so a demo's or a replay's run swapped in is what they show. The
// mouse is the window's own: no run records it.
#include <cstdint>

#include "platform/base/RunState.h"
#include "platform/window/KeyCodes.h"

namespace wendry {

extern uint32_t MouseX;
extern uint32_t MouseY;
extern uint8_t MouseButtons[3];
inline uint8_t (&KeyDown)[256] = CurrentRun.keys.down;          // 1 while the key is held
inline uint8_t (&KeyReleased)[256] = CurrentRun.keys.released;  // 1 once the key went up, until cleared
inline uint16_t& FPS = CurrentRun.clock.fps;
inline uint32_t& ElapsedMs = CurrentRun.clock.elapsedMs;  // whole ms since the window was created
inline float& DeltaTime = CurrentRun.clock.deltaTime;     // seconds between the two latest frames

inline void ResetKeys() { CurrentRun.keys.Clear(); }

}  // namespace wendry
