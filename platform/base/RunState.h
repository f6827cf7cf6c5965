#pragma once
// Everything one run of the game carries from frame to frame: its clock, its key tables, the
// random generator's state, the frames its game has updated, the high score in play and where
// its input is recorded. The current run is CurrentRun, and every name the game reads (KeyDown,
// ElapsedMs, FixedHighScore, the generator) refers into it. A demo or a watched replay that
// borrows the frame loop swaps in a RunState of its own and swaps the player's back when it
// ends: one value, so nothing of the player's run can be forgotten on the way.
#include <cstdint>
#include <optional>

#include "platform/base/FrameClock.h"
#include "platform/base/KeyTables.h"

namespace wendry {

class InputRecorder;

struct RunState {
    FrameClock clock;
    KeyTables keys;
    // Set when the application loses the focus; the shell reads and clears it (a game in play
    // pauses).
    bool focusLost = false;
    uint32_t random = 0;  // the generator's state (platform/base/Random.h)
    // Game updates since the run began: the journal's checkpoints are numbered by them.
    uint64_t frames = 0;
    // The high score the game starts with instead of its file's (a replay, a demo): the file is
    // then neither read nor written.
    std::optional<uint32_t> highScoreInPlay;
    // Where the frame loop records what it consumes; null for a run that is not recorded.
    InputRecorder* recorder = nullptr;
};

extern RunState CurrentRun;

}  // namespace wendry
