// The player's own input while a journal plays: a replay or an interlude takes its input from
// the journal, so live keys only watch (fast-forward, pause, how the game is shown) or leave.
#include "app/TirraApp.h"

namespace wendry {
namespace {

// lParam bit of key messages: the key was already down (auto-repeat).
constexpr int64_t RepeatBit = int64_t(1) << 30;

bool IsKeyDown(const WindowMessage& message) {
    return message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
}
bool IsKeyUp(const WindowMessage& message) { return message.message == WM_KEYUP || message.message == WM_SYSKEYUP; }

// Tab and the pad's right shoulder, held, fast-forward a replay or an interlude.
bool FastForwardKey(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    return (IsKeyDown(message) || IsKeyUp(message)) && (key == VK_TAB || key == VK_GAMEPAD_RIGHT_SHOULDER);
}

}  // namespace

// Escape and the close box end the program; Tab (or the right shoulder) held fast-forwards and
// P pauses; F2..F9 reach the window procedure (they only change presentation), and so do F11 and
// Alt+Enter, which switch fullscreen; everything else would change the game's course (or, like
// activation, clear its key tables) and is dropped.
void TTirraApp::LiveInputDuringReplay(const WindowMessage& message) {
    const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP;
    const bool fullscreenKey = (message.message == WM_KEYDOWN && (message.wParam & 0xFF) == VK_F11) ||
                               (message.message == WM_SYSKEYDOWN && (message.wParam & 0xFF) == VK_RETURN);
    if (interlude_.Playing()) {
        LiveInputDuringInterlude(message);
    } else if (message.message == WM_CLOSE || (message.message == WM_KEYUP && message.wParam == VK_ESCAPE)) {
        PostQuitMessage(0);
    } else if (FastForwardKey(message)) {
        CurrentReplay.fastForward = IsKeyDown(message);
    } else if (message.message == WM_KEYDOWN && message.wParam == VK_P && !(message.lParam & RepeatBit)) {
        pauseToggled_ = !pauseToggled_;
    } else if (key && message.wParam >= VK_F2 && message.wParam <= VK_F9) {
        WndProc(nullptr, message.message, message.wParam, message.lParam);
    } else if (fullscreenKey) {
        WndProc(Handle, message.message, message.wParam, message.lParam);
    }
}

// Fast-forward; any other key ends the interlude, and is dropped for good.
void TTirraApp::LiveInputDuringInterlude(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    if (message.message == WM_CLOSE) {
        PostQuitMessage(0);  // Finish ends the interlude before the program does
    } else if (FastForwardKey(message)) {
        CurrentReplay.fastForward = IsKeyDown(message);
        swallowedKeys_[key] = 1;
    } else if (IsKeyDown(message)) {
        swallowedKeys_[key] = 1;
        interlude_.AskEnd();
    }
}

// A key pressed during an interlude: its auto-repeat and its release are dropped; a new press
// is the player's again.
bool TTirraApp::Swallowed(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    if (!swallowedKeys_[key]) return false;
    if (IsKeyUp(message)) {
        swallowedKeys_[key] = 0;
        return true;
    }
    if (IsKeyDown(message)) {
        if (message.lParam & RepeatBit) return true;
        swallowedKeys_[key] = 0;
    }
    return false;
}

}  // namespace wendry
