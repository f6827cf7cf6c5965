// Attract mode: the title's idle time, the demos in turn, and the demo's own game beside the
// player's.
#include "app/AttractMode.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "app/GameJournal.h"
#include "app/OptionsScreen.h"
#include "app/MainProgram.h"
#include "engine/TirraFont.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/window/FrameState.h"

namespace wendry {
namespace {

// A demo shows at most a minute of its play before the title comes back.
constexpr uint32_t DemoPlayMs = 60000;
// A colour nothing else on screen has: the end-to-end test finds the word by it.
constexpr uint32_t DemoColor = 0xFFFFD800;
constexpr uint32_t DemoHintColor = 0xC0FFFFFF;

std::vector<std::string> Demos;
size_t NextDemo = 0;
DemoRecording Current;
bool Playing = false;
// The player's game waits on its title while the demo's plays; the particle effects are
// numbered by each game's own engine.
TGame* PlayerGame = nullptr;
int32_t PlayerEffects[3] = {};
// Whether the demo has reached its play (its logos and title are stepped unseen), and when.
bool Shown = false;
uint32_t ShownAt = 0;
uint32_t IdleSince = 0;
bool IdleRestarts = true;

// Where the demo's recorded run created its window and its game.
void StartDemoGame() {
    BeginDemo(Current);
    PlayerGame = Game;
    PlayerEffects[0] = SparkFx;
    PlayerEffects[1] = FlashFx;
    PlayerEffects[2] = BlueFx;
    Game = nullptr;
    Playing = true;
    Shown = false;
    Game = new TGame;  // its high score is the recording's: score.wdr is not read
}

void EndDemoGame() {
    delete Game;  // still in the demo's run, with the recording's high score: nothing is written
    Game = PlayerGame;
    PlayerGame = nullptr;
    SparkFx = PlayerEffects[0];
    FlashFx = PlayerEffects[1];
    BlueFx = PlayerEffects[2];
    Playing = false;
    IdleRestarts = true;
}

void NoteShown() {
    if (Shown || !Game || Game->State != gsPlaying) return;
    Shown = true;
    ShownAt = ElapsedMs;
}

// The logos and the title the demo's run went through before its game are not shown.
bool DemoLeadIn() {
    NoteShown();
    return !Shown;
}

// The next demo that can be read; one that cannot is named on stderr and left out from then on.
void StartNextDemo() {
    while (!Demos.empty()) {
        NextDemo %= Demos.size();
        const std::string path = Demos[NextDemo];
        try {
            ReadDemo(path, Current);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Demo left out: %s\n", error.what());
            Demos.erase(Demos.begin() + static_cast<std::ptrdiff_t>(NextDemo));
            continue;
        }
        ++NextDemo;
        App->BeginInterlude(&Current.journal, Current.path, {StartDemoGame, EndDemoGame, DemoLeadIn});
        return;
    }
}

}  // namespace

void FindDemos(const std::filesystem::path& folder) {
    Demos.clear();
    NextDemo = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".wdj" && it->is_regular_file(error)) Demos.push_back(Utf8Path(it->path()));
    }
    std::sort(Demos.begin(), Demos.end());
}

size_t DemoCount() { return Demos.size(); }

void AttractFrame() {
    if (!Game || !App) return;
    if (Playing) {
        NoteShown();
        if (CurrentReplay.ended || (Shown && TGame::Elapsed(ShownAt, DemoPlayMs))) App->EndInterlude();
        return;
    }
    // Any key message reaches the key tables, and the title clears them every frame: whatever is
    // set when a frame begins came in since the last one.
    if (IdleRestarts || Game->State != gsMenu || Options.IsOpen() || CurrentRun.keys.Any()) {
        IdleRestarts = false;
        IdleSince = ElapsedMs;
        return;
    }
    if (!AttractMode || ReplayMode() || App->InInterlude() || !TGame::Elapsed(IdleSince, AttractDelayMs)) return;
    IdleSince = ElapsedMs;  // should no demo start, the title waits as long again
    StartNextDemo();
}

bool DemoPlaying() { return Playing; }

void DrawAttract() {
    if (!Playing || !Font) return;
    Font->TextOutAligned("DEMO", DemoColor, ScreenCenterX, 540, 2.5f, taCenter);
    Font->TextOutAligned("Press any key", DemoHintColor, ScreenCenterX, 640, 0.8f, taCenter);
    if (CurrentReplay.fastForward) Font->TextOutAligned(">> x4", DemoHintColor, ScreenWidth - 20, 40, 1.0f, taRight);
}

void ResetAttract() {
    NextDemo = 0;
    IdleRestarts = true;
    Shown = false;
}

}  // namespace wendry
