#pragma once
// `wendry --verify-replay FILE`: plays a recording with no window, no sound and no pacing, and
// compares the world with every checkpoint the file carries. Prints what it checked on stdout;
// the exit status is 0 when every checkpoint of the file matched, 1 when the replay diverged,
// the file could not be played, it carried no checkpoint to compare, or one of its checkpoints
// was never compared (beyond the replay's end). Reads settings from nowhere and
// writes no file: the world does not depend on them.
#include <string>

#include "platform/window/Window.h"

namespace wendry {

// Call with the game's folder set (the particle effects are read from it). inWindow plays it in
// a window of SDL's current video driver instead, still without drawing or pacing: the recorded
// messages then reach the window procedure as a watched replay's do (the fuzz target runs both).
int VerifyReplay(const std::string& path, bool inWindow = false);

// The application callbacks of a game without a window (sized textures, no device): create the
// game and tell the journal, tell the journal and free the game. Tools that record use them too.
void HeadlessGameCreate(HWND window);
void HeadlessGameDestroy();

}  // namespace wendry
