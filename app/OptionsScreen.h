#pragma once
// The options screen in the running program: the one menu (OptionsMenu), opened by O or the pad's
// Y from the title and from the pause screen, and left back to where it was opened; what its
// changes do to the window, the audio and the settings file; and its drawing, over the game's
// background in the game's font.
//
// In a replay the recorded visits to the options play as recorded, but change only the replay's
// own settings: never the viewer's window, and never the settings file.
#include "app/OptionsMenu.h"

namespace wendry {

extern OptionsMenu Options;

// Once a frame, before the game's update (HandleHotkeys): opens the menu when its key was let go
// on a screen that offers it, or runs the open menu. True while the menu has the frame (the game
// then does not update).
bool OptionsFrame();
void DrawOptions();

}  // namespace wendry
