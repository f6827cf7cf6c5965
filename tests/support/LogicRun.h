#pragma once
// The game's own frame loop (TTirraApp, on SDL's offscreen window) run by a test: a live run on a
// clock the test advances and a known seed, recorded into last.wdj or not, or the replay of a
// recording. The game runs without a render device (the logic of a GameWorld, see GameWorld.h),
// or as the whole program on the real device. Each frame calls the test's own function, which
// runs the frame's logic (HandleHotkeys or AppProcess), looks at the world, types the next input,
// advances the clock, and ends the run with CloseRun.
//
//   test::LogicRun run;
//   run.frame = MyFrame;                  // a plain function: the loop takes no state with it
//   run.recordInto = dir.Path();
//   test::RunLogic(run);
//
// Everything here that reaches into the program's frame loop and journal is in LogicRun.cpp, so
// that a change to how the program holds its run state is made there alone.
#include <cstdint>
#include <string>

namespace wendry::test {

struct LogicRun {
    void (*frame)() = nullptr;      // every frame, the test's script
    bool wholeProgram = false;      // AppCreate, AppProcess and AppDestroy on the real device
    bool hotkeysEveryStep = false;  // the function keys read at every logic step, fast-forward too
    std::string replay;             // a recording to play; empty: a live run
    bool quitAtReplayEnd = false;   // else the replay holds its last frame until Escape
    std::string recordInto;         // a live run recorded into last.wdj there; empty: not recorded
    int64_t clockFrequency = 1000000000;  // a live run's clock: ticks per second, first reading
    int64_t clockStart = 0;
    uint32_t seed = 1;  // a live run's generator
};

// Runs from a fresh frame loop and attract state until the run closes; then the recording is
// finished and the clock is the system's again.
void RunLogic(const LogicRun& run);
// For a test's TearDown: no replay left for the next test, the system clock back.
void EndLogicRuns();

// From inside a frame: the replay stands on its last frame, or is paused; the run ends after
// this frame.
bool ReplayHeld();
bool ReplayIsPaused();
void CloseRun();

}  // namespace wendry::test
