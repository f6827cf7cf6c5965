// The application window's frame loop, window procedure and frame clock.
#include "app/TirraApp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/Settings.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PerfCounter.h"

namespace wendry {

#include "app/WindowIcon.inc"

TCreateCallback OnCreate = nullptr;
TProcessCallback OnProcess = nullptr;
TDestroyCallback OnDestroy = nullptr;
uint32_t FrameCount = 0;
uint32_t LastFpsTime = 0;
uint32_t LastFrameMs = 0;
int64_t PerfFrequency = 0;
int64_t PerfStart = 0;
bool FocusLost = false;
bool ReplayEnded = false;
bool ReplayPaused = false;
bool ReplayFastForward = false;

namespace {

// lParam bits of key messages: Alt was down; the key was already down (auto-repeat).
constexpr int64_t AltDownBit = int64_t(1) << 29;
constexpr int64_t RepeatBit = int64_t(1) << 30;
constexpr uint8_t VK_TAB_KEY = 0x09;
constexpr uint8_t VK_P_KEY = 'P';
// A bound on the frames stepped unseen before one is shown: a demo's lead-in runs through a
// few seconds of logos in one go, and nothing can hold the window back for long.
constexpr int MaxUnseenSteps = 1200;

MessageQueue Queue;
InputRecorder* Recording = nullptr;
const InputJournal* Replaying = nullptr;
TTirraApp::ReplayEnd ReplayEndMode = TTirraApp::ReplayEnd::Quit;
InputJournal::Cursor ReplayCursor;
int64_t LastCounter = 0;
TProcessCallback OnStep = nullptr;
// Live readings are the counter's less this: what an interlude took is taken out of the live
// run's clock, so its recording goes on as if no time had passed.
int64_t LiveClockOffset = 0;
// Keys pressed during an interlude: their auto-repeat and release reach nothing, even after the
// live run is back, so the press that ends a demo does nothing on the title.
uint8_t SwallowedKeys[256] = {};
// P was pressed: the pause starts or ends between two frames, never between a frame's messages
// and its step.
bool PauseToggled = false;

enum class InterludeChange : uint8_t { None, Begin, End };
InterludeChange PendingChange = InterludeChange::None;
bool InterludePlaying = false;
const InputJournal* InterludeJournal = nullptr;
TTirraApp::Interlude InterludeCalls;

// What the live run had when an interlude began.
struct LiveRun {
    uint32_t frameCount, lastFpsTime, lastFrameMs, elapsedMs;
    int64_t perfFrequency, perfStart, lastCounter;
    uint16_t fps;
    float deltaTime;
    bool focusLost;
    uint8_t keyDown[256], keyReleased[256];
    InputRecorder* recording;
};
LiveRun Saved;

// Every reading of the clock goes through here, so that a journal can record or supply it.
int64_t ReadCounter() {
    if (Replaying) {
        // A paused replay reads the clock it stands at.
        while (!ReplayPaused && !ReplayCursor.AtEnd() && !ReplayCursor.Peek().isCounter) ReplayCursor.Advance();
        if (!ReplayPaused && !ReplayCursor.AtEnd()) {
            LastCounter = ReplayCursor.Peek().counter;
            ReplayCursor.Advance();
        }
    } else {
        LastCounter = PerfCounter::Now() - LiveClockOffset;
    }
    if (Recording) Recording->AddCounter(LastCounter);
    return LastCounter;
}

int64_t ReadFrequency() {
    const int64_t frequency =
        Replaying ? (Replaying->frequency > 0 ? Replaying->frequency : 1) : PerfCounter::Frequency();
    if (Recording) Recording->AddFrequency(frequency);
    return frequency;
}

// Only what the window procedure turns into game state is worth a recording: the game has no
// use for the mouse, whose motion alone would outweigh everything else at a high polling rate.
bool Recorded(const WindowMessage& message) {
    switch (message.message) {
        case WM_MOUSEMOVE:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_SYSKEYUP:
            return false;
        default:
            return true;
    }
}

// The end of a replay: quit, or stop on the last frame.
void EndReplay() {
    if (ReplayEndMode == TTirraApp::ReplayEnd::Quit && !InterludePlaying) {
        PostQuitMessage(0);
    } else if (!ReplayEnded) {
        // Whatever the journal still holds after a close is never played.
        ReplayCursor.SkipToEnd();
        ReplayEnded = true;
        ReplayPaused = false;
        if (InterludePlaying) return;  // the shell takes the live run back
        std::printf("The replay ended. Escape closes the window.\n");
        std::fflush(stdout);
    }
}

bool IsKeyDown(const WindowMessage& message) {
    return message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
}
bool IsKeyUp(const WindowMessage& message) { return message.message == WM_KEYUP || message.message == WM_SYSKEYUP; }

// Tab and the pad's right shoulder, held, fast-forward a replay or an interlude.
bool FastForwardKey(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    return (IsKeyDown(message) || IsKeyUp(message)) && (key == VK_TAB_KEY || key == VK_GAMEPAD_RIGHT_SHOULDER);
}

// Live input during an interlude: fast-forward; any other key ends it, and is dropped for good.
void LiveInputDuringInterlude(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    if (message.message == WM_CLOSE) {
        PostQuitMessage(0);  // Run ends the interlude before it returns
    } else if (FastForwardKey(message)) {
        ReplayFastForward = IsKeyDown(message);
        SwallowedKeys[key] = 1;
    } else if (IsKeyDown(message)) {
        SwallowedKeys[key] = 1;
        PendingChange = InterludeChange::End;
    }
}

// A key pressed during an interlude: its auto-repeat and its release are dropped; a new press
// is the player's again.
bool Swallowed(const WindowMessage& message) {
    const uint8_t key = message.wParam & 0xFF;
    if (!SwallowedKeys[key]) return false;
    if (IsKeyUp(message)) {
        SwallowedKeys[key] = 0;
        return true;
    }
    if (IsKeyDown(message)) {
        if (message.lParam & RepeatBit) return true;
        SwallowedKeys[key] = 0;
    }
    return false;
}

// Live input during a replay: Escape and the close box end the program; Tab (or the right
// shoulder) held fast-forwards and P pauses; F2..F9 reach the window procedure (they only change
// presentation), and so do F11 and Alt+Enter, which switch fullscreen; everything else would
// change the game's course (or, like activation, clear its key tables) and is dropped. An
// interlude has its own rules (LiveInputDuringInterlude).
void LiveInputDuringReplay(HWND Wnd, const WindowMessage& message) {
    const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP;
    const bool fullscreenKey = (message.message == WM_KEYDOWN && (message.wParam & 0xFF) == VK_F11) ||
                               (message.message == WM_SYSKEYDOWN && (message.wParam & 0xFF) == VK_RETURN);
    if (InterludePlaying) {
        LiveInputDuringInterlude(message);
    } else if (message.message == WM_CLOSE || (message.message == WM_KEYUP && message.wParam == VK_ESCAPE)) {
        PostQuitMessage(0);
    } else if (FastForwardKey(message)) {
        ReplayFastForward = IsKeyDown(message);
    } else if (message.message == WM_KEYDOWN && message.wParam == VK_P_KEY && !(message.lParam & RepeatBit)) {
        PauseToggled = !PauseToggled;
    } else if (key && message.wParam >= VK_F2 && message.wParam <= VK_F9) {
        WndProc(nullptr, message.message, message.wParam, message.lParam);
    } else if (fullscreenKey) {
        WndProc(Wnd, message.message, message.wParam, message.lParam);
    }
}

}  // namespace

void PostQuitMessage(int) { Queue.PostQuit(); }

void ResetFrameLoop() {
    FrameCount = LastFpsTime = LastFrameMs = 0;
    PerfFrequency = PerfStart = 0;
    FocusLost = ReplayEnded = ReplayPaused = ReplayFastForward = false;
    LiveClockOffset = 0;
    std::memset(SwallowedKeys, 0, sizeof SwallowedKeys);
    FPS = 0;
    ElapsedMs = 0;
    DeltaTime = 0;
    MouseX = MouseY = 0;
    std::memset(MouseButtons, 0, sizeof MouseButtons);
    ResetKeys();
}

void ToggleFullscreen(HWND Wnd) {
    if (!Wnd) return;
    Wnd->SetFullscreen(!Wnd->Fullscreen());
    Fullscreen = Wnd->Fullscreen();  // what the window did, also when the switch was refused
}

void UpdateTimer() {
    const int64_t now = ReadCounter();
    const int64_t frequency = PerfFrequency > 0 ? PerfFrequency : 1;
    // The journal reader refuses readings that cannot be measured from the first one; should one
    // get here all the same, the span saturates instead of overflowing.
    int64_t span = 0;
    if (__builtin_sub_overflow(now, PerfStart, &span)) span = now < PerfStart ? INT64_MIN : INT64_MAX;
    // Extended precision, truncated toward zero, low 32 bits kept: the clock wraps after 2^32 ms.
    const long double ms = std::trunc(static_cast<long double>(span) / frequency * 1000.0L);
    long double low = std::fmod(ms, 4294967296.0L);
    if (low < 0) low += 4294967296.0L;
    ElapsedMs = static_cast<uint32_t>(low);
    // Unsigned 32-bit difference: correct across the wrap; 1 ms steps; not clamped.
    DeltaTime = static_cast<float>(static_cast<long double>(static_cast<uint32_t>(ElapsedMs - LastFrameMs)) / 1000.0L);
}

intptr_t WndProc(HWND Wnd, uint32_t Message, uint64_t wParam, int64_t lParam) {
    switch (Message) {
        case WM_CREATE:
            PerfFrequency = ReadFrequency();
            PerfStart = ReadCounter();
            if (OnCreate) OnCreate(Wnd);
            // The clock restarts before OnCreate and LastFrameMs is set after it, so the time
            // spent creating resources belongs to no frame's DeltaTime.
            UpdateTimer();
            LastFrameMs = ElapsedMs;
            return 0;
        case WM_PAINT:
            UpdateTimer();
            LastFrameMs = ElapsedMs;
            if (OnProcess) OnProcess();
            ++FrameCount;
            if (static_cast<uint32_t>(ElapsedMs - LastFpsTime) >= 1000) {
                FPS = static_cast<uint16_t>(FrameCount);
                FrameCount = 0;
                LastFpsTime = ElapsedMs;
            }
            return 0;
        case WM_CLOSE:
            // The window stays; Run returns once the loop sees the quit message. In a replay a
            // close comes from the recorded game and ends the replay instead.
            if (Replaying)
                EndReplay();
            else
                PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP:
            // Keys held while another application had the focus are forgotten on return.
            if ((wParam & 0xFFFF) == 1) {
                ResetKeys();
                std::memset(MouseButtons, 0, sizeof MouseButtons);
            } else {
                FocusLost = true;  // the shell pauses a game in play; the return resumes nothing
            }
            return 0;
        case WM_KEYDOWN:
            KeyDown[wParam & 0xFF] = 1;
            if ((wParam & 0xFF) == VK_F11 && !(lParam & RepeatBit)) ToggleFullscreen(Wnd);
            return 0;
        case WM_KEYUP:
            KeyDown[wParam & 0xFF] = 0;
            KeyReleased[wParam & 0xFF] = 1;
            return 0;
        case WM_MOUSEMOVE:
            MouseX = static_cast<uint32_t>(lParam) & 0xFFFF;
            MouseY = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
            return 0;
        case WM_MBUTTONDOWN:
            MouseButtons[1] = 1;  // the middle entry for the middle button
            return 0;
        case WM_MBUTTONUP:
            MouseButtons[1] = 0;
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Enter switches fullscreen, as Windows games do; like every system key it never
            // reaches the key tables.
            if ((wParam & 0xFF) == VK_RETURN && (lParam & AltDownBit) && !(lParam & RepeatBit)) ToggleFullscreen(Wnd);
            return 0;
        default:
            // Other system keys (Alt held, F10) and everything else: not recorded.
            return 0;
    }
}

TTirraApp::TTirraApp(TCreateCallback onCreate, TProcessCallback onProcess, TDestroyCallback onDestroy) {
    Handle = nullptr;
    OnCreate = onCreate;
    OnProcess = onProcess;
    OnDestroy = onDestroy;
    Msg = WindowMessage{};
    Recording = nullptr;
    Replaying = nullptr;
    ReplayEnded = ReplayPaused = ReplayFastForward = false;
    OnStep = nullptr;
    PauseToggled = false;
    PendingChange = InterludeChange::None;
    InterludePlaying = false;
    InterludeJournal = nullptr;
}

TTirraApp::~TTirraApp() {
    if (OnDestroy) OnDestroy();
    Handle = nullptr;
    Queue.CloseGamepads();
    window_.reset();
    ClassName.clear();
    Recording = nullptr;
    Replaying = nullptr;
}

void TTirraApp::Record(InputRecorder* recorder) { Recording = recorder; }

void TTirraApp::Replay(const InputJournal* journal, ReplayEnd end) {
    Replaying = journal;
    ReplayEndMode = end;
    ReplayCursor = journal ? InputJournal::Cursor(*journal) : InputJournal::Cursor();
    ReplayEnded = false;
}

void TTirraApp::StopReplay() {
    if (Replaying) EndReplay();
}

void TTirraApp::SetStepCallback(TProcessCallback onStep) { OnStep = onStep; }
void TTirraApp::SetFastForward(bool held) { ReplayFastForward = held; }
void TTirraApp::SetReplayPaused(bool paused) { ReplayPaused = paused && Replaying && !ReplayEnded; }

void TTirraApp::BeginInterlude(const InputJournal* journal, const Interlude& calls) {
    if (!journal || Replaying) return;  // a replay, or an interlude already, plays instead
    InterludeJournal = journal;
    InterludeCalls = calls;
    PendingChange = InterludeChange::Begin;
}

void TTirraApp::EndInterlude() {
    if (InterludePlaying || PendingChange == InterludeChange::Begin) PendingChange = InterludeChange::End;
}

bool TTirraApp::InInterlude() const { return InterludePlaying; }

void TTirraApp::ApplyBetweenFrames() {
    if (PauseToggled) {
        PauseToggled = false;
        ReplayPaused = !ReplayPaused && Replaying && !ReplayEnded;
    }
    const InterludeChange change = PendingChange;
    PendingChange = InterludeChange::None;
    if (change == InterludeChange::Begin && !InterludePlaying) {
        Saved.frameCount = FrameCount;
        Saved.lastFpsTime = LastFpsTime;
        Saved.lastFrameMs = LastFrameMs;
        Saved.elapsedMs = ElapsedMs;
        Saved.perfFrequency = PerfFrequency;
        Saved.perfStart = PerfStart;
        Saved.lastCounter = LastCounter;
        Saved.fps = FPS;
        Saved.deltaTime = DeltaTime;
        Saved.focusLost = FocusLost;
        std::memcpy(Saved.keyDown, KeyDown, sizeof KeyDown);
        std::memcpy(Saved.keyReleased, KeyReleased, sizeof KeyReleased);
        Saved.recording = Recording;
        Recording = nullptr;
        InterludePlaying = true;
        Replay(InterludeJournal, ReplayEnd::Hold);
        ReplayPaused = ReplayFastForward = false;
        // As the window's creation starts a fresh process's clock.
        FrameCount = LastFpsTime = LastFrameMs = 0;
        ElapsedMs = 0;
        DeltaTime = 0;
        FocusLost = false;
        ResetKeys();
        PerfFrequency = ReadFrequency();
        PerfStart = ReadCounter();
        if (InterludeCalls.onStart) InterludeCalls.onStart();
        UpdateTimer();
        LastFrameMs = ElapsedMs;
    } else if (change == InterludeChange::End && InterludePlaying) {
        if (InterludeCalls.onEnd) InterludeCalls.onEnd();
        Replaying = nullptr;
        ReplayCursor = InputJournal::Cursor();
        ReplayEnded = ReplayPaused = ReplayFastForward = false;
        InterludePlaying = false;
        InterludeJournal = nullptr;
        FrameCount = Saved.frameCount;
        LastFpsTime = Saved.lastFpsTime;
        LastFrameMs = Saved.lastFrameMs;
        ElapsedMs = Saved.elapsedMs;
        PerfFrequency = Saved.perfFrequency;
        PerfStart = Saved.perfStart;
        FPS = Saved.fps;
        DeltaTime = Saved.deltaTime;
        FocusLost = Saved.focusLost;
        std::memcpy(KeyDown, Saved.keyDown, sizeof KeyDown);
        std::memcpy(KeyReleased, Saved.keyReleased, sizeof KeyReleased);
        Recording = Saved.recording;
        // The live clock goes on from its last reading.
        LastCounter = Saved.lastCounter;
        LiveClockOffset = PerfCounter::Now() - Saved.lastCounter;
    }
}

void TTirraApp::PaintFrame() {
    int unseen = 0;
    while (OnStep && Replaying && !ReplayEnded && !ReplayPaused && unseen < MaxUnseenSteps &&
           PendingChange == InterludeChange::None && !Queue.QuitPosted()) {
        const bool leadIn = InterludePlaying && InterludeCalls.leadIn && InterludeCalls.leadIn();
        if (!leadIn && !(ReplayFastForward && unseen < FastForwardSteps - 1)) break;
        // One recorded frame as WM_PAINT runs it, without the drawing; then the next one's messages.
        UpdateTimer();
        LastFrameMs = ElapsedMs;
        OnStep();
        ++unseen;
        if (!ReplayEnded) DispatchReplayed();
    }
    // A replay that quits at its end has no frame left to show, as at normal speed.
    if (unseen > 0 && Queue.QuitPosted()) return;
    WndProc(Handle, WM_PAINT, 0, 0);
}

// Dispatches the recorded messages up to the next frame's clock reading; at the journal's end
// the replay ends. They reach the window procedure without the window: the player's Alt+Enter
// and F11 switched the player's window, and the viewer's stays as the viewer has it (a switch
// also takes the window system a while, which a damaged file could repeat a thousand times in
// a frame). The key tables still see F11 as the game did.
void TTirraApp::DispatchReplayed() {
    while (!ReplayCursor.AtEnd() && !ReplayCursor.Peek().isCounter) {
        Msg = ReplayCursor.Peek().message;
        ReplayCursor.Advance();
        if (Recording) Recording->AddMessage(Msg);
        WndProc(nullptr, Msg.message, Msg.wParam, Msg.lParam);
    }
    if (ReplayCursor.AtEnd()) EndReplay();
}

void TTirraApp::RunWithoutWindow() {
    ClassName = "TirraApp";
    Queue.Clear();
    Handle = nullptr;
    WndProc(nullptr, WM_CREATE, 0, 0);
    if (!Replaying) {
        PostQuitMessage(0);  // nothing would ever end the loop
    } else {
        WndProc(nullptr, WM_PAINT, 0, 0);
    }
    for (;;) {
        if (Replaying && !ReplayEnded && !ReplayPaused) DispatchReplayed();
        if (Queue.QuitPosted() || ReplayEnded) break;
        PaintFrame();
    }
    Msg = {WM_QUIT, 0, 0};
}

void TTirraApp::Run(uint16_t Width, uint16_t Height) {
    Start(Width, Height);
    while (Step()) {
    }
    Finish();
}

void TTirraApp::Start(uint16_t Width, uint16_t Height) {
    ClassName = "TirraApp";
    Queue.Clear();
    Window::Options options;
    options.caption = "Tirra Wendry";
    options.width = Width;
    options.height = Height;
    options.visible = false;  // shown once OnCreate has built everything
    options.iconRgba = kWindowIconRgba;
    options.iconWidth = kWindowIconWidth;
    options.iconHeight = kWindowIconHeight;
    window_ = Window::Create(options);
    // Applied while the window is still hidden: it appears in its final state.
    window_->SetFullscreen(Fullscreen);
    Fullscreen = window_->Fullscreen();
    if (!Replaying) Queue.OpenGamepads();  // pads already plugged in arrive as "added" events
    // Creation: Handle stays empty until the window exists, so OnCreate uses the handle it gets.
    WndProc(window_.get(), WM_CREATE, 0, 0);
    Handle = window_.get();
    window_->Show();
    WndProc(Handle, WM_PAINT, 0, 0);  // the first frame runs before the loop starts
}

bool TTirraApp::Step() {
    ApplyBetweenFrames();  // between two frames
    if (Replaying && !ReplayEnded && !ReplayPaused) DispatchReplayed();
    // A minimised window waits for events, unless a replay still has frames to play.
    const bool playing = Replaying && !ReplayEnded;
    Queue.Pump(window_->Minimized() && !playing);
    while (Queue.Get(Msg)) {
        if (Replaying) {
            LiveInputDuringReplay(Handle, Msg);
            continue;
        }
        if (Swallowed(Msg)) continue;
        if (Recording && Recorded(Msg)) Recording->AddMessage(Msg);
        WndProc(Handle, Msg.message, Msg.wParam, Msg.lParam);
    }
    // The quit message is retrieved once no other message waits, before the next paint.
    if (Queue.QuitPosted()) return false;
    if (!window_->Minimized() || playing) PaintFrame();
    return true;
}

void TTirraApp::Finish() {
    // The live run is what shuts down.
    if (InterludePlaying) {
        PendingChange = InterludeChange::End;
        ApplyBetweenFrames();
    }
    Msg = {WM_QUIT, 0, 0};
}

void TTirraApp::Close() { WndProc(Handle, WM_CLOSE, 0, 0); }

}  // namespace wendry
