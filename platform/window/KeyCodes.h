#pragma once
// The virtual-key codes the game, the shell and the platform's own key handling name: Windows'
// values, since the key tables (FrameState.h) and the window messages are indexed by them, and
// the recorded journals hold them. platform/window/KeyMap.cpp gives every other key its code.
//
// Windows' headers define these names as macros: a file that includes <windows.h> must include
// this one (or FrameState.h) first, or not at all.
#include <cstdint>

namespace wendry {

enum : uint8_t {
    VK_TAB = 0x09, VK_RETURN = 0x0D,
    // Alt, as Windows names it: a key press with it held is a system key.
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    // Letter keys are their capital letter's ASCII code.
    VK_P = 'P',
    VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    // A pad's Start (Windows' code for the gamepad menu button): the shell gives it its meaning.
    VK_GAMEPAD_MENU = 0xCF,
    // A pad's right shoulder (fast-forward in a replay), and any button the game gives no
    // meaning (B, X, Y, left shoulder, d-pad up and down, ...): they end a demo on the title.
    VK_GAMEPAD_RIGHT_SHOULDER = 0xC7,
    VK_GAMEPAD_B = 0xC4,
};

// The game's actions, as the key tables hold them. The platform turns keys and pad buttons into
// these through the player's bindings (platform/window/InputBindings.h), so the game, the menus
// and the recordings see actions, never the physical keys behind them.
//
// Left, Right and Fire keep the codes the arrow keys and the space bar always had: every
// recording made before keys could be rebound holds exactly these, and still replays. The
// others take codes Windows leaves unassigned (0x88-0x8F), which no keyboard produces.
enum : uint8_t {
    // Bindable: any key and any pad button.
    ActionLeft = 0x25,
    ActionRight = 0x27,
    ActionFire = 0x20,
    ActionPause = 0x88,
    // The menus' own, fixed: the arrow keys, the d-pad and the stick; Enter, Space and the
    // pad's A; the O key and the pad's Y. Back is VK_ESCAPE (Escape, the pad's B and Back).
    MenuUp = 0x89,
    MenuDown = 0x8A,
    MenuLeft = 0x8B,
    MenuRight = 0x8C,
    MenuAccept = 0x8D,
    MenuOptions = 0x8E,
};

}  // namespace wendry
