// Attract mode and the replay keys, through the real frame loop (SDL's offscreen window, a clock
// the test advances by a 60 Hz frame, the game's logic without a render device) and the shipped
// demos in data/demos:
//   * the title waits its delay with no input, then the demos play in turn, their logos stepped
//     unseen, each with its own high score; input on the title puts the next one off;
//   * any key or pad button brings the title back at once and does nothing else: the title stays,
//     and takes its next press as usual; Tab and the pad's right shoulder fast-forward instead;
//   * a demo neither reads nor writes the player's files (score.wdr is damaged meanwhile; the save
//     folder is the same, bytes and times, at the demo's first and last frames), and the run's own
//     recording holds nothing of it: its replay gives the live frames' worlds one for one;
//   * in a replay watched in the window, Tab held and P typed live fast-forward and pause it, and
//     it still matches every checkpoint;
//   * fast-forward lands on the digests normal speed gives, frame for frame, and a paused replay
//     stands still and then goes on as recorded (headless, every demo).
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AttractMode.h"
#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "app/ReplayVerifier.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/GameLogicVersion.h"
#include "game/Settings.h"
#include "game/WorldDigest.h"
#include "platform/base/FileStream.h"
#include "platform/base/Random.h"
#include "platform/window/JournalReader.h"
#include "platform/window/PerfCounter.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/LogicRun.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualPad.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

constexpr int64_t Frequency = 1000000000;
constexpr int64_t FrameNs = 16666667;
constexpr uint32_t DemoHighScore = 10000;  // what tools/make_demos records
constexpr uint32_t PlayerHighScore = 150;

fs::path DemoFolder() { return fs::absolute("data/demos"); }

void Type(uint32_t type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = test::UsScancode(key);
    SDL_PushEvent(&e);
}

void WriteScore(const std::string& path, uint32_t score) {
    const uint8_t bytes[4] = {uint8_t(score), uint8_t(score >> 8), uint8_t(score >> 16), uint8_t(score >> 24)};
    WriteFileAtomically(path, bytes, 4);
}

// What a run saw, frame by frame (frames are presented frames).
struct Session {
    int frame = 0;
    std::function<void(Session&)> script;  // after every frame: the input for the next ones
    std::vector<uint64_t> live;            // the player's world after each frame of the live run
    std::vector<int> demoStarts, demoEnds;
    std::vector<uint64_t> demoFirstWorld;
    std::vector<TGameState> demoFirstState;
    std::vector<uint32_t> demoHighScore;
    bool demo = false;
    std::unique_ptr<test::VirtualPad> pad;
    int FramesSinceDemoStart() const { return demoStarts.empty() ? -1 : frame - demoStarts.back(); }
    int FramesSinceDemoEnd() const { return demoEnds.empty() ? -1 : frame - demoEnds.back(); }
};
Session* S = nullptr;

void SessionFrame() {
    HandleHotkeys();
    Session& s = *S;
    const bool demo = DemoPlaying();
    if (demo && !s.demo) {
        s.demoStarts.push_back(s.frame);
        s.demoFirstWorld.push_back(WorldDigest(*Game));
        s.demoFirstState.push_back(Game->State);
        s.demoHighScore.push_back(Game->HighScore);
    }
    if (!demo && s.demo) s.demoEnds.push_back(s.frame);
    s.demo = demo;
    if (!demo) s.live.push_back(WorldDigest(*Game));
    if (s.script) s.script(s);
    PerfCounter::Advance(FrameNs);
    ++s.frame;
    if (s.frame > 20000) test::CloseRun();  // a safety net: every script quits long before
}

// A key pressed after frame `at` and let go two frames later.
void Tap(const Session& s, int at, SDL_Keycode key) {
    if (s.frame == at) Type(SDL_KEYDOWN, key);
    if (s.frame == at + 2) Type(SDL_KEYUP, key);
}

// Every file of a folder: its size, time and bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        files[entry.path().filename().string()] =
            std::to_string(entry.last_write_time().time_since_epoch().count()) + " " + test::ReadText(entry.path().string());
    }
    return files;
}

class Attract : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the offscreen window has no focus
        WriteScore(HighScoreFileName, PlayerHighScore);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        AttractMode = true;
        AttractDelayMs = 30000;
        FindDemos(DemoFolder());
        ASSERT_GE(DemoCount(), 2u) << "the shipped demos are missing from " << DemoFolder();
    }
    void TearDown() override {
        test::EndLogicRuns();
        AttractMode = false;
        AttractDelayMs = 30000;
        FindDemos(fs::path());
        S = nullptr;
    }
    // A live run (recorded into the test's folder when asked), or the replay of a file.
    void Play(Session& s, bool record, const char* replay = nullptr) {
        S = &s;
        test::LogicRun run;
        run.frame = SessionFrame;
        run.hotkeysEveryStep = true;
        if (replay) {
            run.replay = replay;
            run.quitAtReplayEnd = true;
        } else {
            run.clockFrequency = Frequency;
            run.clockStart = 5000000000;
            run.seed = 0x5EED2468;
            if (record) run.recordInto = dir_.Path();
        }
        test::RunLogic(run);
        s.pad.reset();
        S = nullptr;
    }
    test::TempDir dir_;
    test::ScopedGameFiles files_{dir_.Path(), test::ScopedGameFiles::Settings::Kept};
};

constexpr int FramesPerSecond = 60;

TEST_F(Attract, TheTitleWaitsItsDelayThenPlaysTheDemosInTurn) {
    Session s;
    s.script = [](Session& s) {
        Tap(s, 2, SDLK_SPACE);    // logos -> title
        Tap(s, 600, SDLK_LEFT);   // ten seconds on: input puts the demo off
        if (s.demoEnds.size() == 2 && s.FramesSinceDemoEnd() == 5) Type(SDL_KEYUP, SDLK_ESCAPE);  // quit
    };
    testing::internal::CaptureStderr();
    Play(s, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("diverged"), std::string::npos) << said;
    ASSERT_EQ(s.demoStarts.size(), 2u);
    ASSERT_EQ(s.demoEnds.size(), 2u);
    // The left arrow went up after frame 602; 30 s of frames later the demo is due.
    const int due = 602 + 30 * FramesPerSecond;
    EXPECT_GE(s.demoStarts[0], due - 1);
    EXPECT_LE(s.demoStarts[0], due + 3);
    // After the first demo the title waits its full delay again.
    EXPECT_GE(s.demoStarts[1] - s.demoEnds[0], 30 * FramesPerSecond - 1);
    EXPECT_LE(s.demoStarts[1] - s.demoEnds[0], 30 * FramesPerSecond + 3);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.demoFirstState[i], gsPlaying) << "demo " << i << ": its logos and title are not shown";
        EXPECT_EQ(s.demoHighScore[i], DemoHighScore) << "demo " << i << " shows its own high score";
        // A shipped demo is 50 s long, its first 1.5 s stepped unseen; it plays to its end.
        EXPECT_GT(s.demoEnds[i] - s.demoStarts[i], 48 * FramesPerSecond);
        EXPECT_LT(s.demoEnds[i] - s.demoStarts[i], 50 * FramesPerSecond);
    }
    EXPECT_NE(s.demoFirstWorld[0], s.demoFirstWorld[1]) << "the second demo is another game";
}

TEST_F(Attract, AttractModeOffPlaysNothing) {
    AttractMode = false;
    Session s;
    s.script = [](Session& s) {
        Tap(s, 2, SDLK_SPACE);
        if (s.frame == 2 * 30 * FramesPerSecond) Type(SDL_KEYUP, SDLK_ESCAPE);
    };
    Play(s, false);
    EXPECT_TRUE(s.demoStarts.empty());
    EXPECT_GE(s.frame, 2 * 30 * FramesPerSecond);
}

// Which input leaves the demo: a key, or a pad button.
struct Leave {
    const char* name;
    SDL_Keycode key;                   // SDLK_UNKNOWN: the pad's button instead
    SDL_GameControllerButton button;
};

TEST_F(Attract, AnyKeyOrPadButtonBringsTheTitleBackAndStartsNothing) {
    const Leave cases[] = {
        {"Space", SDLK_SPACE, SDL_CONTROLLER_BUTTON_INVALID},
        {"Escape", SDLK_ESCAPE, SDL_CONTROLLER_BUTTON_INVALID},
        {"F1", SDLK_F1, SDL_CONTROLLER_BUTTON_INVALID},
        {"F2", SDLK_F2, SDL_CONTROLLER_BUTTON_INVALID},
        {"Left", SDLK_LEFT, SDL_CONTROLLER_BUTTON_INVALID},
        {"P", SDLK_p, SDL_CONTROLLER_BUTTON_INVALID},
        {"pad A", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_A},
        {"pad Start", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_START},
        {"pad Back", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_BACK},
        {"pad B", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_B},
        {"pad Y", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_Y},
        {"pad left shoulder", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    };
    for (const Leave& c : cases) {
        SCOPED_TRACE(c.name);
        AttractDelayMs = 2000;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Session run;
        int pressed = -1, returned = -1, started = -1;
        bool stayedOnTitle = true, postEffects = false;
        run.script = [&](Session& s) {
            Tap(s, 2, SDLK_SPACE);
            if (s.frame == 5) s.pad = std::make_unique<test::VirtualPad>();
            if (s.demo && s.FramesSinceDemoStart() == 30 && pressed < 0) {
                pressed = s.frame;
                postEffects = PostEffects;
                if (c.key != SDLK_UNKNOWN) Type(SDL_KEYDOWN, c.key);
                else s.pad->Button(c.button, true);
            }
            if (pressed >= 0 && s.frame == pressed + 3) {
                if (c.key != SDLK_UNKNOWN) Type(SDL_KEYUP, c.key);
                else s.pad->Button(c.button, false);
            }
            if (!s.demoEnds.empty() && returned < 0) returned = s.demoEnds[0];
            if (returned < 0) return;
            const int since = s.frame - returned;
            // A second after the title came back: still the title, nothing switched, no demo.
            if (since <= 60 && (Game->State != gsMenu || s.demo || PostEffects != postEffects)) stayedOnTitle = false;
            if (since == 60) Tap(s, s.frame, SDLK_SPACE);  // the title's own key, as ever
            if (since == 62) Type(SDL_KEYUP, SDLK_SPACE);
            if (started < 0 && Game->State == gsPlaying) started = s.frame;
            if (since == 80) Type(SDL_KEYUP, SDLK_ESCAPE);  // pause
            if (since == 82) Type(SDL_KEYUP, SDLK_ESCAPE);  // title
            if (since == 84) Type(SDL_KEYUP, SDLK_ESCAPE);  // quit
        };
        Play(run, false);
        ASSERT_GE(pressed, 0) << "no demo played";
        ASSERT_EQ(run.demoEnds.size(), 1u);
        EXPECT_LE(returned - pressed, 2) << "the title comes back at once";
        EXPECT_TRUE(stayedOnTitle) << "the press that left the demo did something on the title";
        EXPECT_GE(started - returned, 60);
        EXPECT_LE(started - returned, 63) << "the title's next press starts a game";
        EXPECT_LE(run.frame - returned, 90) << "the game ended with Escape on the title";
    }
}

// Tab or the pad's right shoulder, held, plays the demo four frames for every frame shown; let
// go, it plays as recorded; neither leaves the demo.
TEST_F(Attract, FastForwardPlaysADemoFourTimesAsFast) {
    const Leave cases[] = {
        {"Tab", SDLK_TAB, SDL_CONTROLLER_BUTTON_INVALID},
        {"pad right shoulder", SDLK_UNKNOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    };
    for (const Leave& c : cases) {
        SCOPED_TRACE(c.name);
        AttractDelayMs = 2000;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Session run;
        uint32_t at20 = 0, at80 = 0, at140 = 0;
        run.script = [&](Session& s) {
            Tap(s, 2, SDLK_SPACE);
            if (s.frame == 5) s.pad = std::make_unique<test::VirtualPad>();
            const int d = s.demo ? s.FramesSinceDemoStart() : -1;
            auto hold = [&](bool down) {
                if (c.key != SDLK_UNKNOWN) Type(down ? SDL_KEYDOWN : SDL_KEYUP, c.key);
                else s.pad->Button(c.button, down);
            };
            if (d == 18) hold(true);
            if (d == 20) at20 = ElapsedMs;
            if (d == 80) at80 = ElapsedMs;
            if (d == 80) hold(false);
            if (d == 140) at140 = ElapsedMs;
            if (d == 141) s.pad->Button(SDL_CONTROLLER_BUTTON_B, true);
            // Let go on the title (the demo's frame count stops there): B is the pad's Escape,
            // and held it would hold back the keyboard's Escape below.
            if (s.FramesSinceDemoEnd() == 2 && !s.demo) s.pad->Button(SDL_CONTROLLER_BUTTON_B, false);
            if (!s.demoEnds.empty() && s.FramesSinceDemoEnd() == 10) Type(SDL_KEYUP, SDLK_ESCAPE);
        };
        Play(run, false);
        ASSERT_EQ(run.demoEnds.size(), 1u);
        EXPECT_GT(run.demoEnds[0] - run.demoStarts[0], 140) << "fast-forward does not leave the demo";
        // 60 frames shown: 240 recorded frames of 16 or 17 ms at four times the speed, 60 after.
        const uint32_t fast = at80 - at20, normal = at140 - at80;
        EXPECT_GE(fast, 240u * 16 - 17);
        EXPECT_LE(fast, 240u * 17 + 17);
        EXPECT_GE(normal, 60u * 16 - 17);
        EXPECT_LE(normal, 60u * 17 + 17 + 2 * 4 * 17);  // the release lands a frame or two late
    }
}

// The demo reads none of the player's files and writes nothing at all; the run's own recording
// goes on around it and replays exactly.
TEST_F(Attract, ADemoLeavesThePlayersFilesAndRecordingAlone) {
    AttractDelayMs = 2000;
    test::WriteText(dir_.File("config.ini"), "[title]\nattract=1\n");
    test::WriteText(dir_.File(PreviousJournalName), "an older game");
    Session run;
    std::map<std::string, std::string> atStart, atEnd;
    std::string damaged;
    run.script = [&](Session& s) {
        Tap(s, 2, SDLK_SPACE);
        // The player's high score was read at start; from now on the file is damaged, which
        // would stop any reading of it.
        if (s.frame == 10) test::WriteText(HighScoreFileName, "xy");
        if (s.demo && s.FramesSinceDemoStart() == 0) atStart = Snapshot(dir_.Path());
        if (s.demo && s.FramesSinceDemoStart() == 300) Tap(s, s.frame, SDLK_RIGHT);
        if (s.demo) atEnd = Snapshot(dir_.Path());
        if (s.FramesSinceDemoEnd() == 1) {
            damaged = test::ReadText(HighScoreFileName);
            WriteScore(HighScoreFileName, PlayerHighScore);
        }
        if (s.demoEnds.empty()) return;
        const int since = s.FramesSinceDemoEnd();
        Tap(s, s.demoEnds[0] + 10, SDLK_SPACE);  // a game of the player's own
        if (since == 40) Type(SDL_KEYDOWN, SDLK_SPACE);
        if (since == 100) Type(SDL_KEYDOWN, SDLK_LEFT);
        if (since == 160) Type(SDL_KEYUP, SDLK_LEFT);
        if (since == 400) Type(SDL_KEYUP, SDLK_SPACE);
        if (since == 402) Type(SDL_KEYUP, SDLK_ESCAPE);
        if (since == 404) Type(SDL_KEYUP, SDLK_ESCAPE);
        if (since == 406) Type(SDL_KEYUP, SDLK_ESCAPE);
    };
    Play(run, true);
    ASSERT_EQ(run.demoStarts.size(), 1u);
    ASSERT_EQ(run.demoEnds.size(), 1u);
    EXPECT_EQ(damaged, "xy");
    ASSERT_FALSE(atStart.empty());
    EXPECT_EQ(atEnd, atStart) << "the save folder changed while the demo played";
    EXPECT_EQ(atStart.count(LastJournalName), 1u);
    EXPECT_EQ(test::ReadText(dir_.File(PreviousJournalName)), "an older game");
    EXPECT_EQ(test::ReadText(dir_.File("config.ini")), "[title]\nattract=1\n");

    // The recording is the live run alone: its replay goes through the same worlds.
    Session replayed;
    Play(replayed, false, dir_.File(LastJournalName).c_str());
    EXPECT_TRUE(replayed.demoStarts.empty()) << "a replay plays no demo";
    ASSERT_EQ(replayed.live.size(), run.live.size());
    for (size_t i = 0; i < run.live.size(); ++i) ASSERT_EQ(replayed.live[i], run.live[i]) << "the worlds differ first at frame " << i;
    EXPECT_FALSE(CurrentReplay.DivergedAt());
}

// The keys of a replay watched in the window, typed live: Tab held plays four recorded frames a
// shown frame, P stands the replay still (no frame played, nothing moved) and P again plays on;
// the replay still matches every checkpoint its file carries, holds its last frame, and Escape
// closes the window.
struct Watched {
    int frame = 0;
    uint64_t playedAt[4] = {};  // frames played after shown frames 38, 78, 118 and 160
    bool stoodStill = true;
    uint64_t pausedWorld = 0, pausedFrames = 0;
    int heldFrames = 0;
};
Watched* W = nullptr;

void WatchedFrame() {
    HandleHotkeys();
    Watched& w = *W;
    const int marks[4] = {38, 78, 118, 160};
    for (int i = 0; i < 4; ++i)
        if (w.frame == marks[i]) w.playedAt[i] = CurrentRun.frames;
    if (w.frame == 38) Type(SDL_KEYDOWN, SDLK_TAB);
    if (w.frame == 78) Type(SDL_KEYUP, SDLK_TAB);
    if (w.frame == 118) {
        Type(SDL_KEYDOWN, SDLK_p);
        Type(SDL_KEYUP, SDLK_p);
    }
    if (w.frame == 121) {
        w.pausedWorld = WorldDigest(*Game);
        w.pausedFrames = CurrentRun.frames;
    }
    if (w.frame > 121 && w.frame < 160 && (!test::ReplayIsPaused() || WorldDigest(*Game) != w.pausedWorld ||
                                           CurrentRun.frames != w.pausedFrames))
        w.stoodStill = false;
    if (w.frame == 159) {
        Type(SDL_KEYDOWN, SDLK_p);
        Type(SDL_KEYUP, SDLK_p);
    }
    if (test::ReplayHeld() && ++w.heldFrames == 3) Type(SDL_KEYUP, SDLK_ESCAPE);
    PerfCounter::Advance(FrameNs);
    ++w.frame;
    if (w.frame > 20000) test::CloseRun();
}

TEST_F(Attract, TabAndPInAReplayWatchedInTheWindow) {
    const std::string demo = (DemoFolder() / "demo1.wdj").string();
    const InputJournal journal = JournalReader::Read(demo, GameLogicVersion);
    Watched w;
    W = &w;
    test::LogicRun run;
    run.frame = WatchedFrame;
    run.hotkeysEveryStep = true;
    run.replay = demo;
    test::RunLogic(run);
    W = nullptr;
    // A key typed after a frame counts from the next one on; P waits for the frame after that.
    EXPECT_EQ(w.playedAt[1] - w.playedAt[0], 40u * TTirraApp::FastForwardSteps) << "Tab held";
    EXPECT_EQ(w.playedAt[2] - w.playedAt[1], 40u) << "Tab let go";
    EXPECT_EQ(w.pausedFrames, w.playedAt[2] + 1);
    EXPECT_TRUE(w.stoodStill) << "P";
    EXPECT_EQ(w.playedAt[3], w.pausedFrames) << "paused until P again";
    EXPECT_FALSE(CurrentReplay.DivergedAt());
    EXPECT_EQ(CurrentReplay.CheckpointsMatched(), journal.checkpoints.size());
    EXPECT_EQ(w.heldFrames, 3) << "held at the end until Escape";
}

// Headless, every demo: fast-forward shows every fourth frame of the very course normal speed
// takes, and a pause holds the world and the recording where they stand.
TEST(ReplayKeys, FastForwardAndPauseLandOnTheDigestsOfNormalSpeed) {
    constexpr uint64_t FastForwardTail = TTirraApp::FastForwardSteps;
    struct Seen {
        std::map<uint64_t, uint64_t> world;  // frame played -> digest
        int shown = 0;
        bool pauseHeld = true;
    };
    static Seen* seen = nullptr;
    auto play = [](const std::string& path, bool fast) {
        Seen result;
        seen = &result;
        Render = nullptr;
        ResetFrameLoop();
        CreateSizedTextures();
        {
            TTirraApp app(HeadlessGameCreate, [] {
                const uint64_t before = CurrentRun.frames;
                const uint64_t world = WorldDigest(*Game);
                HandleHotkeys();
                Seen& s = *seen;
                if (CurrentReplay.paused) {
                    // Paused: not a frame played, not a thing moved.
                    if (CurrentRun.frames != before || WorldDigest(*Game) != world) s.pauseHeld = false;
                } else if (!CurrentReplay.ended) {
                    s.world[CurrentRun.frames] = WorldDigest(*Game);
                }
                ++s.shown;
                if (App && s.shown == 100) App->SetReplayPaused(true);
                if (App && s.shown == 130) App->SetReplayPaused(false);
            }, HeadlessGameDestroy);
            App = &app;
            if (fast) {
                app.SetStepCallback(HandleHotkeys);
                app.SetFastForward(true);
            }
            StartReplay(app, path, TTirraApp::ReplayEnd::Quit);
            app.RunWithoutWindow();
            App = nullptr;
        }
        FreeAssets();
        seen = nullptr;
        return result;
    };
    const std::vector<std::string> demos = [] {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(DemoFolder())) files.push_back(entry.path().string());
        return files;
    }();
    ASSERT_GE(demos.size(), 3u);
    for (const std::string& demo : demos) {
        SCOPED_TRACE(demo);
        const Seen normal = play(demo, false);
        const uint64_t normalMatched = CurrentReplay.CheckpointsMatched();
        EXPECT_FALSE(CurrentReplay.DivergedAt());
        ClearReplay();
        const Seen fast = play(demo, true);
        const uint64_t fastMatched = CurrentReplay.CheckpointsMatched();
        EXPECT_FALSE(CurrentReplay.DivergedAt());
        ClearReplay();
        EXPECT_GT(normalMatched, 40u);
        EXPECT_EQ(fastMatched, normalMatched) << "fast-forward checks every checkpoint and matches it";
        EXPECT_TRUE(normal.pauseHeld);
        EXPECT_TRUE(fast.pauseHeld);
        // Every frame shown at four times the speed is the fourth of four (pauses aside).
        EXPECT_LT(fast.world.size() * 3, normal.world.size());
        ASSERT_FALSE(fast.world.empty());
        for (const auto& [frame, digest] : fast.world) {
            const auto same = normal.world.find(frame);
            ASSERT_NE(same, normal.world.end()) << "frame " << frame;
            ASSERT_EQ(digest, same->second) << "fast-forward left the recorded course at frame " << frame;
        }
        // Both play to the end (the last few frames of a quitting replay may go unshown).
        EXPECT_GE(fast.world.rbegin()->first + FastForwardTail, normal.world.rbegin()->first);
    }
}

}  // namespace
}  // namespace wendry
