// The application window's message handling and frame clock, driven message by message with the
// performance counter in manual mode; the SDL event translation; and whole runs of the real
// loop on the offscreen driver (close box, Alt+F4, SIGTERM, recording and exact replay).
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include "app/Settings.h"
#include "app/TirraApp.h"
#include "game/Settings.h"
#include "platform/window/InputBindings.h"
#include "platform/base/IniFile.h"
#include "platform/window/JournalReader.h"
#include "platform/window/JournalWriter.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PerfCounter.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

void ResetLoopState() {
    CurrentRun.clock = FrameClock();
    MouseX = MouseY = 0;
    MouseButtons[0] = MouseButtons[1] = MouseButtons[2] = 0;
    ResetKeys();
}

// Frequency 1000: one count is one millisecond.
class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLoopState();
        PerfCounter::SetManual(1000, 5000);
        OnCreate = nullptr;
        OnProcess = nullptr;
        OnDestroy = nullptr;
    }
    void TearDown() override { PerfCounter::UseSystem(); }
    static void Paint(int64_t counter) {
        PerfCounter::SetValue(counter);
        WndProc(nullptr, WM_PAINT, 0, 0);
    }
};

TEST_F(Clock, CreationTimeBelongsToNoFrame) {
    OnCreate = [](HWND) { PerfCounter::Advance(750); };  // resources take 750 ms to load
    WndProc(nullptr, WM_CREATE, 0, 0);
    EXPECT_EQ(CurrentRun.clock.start, 5000);
    EXPECT_EQ(ElapsedMs, 750u);
    EXPECT_EQ(CurrentRun.clock.lastFrameMs, 750u);
    Paint(5000 + 766);
    EXPECT_EQ(ElapsedMs, 766u);
    EXPECT_EQ(DeltaTime, 0.016f);
    Paint(5000 + 766);  // two frames in the same millisecond
    EXPECT_EQ(DeltaTime, 0.0f);
    Paint(5000 + 766 + 7000);  // whatever held the loop up: one long frame, not clamped
    EXPECT_EQ(DeltaTime, 7.0f);
}

TEST_F(Clock, ElapsedMsIsTruncatedWholeMilliseconds) {
    struct Case { int64_t frequency, counts; uint32_t ms; };
    const Case cases[] = {
        {3, 1, 333}, {3, 2, 666}, {3, 3, 1000}, {1000000, 999, 0}, {1000000, 1999, 1},
        {10000000, 123456789, 12345}, {1000, -2000, 0xFFFFF830u},  // a counter behind the start
    };
    for (const Case& c : cases) {
        ResetLoopState();
        PerfCounter::SetManual(c.frequency, 100);
        WndProc(nullptr, WM_CREATE, 0, 0);
        Paint(100 + c.counts);
        EXPECT_EQ(ElapsedMs, c.ms) << c.frequency << " " << c.counts;
    }
}

TEST_F(Clock, WrapsAfterTwoToThe32Milliseconds) {
    // At 1024 counts a second, 128 counts are exactly 125 ms: no rounding in the way.
    PerfCounter::SetManual(1024, 0);
    WndProc(nullptr, WM_CREATE, 0, 0);
    const int64_t k = 34359726;  // 125 * k = 2^32 - 1546
    Paint(128 * k);
    EXPECT_EQ(ElapsedMs, 0xFFFFFFFFu - 1545);
    EXPECT_EQ(FPS, 1);  // first publication, one frame
    Paint(128 * (k + 6));  // 750 ms later, still before the wrap
    EXPECT_EQ(ElapsedMs, 0xFFFFFFFFu - 795);
    EXPECT_EQ(DeltaTime, 0.75f);
    EXPECT_EQ(FPS, 1);
    Paint(128 * (k + 13));  // 875 ms later: past the wrap
    EXPECT_EQ(ElapsedMs, 79u);
    EXPECT_EQ(DeltaTime, 0.875f);
    EXPECT_EQ(FPS, 2);  // 1625 ms since the last publication, measured across the wrap
    EXPECT_EQ(CurrentRun.clock.lastFpsTime, 79u);
}

TEST_F(Clock, FpsIsPublishedAtTheFirstFrameASecondAfterTheLast) {
    WndProc(nullptr, WM_CREATE, 0, 0);
    int64_t t = 5000;
    for (int i = 0; i < 99; ++i) Paint(t += 10);  // 990 ms, 99 frames
    EXPECT_EQ(FPS, 0);
    Paint(t += 9);  // 999 ms
    EXPECT_EQ(FPS, 0);
    Paint(t += 1);  // 1000 ms: 101 frames including this one
    EXPECT_EQ(FPS, 101);
    EXPECT_EQ(CurrentRun.clock.lastFpsTime, 1000u);
    EXPECT_EQ(CurrentRun.clock.framesThisSecond, 0u);
    for (int i = 0; i < 19; ++i) Paint(t += 50);  // 1950 ms
    EXPECT_EQ(FPS, 101);
    Paint(t += 70);  // 2020 ms: 20 frames
    EXPECT_EQ(FPS, 20);
}

TEST_F(Clock, PaintRunsTheFrameAfterTheClockIsUpdated) {
    static uint32_t seenElapsed;
    OnProcess = [] { seenElapsed = ElapsedMs; };
    WndProc(nullptr, WM_CREATE, 0, 0);
    Paint(5000 + 42);
    EXPECT_EQ(seenElapsed, 42u);
}

TEST(Keys, TablesFollowTheMessages) {
    ResetLoopState();
    // Pressed and released between two frames: not held, but released.
    WndProc(nullptr, WM_KEYDOWN, 0x20, 0);
    WndProc(nullptr, WM_KEYUP, 0x20, 0);
    EXPECT_EQ(KeyDown[0x20], 0);
    EXPECT_EQ(KeyReleased[0x20], 1);
    // Auto-repeat keeps the key down; released only when it goes up.
    for (int i = 0; i < 5; ++i) WndProc(nullptr, WM_KEYDOWN, 0x25, 0);
    EXPECT_EQ(KeyDown[0x25], 1);
    EXPECT_EQ(KeyReleased[0x25], 0);
    // System keys never reach the tables.
    WndProc(nullptr, WM_SYSKEYDOWN, 0x79, 0);
    WndProc(nullptr, WM_SYSKEYUP, 0x79, 0);
    EXPECT_EQ(KeyDown[0x79] + KeyReleased[0x79], 0);
    // Only the low byte of wParam indexes the tables.
    WndProc(nullptr, WM_KEYDOWN, 0x1FF, 0);
    EXPECT_EQ(KeyDown[0xFF], 1);
    WndProc(nullptr, WM_MOUSEMOVE, 0, (int64_t(480) << 16) | 640);
    EXPECT_EQ(MouseX, 640u);
    EXPECT_EQ(MouseY, 480u);
    WndProc(nullptr, WM_MBUTTONDOWN, 0, 0);
    EXPECT_EQ(MouseButtons[1], 1);
    // Deactivation changes nothing; activation forgets every key and button.
    WndProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(KeyDown[0x25], 1);
    WndProc(nullptr, WM_ACTIVATEAPP, 0x10001, 0);  // only the low 16 bits count
    for (int k = 0; k < 256; ++k) ASSERT_EQ(KeyDown[k] + KeyReleased[k], 0) << k;
    EXPECT_EQ(MouseButtons[1], 0);
    // ResetKeys leaves the mouse table alone.
    WndProc(nullptr, WM_MBUTTONDOWN, 0, 0);
    WndProc(nullptr, WM_KEYUP, 0x1B, 0);
    ResetKeys();
    EXPECT_EQ(KeyReleased[0x1B], 0);
    EXPECT_EQ(MouseButtons[1], 1);
}

using test::KeyEvent;

SDL_Event WindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

TEST(Translation, SdlEventsBecomeWindowMessages) {
    struct Case { const char* name; SDL_Event event; std::vector<WindowMessage> messages; };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 700;
    motion.motion.y = 3;
    SDL_Event middle{};
    middle.type = SDL_MOUSEBUTTONDOWN;
    middle.button.button = SDL_BUTTON_MIDDLE;
    SDL_Event left = middle;
    left.button.button = SDL_BUTTON_LEFT;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Under the default bindings: a key's own meaning carries its scancode; a bound key's action
    // follows without one.
    auto id = [](SDL_Scancode scancode) { return KeyParam::Key(scancode); };
    const int64_t alt = KeyParam::AltDownBit, repeat = KeyParam::RepeatBit;
    const Case cases[] = {
        {"space", KeyEvent(SDL_KEYDOWN, SDLK_SPACE),
         {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_SPACE)}, {WM_KEYDOWN, ActionFire, 0}}},
        {"left up", KeyEvent(SDL_KEYUP, SDLK_LEFT), {{WM_KEYUP, MenuLeft, id(SDL_SCANCODE_LEFT)}, {WM_KEYUP, ActionLeft, 0}}},
        {"right", KeyEvent(SDL_KEYDOWN, SDLK_RIGHT),
         {{WM_KEYDOWN, MenuRight, id(SDL_SCANCODE_RIGHT)}, {WM_KEYDOWN, ActionRight, 0}}},
        {"up", KeyEvent(SDL_KEYDOWN, SDLK_UP), {{WM_KEYDOWN, MenuUp, id(SDL_SCANCODE_UP)}}},
        {"down", KeyEvent(SDL_KEYUP, SDLK_DOWN), {{WM_KEYUP, MenuDown, id(SDL_SCANCODE_DOWN)}}},
        {"Enter", KeyEvent(SDL_KEYDOWN, SDLK_RETURN), {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_RETURN)}}},
        {"keypad Enter", KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_KP_ENTER)}}},
        {"O", KeyEvent(SDL_KEYDOWN, SDLK_o), {{WM_KEYDOWN, MenuOptions, id(SDL_SCANCODE_O)}}},
        {"P: its letter, and pause", KeyEvent(SDL_KEYDOWN, SDLK_p),
         {{WM_KEYDOWN, 'P', id(SDL_SCANCODE_P)}, {WM_KEYDOWN, ActionPause, 0}}},
        {"escape", KeyEvent(SDL_KEYUP, SDLK_ESCAPE), {{WM_KEYUP, 0x1B, id(SDL_SCANCODE_ESCAPE)}}},
        {"F1", KeyEvent(SDL_KEYUP, SDLK_F1), {{WM_KEYUP, 0x70, id(SDL_SCANCODE_F1)}}},
        {"F9", KeyEvent(SDL_KEYUP, SDLK_F9), {{WM_KEYUP, 0x78, id(SDL_SCANCODE_F9)}}},
        {"Tab", KeyEvent(SDL_KEYDOWN, SDLK_TAB), {{WM_KEYDOWN, 0x09, id(SDL_SCANCODE_TAB)}}},
        {"letter", KeyEvent(SDL_KEYDOWN, SDLK_q), {{WM_KEYDOWN, 'Q', id(SDL_SCANCODE_Q)}}},
        {"digit", KeyEvent(SDL_KEYDOWN, SDLK_7), {{WM_KEYDOWN, '7', id(SDL_SCANCODE_7)}}},
        {"shift with ctrl held", KeyEvent(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_CTRL), {{WM_KEYDOWN, 0x10, id(SDL_SCANCODE_RSHIFT)}}},
        {"a key without its place: no id", KeyEvent(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_UNKNOWN), {{WM_KEYDOWN, 'Q', 0}}},
        {"F10 is a system key", KeyEvent(SDL_KEYUP, SDLK_F10), {{WM_SYSKEYUP, 0x79, id(SDL_SCANCODE_F10)}}},
        {"Alt itself", KeyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), {{WM_SYSKEYDOWN, 0x12, id(SDL_SCANCODE_LALT) | alt}}},
        {"Alt+space: Windows' code, and still fire", KeyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_RALT),
         {{WM_SYSKEYDOWN, 0x20, id(SDL_SCANCODE_SPACE) | alt}, {WM_KEYDOWN, ActionFire, 0}}},
        {"Alt+F4 closes", KeyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT),
         {{WM_SYSKEYDOWN, 0x73, id(SDL_SCANCODE_F4) | alt}, {WM_CLOSE, 0, 0}}},
        {"F4 alone", KeyEvent(SDL_KEYDOWN, SDLK_F4), {{WM_KEYDOWN, 0x73, id(SDL_SCANCODE_F4)}}},
        {"auto-repeat", KeyEvent(SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, 1),
         {{WM_KEYDOWN, MenuLeft, id(SDL_SCANCODE_LEFT) | repeat}, {WM_KEYDOWN, ActionLeft, repeat}}},
        {"F11", KeyEvent(SDL_KEYDOWN, SDLK_F11), {{WM_KEYDOWN, 0x7A, id(SDL_SCANCODE_F11)}}},
        {"Alt+Enter", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), {{WM_SYSKEYDOWN, 0x0D, id(SDL_SCANCODE_RETURN) | alt}}},
        {"Alt+Enter held", KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 1),
         {{WM_SYSKEYDOWN, 0x0D, id(SDL_SCANCODE_RETURN) | alt | repeat}}},
        {"Alt+Enter let go", KeyEvent(SDL_KEYUP, SDLK_RETURN, KMOD_LALT, 1),
         {{WM_SYSKEYUP, 0x0D, id(SDL_SCANCODE_RETURN) | alt}}},
        {"unmapped key", KeyEvent(SDL_KEYDOWN, SDLK_AUDIOPLAY), {}},
        {"close box", WindowEvent(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0, 0}}},
        {"quit (signals)", quit, {{WM_CLOSE, 0, 0}}},
        {"focus gained", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATEAPP, 1, 0}}},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATEAPP, 0, 0}}},
        {"exposed", WindowEvent(SDL_WINDOWEVENT_EXPOSED), {}},
        {"mouse move", motion, {{WM_MOUSEMOVE, 0, (3 << 16) | 700}}},
        {"middle button", middle, {{WM_MBUTTONDOWN, 0, 0}}},
        {"left button", left, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowMessage out[MessageQueue::MaxTranslated];
        const int n = MessageQueue::Translate(c.event, InputBindings::Defaults(), out);
        ASSERT_EQ(n, static_cast<int>(c.messages.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].message, c.messages[i].message);
            EXPECT_EQ(out[i].wParam, c.messages[i].wParam);
            EXPECT_EQ(out[i].lParam, c.messages[i].lParam);
        }
    }
}

// Alt+Enter and F11 switch the window in and out of fullscreen, once per press; the setting
// follows the window and is saved at once; Alt+Enter never reaches the key tables.
TEST(Keys, AltEnterAndF11SwitchFullscreen) {
    test::TempDir dir;
    const test::ScopedGameFiles files(dir.Path());
    ResetLoopState();
    Fullscreen = false;
    auto window = Window::Create({"Tirra Wendry", 640, 480, false});
    const int64_t alt = int64_t(1) << 29, repeat = int64_t(1) << 30;
    struct Case { const char* name; uint32_t message; uint64_t key; int64_t lParam; bool fullscreen; };
    const Case cases[] = {
        {"Alt+Enter", WM_SYSKEYDOWN, 0x0D, alt, true},
        {"Alt+Enter held down", WM_SYSKEYDOWN, 0x0D, alt | repeat, true},
        {"Alt+Enter let go", WM_SYSKEYUP, 0x0D, alt, true},
        {"Enter", WM_KEYDOWN, 0x0D, 0, true},
        {"Alt+Enter again", WM_SYSKEYDOWN, 0x0D, alt, false},
        {"F11", WM_KEYDOWN, 0x7A, 0, true},
        {"F11 held down", WM_KEYDOWN, 0x7A, repeat, true},
        {"F11 let go", WM_KEYUP, 0x7A, 0, true},
        {"Alt+F11 is a system key", WM_SYSKEYDOWN, 0x7A, alt, true},
        {"F11 again", WM_KEYDOWN, 0x7A, 0, false},
    };
    for (const Case& c : cases) {
        WndProc(window.get(), c.message, c.key, c.lParam);
        EXPECT_EQ(window->Fullscreen(), c.fullscreen) << c.name;
        EXPECT_EQ(Fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(IniFile(SettingsFileName).ReadBool("screen", "fullscreen", !c.fullscreen), c.fullscreen) << c.name;
    }
    EXPECT_EQ(KeyDown[0x0D], 1);  // only the plain Enter
    EXPECT_EQ(KeyReleased[0x0D], 0);
    // Back in the window: its own size again.
    EXPECT_EQ(window->Width(), 640);
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ResetKeys();
}

TEST(Keys, LosingTheFocusIsReportedToTheShell) {
    ResetLoopState();
    CurrentRun.focusLost = false;
    WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(CurrentRun.focusLost);
    WndProc(nullptr, WM_KEYDOWN, 0x25, 0);
    WndProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(CurrentRun.focusLost);
    EXPECT_EQ(KeyDown[0x25], 1);  // the tables are the shell's to clear
    CurrentRun.focusLost = false;
}

TEST(Translation, AFullQueueKeepsTheRestForLater) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const int total = static_cast<int>(MessageQueue::Capacity) + 40;
    for (int i = 0; i < total; ++i) {
        SDL_Event e = KeyEvent(i % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDLK_a);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static MessageQueue queue;
    int got = 0;
    WindowMessage m;
    for (int round = 0; round < 4; ++round) {
        queue.Pump();
        while (queue.Get(m)) {
            EXPECT_EQ(m.message, got % 2 ? WM_KEYUP : WM_KEYDOWN);
            ++got;
        }
    }
    EXPECT_EQ(got, total);
    SDL_Quit();
}

// Whole runs of the real loop on the offscreen driver.
struct Frame {
    uint32_t elapsed;
    float delta;
    uint8_t left, spaceReleased;
    uint16_t fps;
    bool operator==(const Frame&) const = default;
};

std::vector<Frame> Frames;
std::vector<SDL_Event> Script;  // pushed one per frame, as if typed during the run
TTirraApp* Running = nullptr;
bool CloseAfterScript = true;
int Created = 0, Destroyed = 0;
HWND CreatedWith = nullptr;

void RunCreate(HWND wnd) {
    ++Created;
    CreatedWith = wnd;
    EXPECT_EQ(Running->Handle, nullptr);  // not set while the window is being created
}

void RunProcess() {
    Frames.push_back({ElapsedMs, DeltaTime, KeyDown[0x25], KeyReleased[0x20], FPS});
    KeyReleased[0x20] = 0;
    const size_t frame = Frames.size() - 1;
    if (frame < Script.size()) {
        SDL_PushEvent(&Script[frame]);
    } else if (CloseAfterScript) {
        Running->Close();
    }
}

void RunDestroy() {
    ++Destroyed;
    EXPECT_NE(Running->Handle, nullptr);  // the window still exists
}

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLoopState();
        Frames.clear();
        Script.clear();
        Created = Destroyed = 0;
        CloseAfterScript = true;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { PerfCounter::UseSystem(); }
};

TEST_F(Run, FramesUntilCloseThenDestroyInOrder) {
    Script = {KeyEvent(SDL_KEYDOWN, SDLK_LEFT), KeyEvent(SDL_KEYDOWN, SDLK_SPACE), KeyEvent(SDL_KEYUP, SDLK_SPACE),
              KeyEvent(SDL_KEYUP, SDLK_LEFT)};
    {
        TTirraApp app(RunCreate, RunProcess, RunDestroy);
        Running = &app;
        EXPECT_EQ(app.Handle, nullptr);
        app.Run(640, 480);
        EXPECT_EQ(Created, 1);
        EXPECT_EQ(app.Handle, CreatedWith);
        EXPECT_EQ(Destroyed, 0);
        EXPECT_EQ(app.Handle->Width(), 640);
    }
    EXPECT_EQ(Destroyed, 1);
    // The close in the fifth frame ends the loop before a sixth.
    ASSERT_EQ(Frames.size(), 5u);
    EXPECT_EQ(Frames[1].left, 1);
    EXPECT_EQ(Frames[3].spaceReleased, 1);
    EXPECT_EQ(Frames[4].left, 0);
}

// A resolution the display cannot hold opens at the largest that fits, down to 1024 x 768 as
// before; 1 to 3 open as asked, also beyond the display.
TEST_F(Run, ALargeResolutionOpensAtTheLargestThatFits) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const int32_t fits = LargestResolution(usable.w, usable.h);
    struct Case { int32_t resolution; WindowSize expected; } const cases[] = {
        {MaxResolution, ResolutionSize(fits > 3 ? fits : 3)},
        {fits > 3 ? fits : 3, ResolutionSize(fits > 3 ? fits : 3)},
        {2, ResolutionSize(2)},
        {3, ResolutionSize(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        Resolution = c.resolution;
        const WindowSize asked = ResolutionSize(c.resolution);
        Frames.clear();
        Script.clear();
        TTirraApp app(nullptr, RunProcess, nullptr);
        Running = &app;
        app.Run(asked.width, asked.height);
        EXPECT_EQ(app.Handle->Width(), c.expected.width);
        EXPECT_EQ(app.Handle->Height(), c.expected.height);
    }
    Resolution = 0;
    SDL_Quit();
}

TEST_F(Run, CloseBoxAltF4AndSigtermEndTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const std::pair<const char*, SDL_Event> closers[] = {
        {"close box", WindowEvent(SDL_WINDOWEVENT_CLOSE)},
        {"Alt+F4", KeyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT)},
        {"quit", quit},
    };
    CloseAfterScript = false;
    for (const auto& [name, event] : closers) {
        SCOPED_TRACE(name);
        Frames.clear();
        Script = {KeyEvent(SDL_KEYDOWN, SDLK_a), event};
        TTirraApp app(nullptr, RunProcess, nullptr);
        Running = &app;
        app.Run(320, 200);
        EXPECT_EQ(Frames.size(), 2u);
        EXPECT_EQ(KeyDown[0x73], 0);  // Alt+F4 was a system key
    }
    // SIGTERM arrives as SDL_QUIT once SDL's video is up (it installs the handler).
    Frames.clear();
    Script.clear();
    static int framesAfterSignal = 0;
    framesAfterSignal = 0;
    TTirraApp app(nullptr, [] {
        if (++framesAfterSignal == 2) std::raise(SIGTERM);
        if (framesAfterSignal > 100) Running->Close();  // a safety net, never reached
    }, nullptr);
    Running = &app;
    app.Run(320, 200);
    EXPECT_EQ(framesAfterSignal, 2);
}

TEST_F(Run, ARecordedRunReplaysExactly) {
    Script = {KeyEvent(SDL_KEYDOWN, SDLK_LEFT), KeyEvent(SDL_KEYDOWN, SDLK_LEFT), KeyEvent(SDL_KEYDOWN, SDLK_SPACE),
              KeyEvent(SDL_KEYUP, SDLK_SPACE), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
              KeyEvent(SDL_KEYUP, SDLK_LEFT)};
    // Recorded into a journal file as the game records, then read back from it.
    const std::string path = ::testing::TempDir() + "/journal.wdj";
    constexpr uint16_t Logic = 1;
    JournalWriter writer;
    ASSERT_TRUE(writer.Open(path, Logic, "AppTest"));
    {
        TTirraApp app(nullptr, RunProcess, nullptr);
        Running = &app;
        app.Record(&writer);
        app.Run(320, 200);
    }
    writer.Finish();
    ASSERT_FALSE(writer.Failed());
    const std::vector<Frame> recorded = Frames;
    ASSERT_EQ(recorded.size(), Script.size() + 1);
    const InputJournal loaded = JournalReader::Read(path, Logic);
    EXPECT_GT(loaded.frequency, 0);
    EXPECT_EQ(loaded.cutShort, "");
    std::remove(path.c_str());

    // Replay it with no live input at all.
    ResetLoopState();
    Frames.clear();
    Script.clear();
    CloseAfterScript = false;  // the end of the journal ends the replay
    {
        TTirraApp app(nullptr, RunProcess, nullptr);
        Running = &app;
        app.Replay(&loaded);
        app.Run(320, 200);
    }
    ASSERT_EQ(Frames.size(), recorded.size());
    for (size_t i = 0; i < Frames.size(); ++i) EXPECT_TRUE(Frames[i] == recorded[i]) << "frame " << i;
}

// A replay never switches the viewer's window: the player's Alt+Enter and F11 switched the
// player's. A damaged file may hold hundreds of them in a frame, each a slow switch of the
// window system; an odd number in a frame would leave the window switched at its paint.
TEST_F(Run, AReplayLeavesTheViewersWindowAsItIs) {
    const int64_t alt = int64_t(1) << 29;
    InputJournal journal;
    journal.AddFrequency(1000);
    journal.AddCounter(0);
    journal.AddCounter(0);  // the window's creation
    journal.AddCounter(16);
    for (int64_t frame = 2; frame <= 4; ++frame) {
        for (int i = 0; i < 401; ++i) {
            journal.AddMessage({WM_KEYDOWN, VK_F11, 0});
            journal.AddMessage({WM_KEYUP, VK_F11, 0});
        }
        journal.AddMessage({WM_SYSKEYDOWN, VK_RETURN, alt});
        journal.AddMessage({WM_SYSKEYUP, VK_RETURN, alt});
        journal.AddMessage({WM_SYSKEYDOWN, VK_RETURN, alt});
        journal.AddCounter(16 * frame);
    }
    static std::vector<bool> fullscreen;
    fullscreen.clear();
    Fullscreen = false;
    {
        TTirraApp app(nullptr, [] { fullscreen.push_back(Running->Handle->Fullscreen()); }, nullptr);
        Running = &app;
        app.Replay(&journal);
        app.Run(320, 200);
        EXPECT_FALSE(app.Handle->Fullscreen());
    }
    EXPECT_EQ(fullscreen, std::vector<bool>(4, false));
    EXPECT_FALSE(Fullscreen) << "the setting follows the viewer's window";
    EXPECT_EQ(KeyReleased[VK_F11], 1) << "the game's key tables still see the recorded F11";
    ResetKeys();
}

}  // namespace
}  // namespace wendry
