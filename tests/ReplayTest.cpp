// Replays through the real frame loop: a scripted game, with the clock injected frame by frame,
// is recorded into last.wdj the way the game records every run; then the file is played back
// and the world (score, lives, level, every object's position and state, the particles, the
// generator) is compared at every frame. A long game runs the game logic alone (fast); a short
// one runs the whole program on the real OpenGL device (offscreen driver) and compares the
// pictures too. The replay must take the high score the recording started with, write neither
// score.wdr nor config.ini, ignore live game keys, hold its last frame, and end on a live Escape.
// A recording without a frame never takes the place of previous.wdj; every checkpoint of a file
// is compared, or its check fails.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <vector>

#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "app/ReplayVerifier.h"
#include "app/Settings.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/GameLogicVersion.h"
#include "game/WorldDigest.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/Random.h"
#include "platform/base/SaveFolderLock.h"
#include "platform/window/InputBindings.h"
#include "platform/window/JournalFormat.h"
#include "platform/window/JournalReader.h"
#include "platform/window/JournalWriter.h"
#include "platform/window/PerfCounter.h"
#include "tests/support/JournalBlocks.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/LogicRun.h"
#include "tests/support/ScopedDeviceOptions.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

// The game's own digest, and what a replay must reproduce beyond the world: the presentation
// switches and the frame time. withDelta false leaves out DeltaTime, which is 0 while a replay
// stands on its last frame.
uint64_t WorldDigest(bool withDelta = true) {
    Fnv1a d;
    d << wendry::WorldDigest(*Game) << PostEffects << ShowFPS;
    if (withDelta) d << DeltaTime;
    return d.Value();
}

uint64_t PictureDigest() {
    std::vector<uint8_t> rgba;
    UINT width = 0, height = 0;
    EXPECT_EQ(Render->Device->ReadPixels(Render->BackBufferSurface, rgba, &width, &height), D3D_OK);
    Fnv1a d;
    for (uint8_t byte : rgba) d << byte;
    return d.Value();
}

SDL_Event Key(uint32_t type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = test::UsScancode(key);
    return e;
}

SDL_Event MouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event Focus(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// The scripted game: skip the logos, start a game, fire while sweeping left and right, switch
// the post effects and the frame rate display, lose and regain the focus, pause and resume,
// then back to the title and quit with Escape there. Events are typed after the given frame.
struct Typed {
    int frame;
    SDL_Event event;
};

std::vector<Typed> GameScript() {
    std::vector<Typed> s = {
        {5, Key(SDL_KEYDOWN, SDLK_SPACE)},  {6, Key(SDL_KEYUP, SDLK_SPACE)},     // logos -> title
        {20, Key(SDL_KEYDOWN, SDLK_SPACE)}, {21, Key(SDL_KEYUP, SDLK_SPACE)},   // new game
        {40, Key(SDL_KEYDOWN, SDLK_SPACE)},                                      // hold fire
        {700, Key(SDL_KEYUP, SDLK_F2)},     {701, Key(SDL_KEYUP, SDLK_F9)},     // presentation keys
        {800, Focus(SDL_WINDOWEVENT_FOCUS_LOST)}, {801, Focus(SDL_WINDOWEVENT_FOCUS_GAINED)},
        {805, Key(SDL_KEYDOWN, SDLK_SPACE)},                                     // fire again after the focus
        {900, Key(SDL_KEYDOWN, SDLK_ESCAPE)}, {901, Key(SDL_KEYUP, SDLK_ESCAPE)},  // pause
        {960, Key(SDL_KEYUP, SDLK_SPACE)},  {962, Key(SDL_KEYDOWN, SDLK_SPACE)},  // resume, fire on
        {1300, Key(SDL_KEYUP, SDLK_ESCAPE)}, {1310, Key(SDL_KEYUP, SDLK_ESCAPE)},  // pause, title
        {1320, Key(SDL_KEYUP, SDLK_ESCAPE)},                                       // quit
    };
    for (int f = 60; f < 1290; f += 100) {
        const SDL_Keycode key = (f / 100) % 2 ? SDLK_LEFT : SDLK_RIGHT;
        s.push_back({f, Key(SDL_KEYDOWN, key)});
        s.push_back({f + 90, Key(SDL_KEYUP, key)});
    }
    return s;
}

// Frame lengths in nanoseconds: 60 Hz with jitter, a slow frame, and two frames in the same
// millisecond now and then.
int64_t FrameLength(int frame) {
    static const int64_t lengths[] = {16666667, 16666666, 17100000, 16200000, 33333333, 16666667, 400000, 16666667};
    return lengths[frame % 8];
}

struct ScriptedRun {
    bool recording = true;
    bool draw = true;         // the whole program, or the function keys and the game's update only
    int pictureEvery = 5;
    int frame = 0;
    std::vector<Typed> script;
    size_t next = 0;
    std::vector<uint64_t> world, pictures;
    uint64_t lastWorld = 0, heldWorld = 0;
    int heldFrames = 0;
    uint32_t bestScore = 0;
    int perturbAt = -1;  // a replay: the frame at which the world is nudged off its recorded course
};
ScriptedRun* Current = nullptr;

void ScriptedProcess() {
    ScriptedRun& r = *Current;
    const bool held = test::ReplayHeld();
    if (r.draw)
        AppProcess();
    else
        HandleHotkeys();
    if (held) {
        // The replay stands on its last frame; a few frames later the viewer presses Escape.
        r.heldWorld = WorldDigest(false);
        if (++r.heldFrames == 3) {
            SDL_Event escape = Key(SDL_KEYUP, SDLK_ESCAPE);
            SDL_PushEvent(&escape);
        }
        return;
    }
    r.world.push_back(WorldDigest());
    r.lastWorld = WorldDigest(false);
    if (r.draw && r.frame % r.pictureEvery == 0) r.pictures.push_back(PictureDigest());
    if (Game->Score > r.bestScore) r.bestScore = Game->Score;
    if (r.recording) {
        while (r.next < r.script.size() && r.script[r.next].frame == r.frame) SDL_PushEvent(&r.script[r.next++].event);
        PerfCounter::Advance(FrameLength(r.frame));
    } else if (r.frame == r.perturbAt) {
        Game->Score += 10;
    } else if (r.frame == 35) {
        // Live keys during the replay change nothing in the game's course (F3 only mutes sounds
        // that are already off).
        for (SDL_Keycode key : {SDLK_SPACE, SDLK_LEFT, SDLK_F1, SDLK_F3}) {
            SDL_Event down = Key(SDL_KEYDOWN, key), up = Key(SDL_KEYUP, key);
            SDL_PushEvent(&down);
            SDL_PushEvent(&up);
        }
        SDL_Event focus = Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
        SDL_PushEvent(&focus);
    }
    ++r.frame;
}

// The settings every run starts with (the frame loop's own state is reset by RunLogic).
void ResetSettings() {
    PostEffects = true;
    ShowFPS = false;
    SoundsEnabled = MusicEnabled = false;
    MusicName.clear();
}

void WriteScore(const std::string& path, uint32_t score) {
    const uint8_t bytes[4] = {uint8_t(score), uint8_t(score >> 8), uint8_t(score >> 16), uint8_t(score >> 24)};
    WriteFileAtomically(path, bytes, 4);
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }
    void TearDown() override {
        test::EndLogicRuns();
        Current = nullptr;
    }
    // Records the scripted run (replayFile null) or plays the file back.
    void Play(ScriptedRun& run, const char* replayFile) {
        ResetSettings();
        // Events are typed in frame order, those of one frame in the order given.
        std::stable_sort(run.script.begin(), run.script.end(), [](const Typed& a, const Typed& b) { return a.frame < b.frame; });
        Current = &run;
        test::LogicRun logic;
        logic.frame = ScriptedProcess;
        logic.wholeProgram = run.draw;
        if (replayFile) {
            logic.replay = replayFile;
        } else {
            logic.clockFrequency = 1000000000;
            logic.clockStart = 987654321;
            logic.seed = 0x5EED1234;
            logic.recordInto = dir_.Path();
        }
        test::RunLogic(logic);
    }
    // Records the script, changes the player's files, replays, and compares.
    void RecordAndReplay(std::vector<Typed> script, bool draw, int expectedFrames) {
        WriteScore(dir_.File("score.wdr"), 150);
        ScriptedRun recorded;
        recorded.script = std::move(script);
        recorded.draw = draw;
        Play(recorded, nullptr);
        ASSERT_EQ(recorded.frame, expectedFrames) << "the scripted game ends with Escape on the title screen";
        const std::string last = dir_.File(LastJournalName);
        ASSERT_TRUE(std::filesystem::exists(last));
        bestScore_ = recorded.bestScore;

        // The player's files change after the recording; the replay must neither see nor write them.
        WriteScore(dir_.File("score.wdr"), 99999);
        test::WriteText(dir_.File("config.ini"), "[sounds]\nenable=0\n");
        ScriptedRun replayed;
        replayed.recording = false;
        replayed.draw = draw;
        Play(replayed, last.c_str());
        EXPECT_EQ(ReadHighScoreFile(dir_.File("score.wdr")), 99999u);
        EXPECT_EQ(test::ReadText(dir_.File("config.ini")), "[sounds]\nenable=0\n");
        EXPECT_FALSE(std::filesystem::exists(dir_.File(PreviousJournalName))) << "a replay is not recorded";

        ASSERT_EQ(replayed.world.size(), recorded.world.size());
        for (size_t i = 0; i < recorded.world.size(); ++i)
            ASSERT_EQ(replayed.world[i], recorded.world[i]) << "the world differs first at frame " << i;
        ASSERT_EQ(replayed.pictures.size(), recorded.pictures.size());
        for (size_t i = 0; i < recorded.pictures.size(); ++i)
            EXPECT_EQ(replayed.pictures[i], recorded.pictures[i]) << "the picture differs at frame " << i * 5;
        // Held at the end: the world stands still until the live Escape.
        EXPECT_EQ(replayed.heldFrames, 3);
        EXPECT_EQ(replayed.heldWorld, recorded.lastWorld);
    }
    test::TempDir dir_;
    test::ScopedGameFiles files_{dir_.Path()};
    test::ScopedDeviceOptions options_{{.shaders = true, .vsync = false}};
    uint32_t bestScore_ = 0;
};

TEST_F(Replay, ALongGamePlaysBackIdenticallyFrameByFrame) {
    // A restless mouse all through the game: the game has no use for it, so none of it is kept.
    std::vector<Typed> script = GameScript();
    for (int f = 50; f < 1250; ++f)
        for (int m = 0; m < 4; ++m) script.push_back({f, MouseMotion(f % 640, (f * 4 + m) % 480)});
    RecordAndReplay(script, false, 1322);
    EXPECT_GT(bestScore_, 150u) << "the script should shoot aliens and beat the high score";
    const InputJournal recorded = JournalReader::Read(dir_.File(LastJournalName), GameLogicVersion);
    size_t keys = 0;
    for (const auto& entry : recorded.Entries()) {
        EXPECT_TRUE(entry.isCounter || entry.message.message != WM_MOUSEMOVE) << "mouse motion recorded";
        keys += !entry.isCounter && entry.message.message == WM_KEYDOWN;
    }
    EXPECT_GT(keys, 15u);
}

TEST_F(Replay, TheWholeProgramShowsTheSamePictures) {
    // Title, a new game, a few shots while moving, post effects off and on, pause, title, quit.
    const std::vector<Typed> script = {
        {2, Key(SDL_KEYDOWN, SDLK_SPACE)},  {3, Key(SDL_KEYUP, SDLK_SPACE)},  {6, Key(SDL_KEYDOWN, SDLK_SPACE)},
        {7, Key(SDL_KEYUP, SDLK_SPACE)},    {9, Key(SDL_KEYDOWN, SDLK_SPACE)}, {10, Key(SDL_KEYDOWN, SDLK_LEFT)},
        {24, Key(SDL_KEYUP, SDLK_LEFT)},    {26, Key(SDL_KEYUP, SDLK_F2)},    {30, Key(SDL_KEYUP, SDLK_F2)},
        {33, Key(SDL_KEYUP, SDLK_ESCAPE)},  {35, Key(SDL_KEYUP, SDLK_ESCAPE)}, {37, Key(SDL_KEYUP, SDLK_ESCAPE)},
    };
    RecordAndReplay(script, true, 39);
}

// Recordings hold the game's actions, not the keys behind them: the scripted game played with
// other keys bound (A and D to move, Left Ctrl to fire) goes exactly as with the defaults, frame
// for frame and checkpoint for checkpoint, and each recording replays under the other bindings.
TEST_F(Replay, TheSameGameUnderOtherBindingsHasTheSameDigests) {
    WriteScore(dir_.File("score.wdr"), 150);
    ScriptedRun asShipped;
    asShipped.script = GameScript();
    asShipped.draw = false;
    Play(asShipped, nullptr);
    const std::string shippedFile = dir_.File("defaults.wdj");
    std::filesystem::rename(dir_.File(LastJournalName), shippedFile);

    ScriptedRun rebound;
    rebound.draw = false;
    for (Typed typed : GameScript()) {
        // The space bar starts the game on the title either way (it is the menus' Accept); in
        // play the Fire key takes its place.
        SDL_Keycode& key = typed.event.key.keysym.sym;
        if (typed.event.type == SDL_KEYDOWN || typed.event.type == SDL_KEYUP) {
            if (key == SDLK_LEFT) key = SDLK_a;
            if (key == SDLK_RIGHT) key = SDLK_d;
            if (key == SDLK_SPACE && typed.frame >= 40) key = SDLK_LCTRL;
            typed.event.key.keysym.scancode = test::UsScancode(key);
        }
        rebound.script.push_back(typed);
    }
    CurrentBindings.BindKey(Action::Left, SDL_SCANCODE_A);
    CurrentBindings.BindKey(Action::Right, SDL_SCANCODE_D);
    CurrentBindings.BindKey(Action::Fire, SDL_SCANCODE_LCTRL);
    WriteScore(dir_.File("score.wdr"), 150);  // the first game beat it: both start from the same
    Play(rebound, nullptr);
    const std::string reboundFile = dir_.File(LastJournalName);

    ASSERT_EQ(rebound.frame, asShipped.frame);
    ASSERT_EQ(rebound.world.size(), asShipped.world.size());
    for (size_t i = 0; i < asShipped.world.size(); ++i)
        ASSERT_EQ(rebound.world[i], asShipped.world[i]) << "the world differs first at frame " << i;
    EXPECT_GT(asShipped.bestScore, 150u) << "the script should shoot aliens";
    const auto checkpoints = [](const std::string& file) {
        std::vector<uint64_t> digests;
        for (const auto& c : JournalReader::Read(file, GameLogicVersion).checkpoints.Decoded()) digests.push_back(c.digest);
        return digests;
    };
    EXPECT_EQ(checkpoints(reboundFile), checkpoints(shippedFile));

    // Each plays back under the bindings it was not made with.
    ScriptedRun replayRebound;
    replayRebound.recording = false;
    replayRebound.draw = false;
    CurrentBindings = InputBindings::Defaults();
    Play(replayRebound, reboundFile.c_str());
    EXPECT_EQ(replayRebound.world, asShipped.world);
    ScriptedRun replayShipped;
    replayShipped.recording = false;
    replayShipped.draw = false;
    CurrentBindings.BindKey(Action::Fire, SDL_SCANCODE_LCTRL);
    Play(replayShipped, shippedFile.c_str());
    CurrentBindings = InputBindings::Defaults();
    EXPECT_EQ(replayShipped.world, asShipped.world);
}

// The recording of the last real game survives starts that fail before their first frame, and
// a rotation that cannot be done; a game that shows frames moves it to previous.wdj.
TEST_F(Replay, OnlyARunThatShowsAFrameReplacesTheLastRecording) {
    test::WriteText(dir_.File(LastJournalName), "the run before");
    test::WriteText(dir_.File(PreviousJournalName), "the one before that");
    for (int start = 0; start < 2; ++start) {
        TTirraApp app(nullptr, nullptr, nullptr);
        StartRecording(app, dir_.Path());
        FinishRecording();  // the window never opened
    }
    EXPECT_EQ(test::ReadText(dir_.File(LastJournalName)), "the run before");
    EXPECT_EQ(test::ReadText(dir_.File(PreviousJournalName)), "the one before that");
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_TRUE(entry.path().extension() != ".wdj" || entry.path().filename() == LastJournalName ||
                    entry.path().filename() == PreviousJournalName)
            << "no other recording: " << entry.path();

    // previous.wdj cannot be replaced (a folder in its way): last.wdj is kept whole, this run
    // goes unrecorded, and stderr says why.
    std::filesystem::remove(dir_.File(PreviousJournalName));
    std::filesystem::create_directories(dir_.File(PreviousJournalName) + "/in the way");
    ScriptedRun blocked;
    blocked.draw = false;
    blocked.script = {{2, Key(SDL_KEYDOWN, SDLK_SPACE)}, {3, Key(SDL_KEYUP, SDLK_SPACE)},  // logos -> title
                      {6, Key(SDL_KEYUP, SDLK_ESCAPE)}};                                     // quit
    testing::internal::CaptureStderr();
    Play(blocked, nullptr);
    ASSERT_EQ(blocked.frame, 8) << "the short game quits on its title screen";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::ReadText(dir_.File(LastJournalName)), "the run before");
    EXPECT_NE(said.find("Replay not recorded"), std::string::npos) << said;

    std::filesystem::remove_all(dir_.File(PreviousJournalName));
    ScriptedRun played;
    played.draw = false;
    played.script = blocked.script;
    Play(played, nullptr);
    EXPECT_EQ(played.frame, 8);
    EXPECT_EQ(test::ReadText(dir_.File(PreviousJournalName)), "the run before");
    EXPECT_GT(std::filesystem::file_size(dir_.File(LastJournalName)), 20u);
}

// A run that could not write a single frame (a full disk) leaves a last.wdj without one. The
// next run replaces it where it stands: it never becomes previous.wdj over the real game there.
TEST_F(Replay, ARecordingWithoutAFrameNeverTakesThePlaceOfPreviousOne) {
    std::vector<uint8_t> header(journal::Magic, journal::Magic + 4);
    header.insert(header.end(), {uint8_t(journal::FormatVersion), 0, uint8_t(GameLogicVersion), uint8_t(GameLogicVersion >> 8),
                                 3, 'a', 'b', 'c'});
    const auto withBlock = [&](const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> file = header;
        test::AppendJournalBlock(file, payload);
        return file;
    };
    std::vector<uint8_t> zeroes = header;
    zeroes.resize(4096, 0);
    std::vector<uint8_t> blockCut = withBlock({journal::TagFrequency, 1, journal::TagCounter, 2});
    blockCut.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut in its magic", {'W', 'D'}},
        {"cut in its build id", std::vector<uint8_t>(header.begin(), header.end() - 1)},
        {"its header alone", header},
        {"its header, then zeroes", zeroes},
        {"its first block cut short", blockCut},
        {"a block without a clock reading", withBlock({journal::TagFrequency, 1, journal::TagValue, 1, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteText(dir_.File(PreviousJournalName), "the real game");
        test::WriteText(dir_.File(LastJournalName), std::string(c.bytes.begin(), c.bytes.end()));
        ScriptedRun next;
        next.draw = false;
        next.script = {{2, Key(SDL_KEYDOWN, SDLK_SPACE)}, {3, Key(SDL_KEYUP, SDLK_SPACE)}, {6, Key(SDL_KEYUP, SDLK_ESCAPE)}};
        Play(next, nullptr);
        ASSERT_EQ(next.frame, 8);
        EXPECT_EQ(test::ReadText(dir_.File(PreviousJournalName)), "the real game");
        EXPECT_NO_THROW(JournalReader::Read(dir_.File(LastJournalName), GameLogicVersion)) << "this run's recording";
    }
}

// While another copy of the game holds the folder (its own lock, as a second process would
// see it), a run plays unrecorded, says so, and leaves the other copy's recording alone.
TEST_F(Replay, ASecondCopyPlaysUnrecordedAndSaysSo) {
    test::WriteText(dir_.File(LastJournalName), "the first copy's game");
    SaveFolderLock firstCopy(SaveFolderLock::Scope::Run);
    ASSERT_TRUE(firstCopy.TryAcquire(dir_.Path()));
    ScriptedRun second;
    second.draw = false;
    second.script = {{2, Key(SDL_KEYDOWN, SDLK_SPACE)}, {3, Key(SDL_KEYUP, SDLK_SPACE)}, {6, Key(SDL_KEYUP, SDLK_ESCAPE)}};
    testing::internal::CaptureStderr();
    Play(second, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.frame, 8);
    EXPECT_NE(said.find("Another copy of the game is running: this game is not recorded."), std::string::npos) << said;
    EXPECT_EQ(NotRecordedNotice(), "Another copy of the game is running: this game is not recorded.");
    EXPECT_EQ(test::ReadText(dir_.File(LastJournalName)), "the first copy's game");
    EXPECT_FALSE(std::filesystem::exists(dir_.File(PreviousJournalName)));

    firstCopy.Release();
    ScriptedRun alone;
    alone.draw = false;
    alone.script = second.script;
    Play(alone, nullptr);
    EXPECT_EQ(NotRecordedNotice(), "");
    EXPECT_EQ(test::ReadText(dir_.File(PreviousJournalName)), "the first copy's game");
}

// A replay whose world leaves the recorded course stops at the first checkpoint that differs,
// says so on stderr and on screen, and --verify-replay's check tells the two files apart.
TEST_F(Replay, AReplayThatDivergesStopsAtTheCheckpoint) {
    WriteScore(dir_.File("score.wdr"), 150);
    ScriptedRun recorded;
    recorded.script = GameScript();
    recorded.draw = false;
    Play(recorded, nullptr);
    const std::string last = dir_.File(LastJournalName);

    testing::internal::CaptureStdout();
    EXPECT_EQ(VerifyReplay(last), 0);
    const std::string verified = testing::internal::GetCapturedStdout();
    EXPECT_NE(verified.find("1322 frames played, all 23 checkpoints matched"), std::string::npos) << verified;

    ScriptedRun replayed;
    replayed.recording = false;
    replayed.draw = false;
    replayed.perturbAt = 130;
    testing::internal::CaptureStderr();
    Play(replayed, last.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(last + ": the replay diverged at frame 180"), std::string::npos) << said;
    ASSERT_TRUE(CurrentReplay.DivergedAt());
    EXPECT_EQ(*CurrentReplay.DivergedAt(), 180u);
    EXPECT_EQ(CurrentReplay.EndText(), "The replay diverged at frame 180. Escape closes the window.");
    EXPECT_EQ(replayed.world.size(), 180u) << "the world stands still from the diverging frame on";
    ClearReplay();

    // The same file with one checkpoint's digest changed (and its block's checksum made good).
    const std::string text = test::ReadText(last);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    const InputJournal journal = JournalReader::Read(last, GameLogicVersion);
    ASSERT_GE(journal.checkpoints.size(), 4u);
    const uint64_t digest = journal.checkpoints.Decoded()[3].digest;
    uint8_t encoded[10];
    const size_t length = static_cast<size_t>(journal::PutUnsigned(encoded, digest) - encoded);
    const auto at = std::search(bytes.begin(), bytes.end(), encoded, encoded + length);
    ASSERT_NE(at, bytes.end());
    at[0] ^= 0x01;
    size_t block = journal::HeaderFixedSize + bytes[8];
    while (block + journal::BlockHeaderSize + (bytes[block] | bytes[block + 1] << 8) <= size_t(at - bytes.begin()))
        block += journal::BlockHeaderSize + (bytes[block] | bytes[block + 1] << 8);
    const uint32_t crc = journal::Crc32(&bytes[block + 8], bytes[block] | bytes[block + 1] << 8);
    for (int i = 0; i < 4; ++i) bytes[block + 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    const std::string changed = dir_.File("changed.wdj");
    test::WriteText(changed, std::string(bytes.begin(), bytes.end()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(VerifyReplay(changed), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("3 checkpoints matched, then the replay diverged at frame 240"), std::string::npos) << out;
}

// Every checkpoint a file carries is compared, or the check fails: one at a frame where the
// game takes none is refused with the file's name, and one the replay never reaches (beyond its
// end, or a last one off the game's end) fails the check. The count printed is the file's.
TEST_F(Replay, EveryCheckpointOfAFileIsComparedOrTheCheckFails) {
    WriteScore(dir_.File("score.wdr"), 150);
    ScriptedRun recorded;
    recorded.script = GameScript();
    recorded.draw = false;
    Play(recorded, nullptr);
    const InputJournal journal = JournalReader::Read(dir_.File(LastJournalName), GameLogicVersion);
    const std::vector<InputJournal::Checkpoint> checkpoints = journal.checkpoints.Decoded();
    ASSERT_EQ(checkpoints.size(), 23u);
    ASSERT_EQ(checkpoints.back().frame, 1322u) << "the game's end";

    using Checkpoints = std::vector<InputJournal::Checkpoint>;
    struct Case {
        const char* name;
        std::function<void(Checkpoints&)> change;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"as recorded", [](Checkpoints&) {}, 0, "1322 frames played, all 23 checkpoints matched"},
        {"a wrong one at frame 61", [](Checkpoints& c) { c.insert(c.begin() + 1, {61, 12345}); }, 1,
         "damaged: a checkpoint at frame 61, where the game takes none"},
        {"a wrong one at frame 0", [](Checkpoints& c) { c.insert(c.begin(), {0, 12345}); }, 1,
         "damaged: a checkpoint at frame 0, where the game takes none"},
        {"the last one a frame early", [](Checkpoints& c) { c.back().frame = 1321; }, 1,
         "22 of 23 checkpoints matched; the checkpoint at frame 1321 was never compared"},
        {"the last one beyond the end", [](Checkpoints& c) { c.back().frame = 1400; }, 1,
         "22 of 23 checkpoints matched; the checkpoint at frame 1400 was never compared"},
        {"one more beyond the end", [](Checkpoints& c) { c.push_back({6000, 12345}); }, 1,
         "a checkpoint at frame 1322, where the game takes none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checkpoints changed = checkpoints;
        c.change(changed);
        const std::string path = dir_.File("changed.wdj");
        {
            JournalWriter writer;
            ASSERT_TRUE(writer.Open(path, GameLogicVersion, journal.buildId));
            writer.AddFrequency(journal.frequency);
            for (const auto& v : journal.values) writer.AddValue(v.id, v.value);
            for (const auto& e : journal.Entries()) e.isCounter ? writer.AddCounter(e.counter) : writer.AddMessage(e.message);
            for (const auto& checkpoint : changed) writer.AddCheckpoint(checkpoint.frame, checkpoint.digest);
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = VerifyReplay(path);
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(path), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace wendry
