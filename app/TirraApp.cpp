// The application window's frame loop: the messages of a frame (live, or from the replay being
// watched), then its paint; and the changes that wait for the gap between two frames.
#include "app/TirraApp.h"

#include <cstdio>

#include "app/RunClock.h"
#include "app/Settings.h"
#include "app/WindowIcon.h"
#include "game/Settings.h"
#include "platform/window/InputRecorder.h"
#include "platform/window/MessageQueue.h"

namespace wendry {
namespace {

// A bound on the frames stepped unseen before one is shown: a demo's lead-in runs through a
// few seconds of logos in one go, and nothing can hold the window back for long.
constexpr int MaxUnseenSteps = 1200;

MessageQueue Queue;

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

}  // namespace

void PostQuitMessage(int) { Queue.PostQuit(); }

void EndReplay() {
    ReplaySession& replay = CurrentReplay;
    if (replay.endMode() == ReplaySession::End::Quit) {
        PostQuitMessage(0);
    } else if (!replay.ended) {
        // Whatever the journal still holds after a close is never played.
        replay.cursor.SkipToEnd();
        replay.ended = true;
        replay.paused = false;
        if (replay.IsInterlude()) return;  // the shell takes the live run back
        std::printf("%s\n", ReplaySession::EndedText);
        std::fflush(stdout);
    }
}

TTirraApp::TTirraApp(TCreateCallback onCreate, TProcessCallback onProcess, TDestroyCallback onDestroy) {
    OnCreate = onCreate;
    OnProcess = onProcess;
    OnDestroy = onDestroy;
    CurrentRun.recorder = nullptr;
    CurrentReplay.Clear();
}

TTirraApp::~TTirraApp() {
    if (OnDestroy) OnDestroy();
    Handle = nullptr;
    Queue.CloseGamepads();
    window_.reset();
    ClassName.clear();
    // The session stays as it ended: its counts are read once the application is gone.
    CurrentRun.recorder = nullptr;
}

void TTirraApp::Record(InputRecorder* recorder) { CurrentRun.recorder = recorder; }

void TTirraApp::Replay(const InputJournal* journal, ReplayEnd end, std::string_view path) {
    if (journal)
        CurrentReplay.Begin(ReplaySession::Kind::Replay, *journal, path, end);
    else
        CurrentReplay.Clear();
}

void TTirraApp::StopReplay() {
    if (CurrentReplay.Active()) EndReplay();
}

void TTirraApp::SetStepCallback(TProcessCallback onStep) { onStep_ = onStep; }
void TTirraApp::SetFastForward(bool held) { CurrentReplay.fastForward = held; }
void TTirraApp::SetReplayPaused(bool paused) {
    CurrentReplay.paused = paused && CurrentReplay.Active() && !CurrentReplay.ended;
}

void TTirraApp::BeginInterlude(const InputJournal* journal, std::string_view path, const Interlude& calls) {
    interlude_.AskBegin(journal, path, calls);
}
void TTirraApp::EndInterlude() { interlude_.AskEnd(); }
bool TTirraApp::InInterlude() const { return interlude_.Playing(); }

void TTirraApp::ApplyBetweenFrames() {
    if (pauseToggled_) {
        pauseToggled_ = false;
        SetReplayPaused(!CurrentReplay.paused);
    }
    interlude_.Apply();
}

void TTirraApp::PaintFrame() {
    const ReplaySession& replay = CurrentReplay;
    int unseen = 0;
    while (onStep_ && replay.Active() && !replay.ended && !replay.paused && unseen < MaxUnseenSteps &&
           !interlude_.ChangePending() && !Queue.QuitPosted()) {
        if (!interlude_.LeadIn() && !(replay.fastForward && unseen < FastForwardSteps - 1)) break;
        // One recorded frame as WM_PAINT runs it, without the drawing; then the next one's messages.
        UpdateTimer();
        CurrentRun.clock.BeginFrame();
        onStep_();
        ++unseen;
        if (!replay.ended) DispatchReplayed();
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
    InputJournal::Cursor& cursor = CurrentReplay.cursor;
    while (!cursor.AtEnd() && !cursor.Peek().isCounter) {
        Msg = cursor.Peek().message;
        cursor.Advance();
        if (CurrentRun.recorder) CurrentRun.recorder->AddMessage(Msg);
        WndProc(nullptr, Msg.message, Msg.wParam, Msg.lParam);
    }
    if (cursor.AtEnd()) EndReplay();
}

void TTirraApp::RunWithoutWindow() {
    ClassName = "TirraApp";
    Queue.Clear();
    Handle = nullptr;
    WndProc(nullptr, WM_CREATE, 0, 0);
    const ReplaySession& replay = CurrentReplay;
    if (!replay.Active()) {
        PostQuitMessage(0);  // nothing would ever end the loop
    } else {
        WndProc(nullptr, WM_PAINT, 0, 0);
    }
    for (;;) {
        if (replay.Active() && !replay.ended && !replay.paused) DispatchReplayed();
        if (Queue.QuitPosted() || replay.ended) break;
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
    // The sizes beyond 1024 x 768 are for large displays: one the display cannot hold (a number
    // edited by hand, a smaller monitor than last time) opens at the largest that fits, for this
    // run; the file keeps its number. Smaller sizes open as asked, as they always did.
    if (Resolution > 3) {
        int displayWidth = 0, displayHeight = 0;
        window_->DisplaySize(displayWidth, displayHeight);
        const int32_t fits = LargestResolution(displayWidth, displayHeight);
        if (fits < Resolution) {
            const WindowSize size = ResolutionSize(fits > 3 ? fits : 3);
            window_->SetSize(size.width, size.height);
        }
    }
    // Applied while the window is still hidden: it appears in its final state.
    window_->SetFullscreen(Fullscreen);
    Fullscreen = window_->Fullscreen();
    if (!CurrentReplay.Active()) Queue.OpenGamepads();  // pads already plugged in arrive as "added" events
    // Creation: Handle stays empty until the window exists, so OnCreate uses the handle it gets.
    WndProc(window_.get(), WM_CREATE, 0, 0);
    Handle = window_.get();
    window_->Show();
    WndProc(Handle, WM_PAINT, 0, 0);  // the first frame runs before the loop starts
}

bool TTirraApp::Step() {
    ApplyBetweenFrames();  // between two frames
    const ReplaySession& replay = CurrentReplay;
    if (replay.Active() && !replay.ended && !replay.paused) DispatchReplayed();
    // A minimised window waits for events, unless a replay still has frames to play.
    const bool playing = replay.Active() && !replay.ended;
    Queue.Pump(window_->Minimized() && !playing);
    while (Queue.Get(Msg)) {
        if (replay.Active()) {
            LiveInputDuringReplay(Msg);
            continue;
        }
        if (Swallowed(Msg)) continue;
        if (CurrentRun.recorder && Recorded(Msg)) CurrentRun.recorder->AddMessage(Msg);
        WndProc(Handle, Msg.message, Msg.wParam, Msg.lParam);
    }
    // The quit message is retrieved once no other message waits, before the next paint.
    if (Queue.QuitPosted()) return false;
    if (!window_->Minimized() || playing) PaintFrame();
    return true;
}

void TTirraApp::Finish() {
    // The live run is what shuts down.
    if (interlude_.Playing()) {
        interlude_.AskEnd();
        interlude_.Apply();
    }
    Msg = {WM_QUIT, 0, 0};
}

void TTirraApp::Close() { WndProc(Handle, WM_CLOSE, 0, 0); }

}  // namespace wendry
