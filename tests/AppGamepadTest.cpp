// A virtual pad plays a whole game through the real program (start-up, frame loop, drawing on
// the offscreen driver, shutdown): plugged in on the logo screen, Start straight into a game,
// the stick and the d-pad moving the ship, A firing, Start pausing and resuming, the pad pulled
// out mid-move and another plugged in, played on its last life until "Game Over", Back to the
// title and Back to quit. The run is recorded; its replay, with no pad at all, plays the same game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/MainProgram.h"
#include "app/OptionsScreen.h"
#include "app/Settings.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "platform/base/Random.h"
#include "platform/gpu/D3D9.h"
#include "platform/window/PerfCounter.h"
#include "tests/support/CountingNew.h"
#include "tests/support/ScopedDeviceOptions.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualPad.h"

namespace wendry {
namespace {

using test::VirtualPad;

constexpr int FrameMs = 25;
constexpr int MaxFrames = 6000;  // a safety net: the game ends long before

// What the run saw, frame numbers of the milestones (-1: never).
struct Milestones {
    int playing = -1, movedRight = -1, movedLeft = -1, fired = -1, paused = -1, resumed = -1;
    int stoppedByUnplug = -1, pausedByNewPad = -1, gameOver = -1, title = -1;
    uint32_t score = 0;
    int frames = 0;
};

enum Phase { Logo, WaitActive, Right, Left, Fire, Pause, Resume, HoldRight, Unplugged, NewPad, NewPadResume, ToGameOver, Back, Quit };

struct Script {
    bool live = true;  // false during the replay: the pad is gone, the journal plays it
    std::unique_ptr<VirtualPad> pad;
    Phase phase = Logo;
    int frame = 0, phaseStart = 0;
    float x = 0;
    uint32_t lastShot = 0;
    Milestones seen;

    void Next(Phase p) {
        phase = p;
        phaseStart = frame;
    }
    int InPhase() const { return frame - phaseStart; }
    // A button pressed `at` frames into the phase and let go one frame later.
    void Tap(SDL_GameControllerButton button, int at) {
        if (!live || !pad) return;
        if (InPhase() == at) pad->Button(button, true);
        if (InPhase() == at + 1) pad->Button(button, false);
    }
} S;

// After each frame the script looks at the game and sets the pad for the next one.
void PadFrame() {
    AppProcess();
    PerfCounter::Advance(FrameMs);
    ++S.frame;
    TGame& game = *Game;
    if (S.frame >= MaxFrames) App->Close();
    switch (S.phase) {
        case Logo:
            if (S.live && S.frame == 3) S.pad = std::make_unique<VirtualPad>();  // plugged in while the logo shows
            S.Tap(SDL_CONTROLLER_BUTTON_START, 6);
            if (game.State == gsPlaying) {
                S.seen.playing = S.frame;
                S.Next(WaitActive);
            }
            break;
        case WaitActive:
            if (game.Ship->IsActive() && game.Ship->Phase == spReady) {  // flown in: it may fire
                S.x = game.Ship->X;
                if (S.live) S.pad->StickX(30000);
                S.Next(Right);
            }
            break;
        case Right:
            if (S.InPhase() == 20) {
                if (game.Ship->X > S.x + 50) S.seen.movedRight = S.frame;
                S.x = game.Ship->X;
                if (S.live) {
                    S.pad->StickX(0);
                    S.pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
                }
                S.Next(Left);
            }
            break;
        case Left:
            if (S.InPhase() == 20) {
                if (game.Ship->X < S.x - 50) S.seen.movedLeft = S.frame;
                if (S.live) {
                    S.pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
                    S.pad->Button(SDL_CONTROLLER_BUTTON_A, true);
                }
                S.lastShot = game.Ship->LastShotTime;
                S.Next(Fire);
            }
            break;
        case Fire:
            if (game.Ship->LastShotTime != S.lastShot && S.seen.fired < 0) S.seen.fired = S.frame;
            if (S.InPhase() == 20) {
                if (S.live) S.pad->Button(SDL_CONTROLLER_BUTTON_A, false);
                S.Next(Pause);
            }
            break;
        case Pause:
            S.Tap(SDL_CONTROLLER_BUTTON_START, 1);
            if (game.Paused) {
                S.seen.paused = S.frame;
                S.Next(Resume);
            }
            break;
        case Resume:
            S.Tap(SDL_CONTROLLER_BUTTON_START, 10);  // not at once: let the pause show
            if (!game.Paused) {
                S.seen.resumed = S.frame;
                if (S.live) S.pad->StickX(32767);
                S.Next(HoldRight);
            }
            break;
        case HoldRight:
            if (S.InPhase() == 5 && KeyDown[VK_RIGHT]) {
                if (S.live) S.pad.reset();  // pulled out with the stick still pushed
                S.Next(Unplugged);
            }
            break;
        case Unplugged:
            if (S.InPhase() == 2) {
                if (!KeyDown[VK_RIGHT]) S.seen.stoppedByUnplug = S.frame;
                S.x = game.Ship->X;
            }
            if (S.InPhase() == 10) {
                if (S.x != game.Ship->X) S.seen.stoppedByUnplug = -1;  // it kept moving
                if (S.live) S.pad = std::make_unique<VirtualPad>();
                S.Next(NewPad);
            }
            break;
        case NewPad:
            S.Tap(SDL_CONTROLLER_BUTTON_START, 3);  // once the new pad has arrived
            if (game.Paused) {
                S.seen.pausedByNewPad = S.frame;
                S.Next(NewPadResume);
            }
            break;
        case NewPadResume:
            S.Tap(SDL_CONTROLLER_BUTTON_START, 1);
            if (!game.Paused) {
                // The last life: the next hit ends the game, which keeps the run short on a
                // software renderer. The replay does the same at the same frame.
                game.Ship->Lives = 0;
                S.Next(ToGameOver);
            }
            break;
        case ToGameOver:
            if (game.GameOver) {
                S.seen.gameOver = S.frame;
                S.seen.score = game.Score;
                if (S.live) S.pad->StickX(0);
                S.Next(Back);
            } else if (S.live) {
                // Seek the end: steer under the lowest alien bullet or diving alien, fire now and then.
                float target = game.Ship->X, lowest = -1e9f;
                for (TBulletObj* bullet : game.Bullets)
                    if (bullet->FromEnemy && bullet->Y > lowest) lowest = bullet->Y, target = bullet->X;
                for (TEnemyObj* enemy : game.Enemies)
                    if (enemy->State != esConvoy && enemy->Y > lowest) lowest = enemy->Y, target = enemy->X;
                const float dx = target - game.Ship->X;
                S.pad->StickX(dx < -8 ? -32768 : dx > 8 ? 32767 : 0);
                S.pad->Button(SDL_CONTROLLER_BUTTON_A, S.InPhase() % 60 < 2);
            }
            break;
        case Back:
            S.Tap(SDL_CONTROLLER_BUTTON_BACK, 30);  // with "Game Over" shown a moment
            if (game.State == gsMenu) {
                S.seen.title = S.frame;
                S.Next(Quit);
            }
            break;
        case Quit:
            S.Tap(SDL_CONTROLLER_BUTTON_BACK, 1);  // Escape on the title: the program closes
            break;
    }
    S.seen.frames = S.frame;
}

class PadGame : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the offscreen window has no focus
        PostEffects = false;  // the plain path: faster on a software renderer
        SoundsEnabled = MusicEnabled = false;
        MusicName.clear();
        Fullscreen = false;
    }
    void TearDown() override {
        PerfCounter::UseSystem();
    }
    static Milestones Play(bool live, InputJournal* record, const InputJournal* replay) {
        S = Script{};
        S.live = live;
        ResetKeys();
        CurrentRun.focusLost = false;
        SetRandSeed(20261215);
        PerfCounter::SetManual(1000, 0);
        TTirraApp app(AppCreate, PadFrame, AppDestroy);
        App = &app;
        if (record) app.Record(record);
        if (replay) app.Replay(replay);
        app.Run(640, 480);
        App = nullptr;
        Milestones seen = S.seen;
        S = Script{};
        return seen;
    }
    test::TempDir dir_;
    test::ScopedGameFiles files_{dir_.Path()};  // no config.ini there: nothing is written at exit
    test::ScopedDeviceOptions options_{{.shaders = true, .vsync = false}};
};

TEST_F(PadGame, FromTheTitleToGameOverAndTheSameInTheReplay) {
    InputJournal journal;
    const Milestones live = Play(true, &journal, nullptr);
    std::printf("pad game: playing at frame %d, game over at frame %d with %u points, %d frames\n", live.playing,
                live.gameOver, live.score, live.frames);
    EXPECT_GT(live.playing, 0);
    EXPECT_LT(live.playing, 12) << "Start on the logo goes straight into a game";
    EXPECT_GT(live.movedRight, 0) << "the stick moves the ship right";
    EXPECT_GT(live.movedLeft, 0) << "the d-pad moves it left";
    EXPECT_GT(live.fired, 0) << "A fires";
    EXPECT_GT(live.paused, 0) << "Start pauses";
    EXPECT_GT(live.resumed, 0) << "Start resumes";
    EXPECT_GT(live.stoppedByUnplug, 0) << "pulling the pad out lets go of the stick";
    EXPECT_GT(live.pausedByNewPad, 0) << "a pad plugged in mid-game plays";
    EXPECT_GT(live.gameOver, 0) << "the game runs to its end";
    EXPECT_GT(live.title, live.gameOver) << "Back returns to the title";
    EXPECT_LT(live.frames, MaxFrames) << "Back on the title quits";
    EXPECT_GT(live.frames, live.title);

    // The pad's input went through the window messages: the journal plays the same game.
    std::remove(HighScoreFileName.c_str());
    const Milestones replayed = Play(false, nullptr, &journal);
    EXPECT_EQ(replayed.playing, live.playing);
    EXPECT_EQ(replayed.fired, live.fired);
    EXPECT_EQ(replayed.paused, live.paused);
    EXPECT_EQ(replayed.stoppedByUnplug, live.stoppedByUnplug);
    EXPECT_EQ(replayed.gameOver, live.gameOver);
    EXPECT_EQ(replayed.score, live.score);
    EXPECT_EQ(replayed.title, live.title);
}

// The pad alone on the options: A leaves the logo, Y opens the options on the title, the stick
// and the d-pad go up (wrapping to the last rows: frames that allocate nothing), A switches the
// frame rate on, B goes back, and Back quits. Each step waits for the one before it to show.
struct OptionsScript {
    std::unique_ptr<VirtualPad> pad;
    int frame = 0, step = 0, stepStart = 0;
    bool opened = false, changed = false, closed = false;
    uint64_t allocationsBefore = 0, navigationAllocations = ~uint64_t{0};  // moving about the open menu
} P;

void PadOptionsFrame() {
    AppProcess();
    PerfCounter::Advance(FrameMs);
    ++P.frame;
    if (P.frame >= 600) App->Close();
    const auto tap = [](SDL_GameControllerButton button) {
        const int at = P.frame - P.stepStart;
        if (at == 2) P.pad->Button(button, true);
        if (at == 3) P.pad->Button(button, false);
        return at > 6;
    };
    const auto next = [] {
        ++P.step;
        P.stepStart = P.frame;
    };
    switch (P.step) {
        case 0:
            if (P.frame == 3) P.pad = std::make_unique<VirtualPad>();
            if (P.frame > 6 && tap(SDL_CONTROLLER_BUTTON_A) && Game->State == gsMenu) next();
            break;
        case 1:
            if (tap(SDL_CONTROLLER_BUTTON_Y) && Options.IsOpen()) {
                P.opened = true;
                next();
            }
            break;
        case 2: {  // the stick up, once
            const int at = P.frame - P.stepStart;
            if (at == 1) P.allocationsBefore = g_allocations.load();
            if (at == 2) P.pad->StickY(-30000);
            if (at == 3) P.pad->StickY(0);
            if (at > 6) next();
            break;
        }
        case 3:
            if (tap(SDL_CONTROLLER_BUTTON_DPAD_UP)) {
                P.navigationAllocations = g_allocations.load() - P.allocationsBefore;
                next();
            }
            break;
        case 4:
            if (tap(SDL_CONTROLLER_BUTTON_A)) {
                P.changed = Options.Selected() == OptionsMenu::Row::ShowFps && ShowFPS;
                next();
            }
            break;
        case 5:
            if (tap(SDL_CONTROLLER_BUTTON_B)) {
                P.closed = !Options.IsOpen() && Game->State == gsMenu;
                next();
            }
            break;
        default:
            tap(SDL_CONTROLLER_BUTTON_BACK);  // on the title: the program closes
            break;
    }
}

TEST_F(PadGame, ThePadAloneOpensTheOptionsChangesARowAndLeaves) {
    ShowFPS = false;
    P = OptionsScript{};
    ResetKeys();
    PerfCounter::SetManual(1000, 0);
    TTirraApp app(AppCreate, PadOptionsFrame, AppDestroy);
    App = &app;
    app.Run(640, 480);
    App = nullptr;
    EXPECT_TRUE(P.opened) << "Y opens the options on the title";
    EXPECT_TRUE(P.changed) << "up twice wraps to the frame rate; A switches it";
    EXPECT_EQ(P.navigationAllocations, 0u) << "frames of the open options allocate nothing";
    EXPECT_TRUE(P.closed) << "B leaves the options for the title";
    EXPECT_LT(P.frame, 600) << "Back on the title quits";
    P = OptionsScript{};
    ShowFPS = false;
}

}  // namespace
}  // namespace wendry
