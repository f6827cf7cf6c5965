#pragma once
// The frame clock and the keyboard tables: globals written by the window's event handling and
// read by the game. One window per process, so one set of them.
#include <cstdint>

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

// Virtual-key codes the game and the shell use.
enum : uint8_t {
    VK_SPACE = 0x20, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_ESCAPE = 0x1B, VK_RETURN = 0x0D,
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    // A pad's Start (Windows' code for the gamepad menu button): the shell gives it its meaning.
    VK_GAMEPAD_MENU = 0xCF,
    // A pad's right shoulder (fast-forward in a replay), and any button the game gives no
    // meaning (B, X, Y, left shoulder, d-pad up and down, ...): they end a demo on the title.
    VK_GAMEPAD_RIGHT_SHOULDER = 0xC7,
    VK_GAMEPAD_B = 0xC4,
};

}  // namespace wendry
