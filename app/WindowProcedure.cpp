// The window procedure: what each window message does to the current run (its clock, its key
// tables, its focus) and to the window.
#include <cstring>

#include "app/RunClock.h"
#include "app/Settings.h"
#include "app/TirraApp.h"
#include "game/Settings.h"
#include "platform/window/MessageQueue.h"

namespace wendry {

TCreateCallback OnCreate = nullptr;
TProcessCallback OnProcess = nullptr;
TDestroyCallback OnDestroy = nullptr;

namespace {
constexpr int64_t AltDownBit = KeyParam::AltDownBit;
constexpr int64_t RepeatBit = KeyParam::RepeatBit;

// The physical key or button behind a press, for the options screen to bind. Only a key's
// own-meaning message carries the id (the action message beside it does not), so each press
// counts once; repeats are no new press.
void NotePress(KeyTables& keys, int64_t lParam, bool altHeld) {
    if (!KeyParam::HasId(lParam) || (lParam & RepeatBit)) return;
    keys.lastPress = {KeyParam::Id(lParam), KeyParam::FromPad(lParam), altHeld};
    ++keys.presses;
}
}  // namespace

void ResetFrameLoop() {
    CurrentRun.clock = FrameClock();
    CurrentRun.keys.Clear();
    CurrentRun.focusLost = false;
    CurrentReplay.Clear();
    MouseX = MouseY = 0;
    std::memset(MouseButtons, 0, sizeof MouseButtons);
}

void ToggleFullscreen(HWND Wnd) {
    if (!Wnd) return;
    Wnd->SetFullscreen(!Wnd->Fullscreen());
    Fullscreen = Wnd->Fullscreen();  // what the window did, also when the switch was refused
    SaveSettingsNow();
}

intptr_t WndProc(HWND Wnd, uint32_t Message, uint64_t wParam, int64_t lParam) {
    KeyTables& keys = CurrentRun.keys;
    switch (Message) {
        case WM_CREATE:
            StartRunClock();
            if (OnCreate) OnCreate(Wnd);
            StartFirstFrame();
            return 0;
        case WM_PAINT:
            UpdateTimer();
            CurrentRun.clock.BeginFrame();
            if (OnProcess) OnProcess();
            CurrentRun.clock.EndFrame();
            return 0;
        case WM_CLOSE:
            // The window stays; Run returns once the loop sees the quit message. In a replay a
            // close comes from the recorded game and ends the replay instead.
            if (CurrentReplay.Active())
                EndReplay();
            else
                PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP:
            // Keys held while another application had the focus are forgotten on return.
            if ((wParam & 0xFFFF) == 1) {
                keys.Clear();
                std::memset(MouseButtons, 0, sizeof MouseButtons);
            } else {
                CurrentRun.focusLost = true;  // the shell pauses a game in play; the return resumes nothing
            }
            return 0;
        case WM_KEYDOWN:
            keys.down[wParam & 0xFF] = 1;
            NotePress(keys, lParam, false);
            if ((wParam & 0xFF) == VK_F11 && !(lParam & RepeatBit)) ToggleFullscreen(Wnd);
            return 0;
        case WM_KEYUP:
            keys.down[wParam & 0xFF] = 0;
            keys.released[wParam & 0xFF] = 1;
            return 0;
        case WM_MOUSEMOVE:
            MouseX = static_cast<uint32_t>(lParam) & 0xFFFF;
            MouseY = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
            return 0;
        case WM_MBUTTONDOWN:
            MouseButtons[1] = 1;  // the middle entry for the middle button
            return 0;
        case WM_MBUTTONUP:
            MouseButtons[1] = 0;
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Enter switches fullscreen, as Windows games do. System keys never reach the key
            // tables; they are recorded all the same, so that a replay sees the recorded switch.
            // Their presses are noted: an Alt key can be bound, and Alt+Enter is told apart.
            NotePress(keys, lParam, (lParam & AltDownBit) != 0);
            if ((wParam & 0xFF) == VK_RETURN && (lParam & AltDownBit) && !(lParam & RepeatBit)) ToggleFullscreen(Wnd);
            return 0;
        default:
            // Other system keys (Alt held, F10) and everything else.
            return 0;
    }
}

}  // namespace wendry
