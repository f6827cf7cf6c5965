// The game's frame loop run by a test: see LogicRun.h. The one place the tests' runs call into
// the program's loop, journal and attract state.
#include "tests/support/LogicRun.h"

#include <memory>

#include "app/AttractMode.h"
#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "app/TirraApp.h"
#include "platform/base/Random.h"
#include "platform/window/PerfCounter.h"
#include "tests/support/GameWorld.h"

namespace wendry::test {
namespace {

// The world of a logic-only run; the loop's callbacks take no argument to find it by.
GameWorld* World = nullptr;

void LogicCreate(HWND) {
    World->CreateGame();
    JournalGameCreated();
}

void LogicDestroy() {
    JournalGameEnding();
    World->DestroyGame();
}

}  // namespace

void RunLogic(const LogicRun& run) {
    std::unique_ptr<GameWorld> world;
    if (!run.wholeProgram) world = std::make_unique<GameWorld>(1, 0, false);
    World = world.get();
    // Also when the run throws (a replay refused): the next test starts from nothing of this one.
    struct Ending {
        ~Ending() {
            delete App;
            App = nullptr;
            FinishRecording();
            PerfCounter::UseSystem();
            World = nullptr;
        }
    } ending;
    ResetFrameLoop();
    ResetAttract();
    App = run.wholeProgram ? new TTirraApp(AppCreate, run.frame, AppDestroy)
                           : new TTirraApp(LogicCreate, run.frame, LogicDestroy);
    if (run.hotkeysEveryStep) App->SetStepCallback(HandleHotkeys);
    if (!run.replay.empty()) {
        StartReplay(*App, run.replay, run.quitAtReplayEnd ? TTirraApp::ReplayEnd::Quit : TTirraApp::ReplayEnd::Hold);
    } else {
        PerfCounter::SetManual(run.clockFrequency, run.clockStart);
        SetRandSeed(run.seed);
        if (!run.recordInto.empty()) StartRecording(*App, run.recordInto);
    }
    App->Run(640, 480);
}

void EndLogicRuns() {
    PerfCounter::UseSystem();
    ClearReplay();
}

bool ReplayHeld() { return CurrentReplay.ended; }
bool ReplayIsPaused() { return CurrentReplay.paused; }
void CloseRun() { App->Close(); }

}  // namespace wendry::test
