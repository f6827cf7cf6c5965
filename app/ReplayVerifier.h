#pragma once
// `wendry --verify-replay FILE`: plays a recording with no window, no sound and no pacing, and
// compares the world with every checkpoint the file carries. Prints what it checked on stdout;
// the exit status is 0 when every checkpoint matched, 1 when the replay diverged, the file
// could not be played, or it carried no checkpoint to compare. Reads settings from nowhere and
// writes no file: the world does not depend on them.
#include <string>

namespace wendry {

// Call with the game's folder set (the particle effects are read from it).
int VerifyReplay(const std::string& path);

}  // namespace wendry
