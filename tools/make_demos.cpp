// make_demos: records the games that ship in data/demos/ and that every test run verifies.
//
//   make_demos OUTDIR      (run from the repository root: the game's particle effects are read)
//
// Each demo is a game played by a small bot at 60 frames a second on a steady clock: the logos,
// the title, a new game, then the bot at the keys (it dodges alien bullets and low divers,
// otherwise lines up under the nearest alien and holds fire) until the demo's length. The bot's
// keys become an input journal; that journal is then played through the frame loop, without a
// window, while the game's own recorder writes the file, checkpoints included, exactly as a
// player's game is recorded. Finally each file is verified the way `wendry --verify-replay`
// does. Run it again, and commit the files, whenever the game-logic version is raised.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "app/ReplayVerifier.h"
#include "app/TirraApp.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "platform/window/InputJournal.h"
#include "platform/window/PerfCounter.h"
#include "tools/bot.h"

using namespace wendry;
namespace fs = std::filesystem;

namespace {

struct Demo {
    const char* name;
    uint32_t seed;
    int seconds;
};

constexpr Demo Demos[] = {
    {"demo1.wdj", 0x7A11E5u, 50},
    {"demo2.wdj", 0x0C0FFEEu, 50},
    {"demo3.wdj", 0x5EED2026u, 50},
};
constexpr int64_t Frequency = 1000000000;
constexpr int64_t FramePeriod = 16666667;
constexpr uint32_t DemoHighScore = 10000;

// What a fresh process would start with.
void ResetLoop(uint32_t seed) {
    ResetFrameLoop();
    SetRandSeed(seed);
    FixedHighScore = DemoHighScore;
    PostEffects = true;
}

// Plays the bot through the window procedure, frame by frame, writing down every message it
// sends and every clock reading, in the order the frame loop would consume them.
InputJournal PlayBot(const Demo& demo) {
    ResetLoop(demo.seed);
    InputJournal script;
    int64_t counter = 4000000000;
    PerfCounter::SetManual(Frequency, counter);
    script.AddFrequency(Frequency);
    TTirraApp app(HeadlessGameCreate, HandleHotkeys, HeadlessGameDestroy);
    App = &app;
    WndProc(nullptr, WM_CREATE, 0, 0);
    script.AddCounter(counter);  // the clock's start
    script.AddCounter(counter);  // the clock after creation
    script.AddCounter(counter);  // the first frame
    WndProc(nullptr, WM_PAINT, 0, 0);
    auto send = [&](uint32_t message, uint8_t key) {
        script.AddMessage({message, key, 0});
        WndProc(nullptr, message, key, 0);
    };
    BotKeys held{false, false, false};
    const int frames = demo.seconds * 60;
    for (int frame = 1; frame < frames; ++frame) {
        counter += FramePeriod;
        PerfCounter::SetValue(counter);
        // The logos, the title, then a new game.
        if (frame == 30 || frame == 90) send(WM_KEYDOWN, VK_SPACE);
        if (frame == 32 || frame == 92) send(WM_KEYUP, VK_SPACE);
        if (frame > 120 && Game->State == gsPlaying) {
            const BotKeys want = SteerBot(*Game);
            auto change = [&](bool wanted, bool& now, uint8_t key) {
                if (wanted != now) send(wanted ? WM_KEYDOWN : WM_KEYUP, key);
                now = wanted;
            };
            change(want.left, held.left, VK_LEFT);
            change(want.right, held.right, VK_RIGHT);
            change(want.fire, held.fire, VK_SPACE);
        }
        script.AddCounter(counter);
        WndProc(nullptr, WM_PAINT, 0, 0);
    }
    App = nullptr;
    return script;
}

// Plays the script through the frame loop while the game's recorder writes the file; returns the
// score the demo reached.
uint32_t Record(const Demo& demo, const InputJournal& script, const std::string& file) {
    ResetLoop(demo.seed);
    TTirraApp app(HeadlessGameCreate, HandleHotkeys, HeadlessGameDestroy);
    App = &app;
    StartRecordingTo(app, file);
    app.Replay(&script, TTirraApp::ReplayEnd::Quit);
    app.RunWithoutWindow();
    const uint32_t score = Game ? Game->Score : 0;
    App = nullptr;
    return score;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demos OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    try {
        std::error_code error;
        fs::create_directories(out, error);
        Render = nullptr;
        SoundsEnabled = MusicEnabled = false;
        CreateSizedTextures();
        for (const Demo& demo : Demos) {
            const InputJournal script = PlayBot(demo);
            const std::string file = (out / demo.name).string();
            const uint32_t score = Record(demo, script, file);
            FinishRecording();
            PerfCounter::UseSystem();
            FixedHighScore.reset();
            std::printf("%s: %d s, score %u, %zu bytes\n", file.c_str(), demo.seconds, score,
                        static_cast<size_t>(fs::file_size(file)));
        }
        FreeAssets();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demos: %s\n", error.what());
        return 1;
    }
    int status = 0;
    for (const Demo& demo : Demos)
        if (VerifyReplay((out / demo.name).string()) != 0) status = 1;
    return status;
}
