// The pad's Start button and the loss of focus, as the space bar and Escape of the screen shown.
#include "app/ScreenKeys.h"

#include "app/OptionsScreen.h"
#include "app/TirraApp.h"
#include "game/Assets.h"
#include "game/Game.h"

namespace wendry {
namespace {

// Start pressed on a logo screen: Space took the game to the title; one more Space starts it.
bool StartPending = false;

void HandleStartButton() {
    const bool pending = StartPending;
    StartPending = false;
    if (pending && Game->State == gsMenu) {
        KeyReleased[VK_SPACE] = 1;
        return;
    }
    if (!KeyReleased[VK_GAMEPAD_MENU]) return;
    KeyReleased[VK_GAMEPAD_MENU] = 0;
    switch (Game->State) {
        case gsLogo1:
        case gsLogo2:
            KeyReleased[VK_SPACE] = 1;
            StartPending = true;
            break;
        case gsMenu:
            KeyReleased[VK_SPACE] = 1;
            break;
        case gsPlaying:
            if (Game->Paused)
                KeyReleased[VK_SPACE] = 1;
            else
                KeyReleased[VK_ESCAPE] = 1;  // pauses a running game, leaves a finished one
            break;
        case gsHelp:
            break;
    }
}

}  // namespace

void HandleScreenKeys() {
    if (!Game) {
        CurrentRun.focusLost = false;
        return;
    }
    // In the options Start goes back, as Escape does: the menu reads it itself.
    if (!Options.IsOpen()) HandleStartButton();
    if (CurrentRun.focusLost) {
        CurrentRun.focusLost = false;
        if (Game->State == gsPlaying) {
            ResetKeys();
            if (!Game->Paused && !Game->GameOver) KeyReleased[VK_ESCAPE] = 1;
        }
    }
}

}  // namespace wendry
