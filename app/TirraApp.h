#pragma once
// TTirraApp: the program's window and its frame loop. Every frame is one WM_PAINT: the loop
// dispatches every waiting window message, then paints; a paint updates the frame clock
// (ElapsedMs, DeltaTime), runs the per-frame callback and counts frames for FPS. There is no
// timer and no sleep: the render device's presentation paces the loop.
//
// What a run carries from frame to frame (its clock, key tables, random state, recorder) is the
// current RunState (platform/base/RunState.h); a replay being watched is the ReplaySession
// (app/ReplaySession.h). The loop is spread over files by job: the window procedure
// (WindowProcedure.cpp), the clock's readings (RunClock.cpp), live input during a replay
// (ReplayInput.cpp) and the interlude (Interlude.cpp). One application object per process.
//
// Beyond the Win32 window it stands for: gamepads feed the key tables through the same messages
// as the keyboard (so they are recorded and replayed too); Alt+Enter and F11 switch fullscreen
// (the Fullscreen setting, applied when the window opens and kept current); losing the focus
// sets the run's focusLost for the shell, which pauses a game in play.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/Interlude.h"
#include "app/ReplaySession.h"
#include "platform/window/FrameState.h"
#include "platform/window/InputJournal.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessage.h"

namespace wendry {

using TCreateCallback = void (*)(HWND Wnd);
using TDestroyCallback = void (*)();

class TTirraApp {
public:
    // Stores the callbacks (any may be null: it is then skipped). No window yet.
    TTirraApp(TCreateCallback onCreate, TProcessCallback onProcess, TDestroyCallback onDestroy);
    // Runs OnDestroy while the window still exists, then destroys the window.
    ~TTirraApp();
    TTirraApp(const TTirraApp&) = delete;
    TTirraApp& operator=(const TTirraApp&) = delete;

    // Creates the window (fullscreen when the Fullscreen setting says so; OnCreate runs during
    // creation, before Handle is set), shows it, runs the first frame, then loops until the quit
    // message. The window still exists on return.
    void Run(uint16_t Width, uint16_t Height);
    // Run in three parts, for a caller whose frames are driven from outside (the platform's
    // RunFrameLoop, which in a browser returns to the page between frames): Start creates and
    // shows the window and runs the first frame; Step is one turn of the loop (the waiting
    // messages, then a frame) and returns false, without painting, once the quit message is
    // there; Finish ends what the loop leaves open. The window still exists after Finish.
    void Start(uint16_t Width, uint16_t Height);
    bool Step();
    void Finish();
    // A replay with no window at all: the same messages, clock readings and frames as Run, as
    // fast as the callbacks go, until the journal or the replayed game ends (the end mode is
    // ignored: there is no last frame to hold). Handle stays null. Without a replay, only
    // creation runs.
    void RunWithoutWindow();
    // WM_CLOSE, handled at once: posts the quit message; the current frame still runs to its end.
    void Close();

    // Recording: every dispatched message and every counter reading goes to the recorder.
    // Replay: messages and counter readings come from the journal instead of SDL and the
    // system clock (path names it in messages). Set before Run.
    //
    // At the end of the journal the loop either quits (tests, benchmarks) or holds: it keeps
    // painting the last frame with the clock stopped and the session ended, until Escape or the
    // close box. A close from the replayed game (Escape on its title screen, its close box) ends
    // the replay the same way. A replay never switches the viewer's window: the recorded Alt+Enter
    // and F11 reach the key tables only. Live input is ignored during a replay, except Escape and the
    // close box, which end the program, F2..F9, which change only how the game is shown and
    // heard, and the fast-forward and pause keys (below).
    //
    // Both at once re-records a replay: what the journal supplies goes to the recorder too.
    using ReplayEnd = ReplaySession::End;
    void Record(InputRecorder* recorder);
    void Replay(const InputJournal* journal, ReplayEnd end = ReplayEnd::Quit, std::string_view path = {});
    // Ends a replay early, as its end would: the game found it no longer follows the recording.
    void StopReplay();

    // Watching a replay (and a demo): while fast-forward is held (Tab, the pad's right shoulder),
    // every presented frame is FastForwardSteps frames of the recording, the ones before it
    // stepped through the step callback and never drawn; the world passes through exactly the
    // frames it passed through when recorded. P pauses and resumes a replay: no message and no
    // clock reading is consumed meanwhile, so it goes on where it stood. Without a step callback
    // (the game's update alone, no drawing) every frame is shown.
    static constexpr int FastForwardSteps = 4;
    void SetStepCallback(TProcessCallback onStep);
    void SetFastForward(bool held);
    void SetReplayPaused(bool paused);

    // An interlude (app/Interlude.h): a journal played in the middle of the live run, unrecorded,
    // until End or its own end (the session ends; nothing is printed). Begin and End ask; the
    // change is made between two frames. Live input meanwhile: fast-forward as in a replay; any
    // other key or pad button ends the interlude and does nothing else (its release and
    // auto-repeat are dropped too, also once the live run is back); the close box ends the
    // interlude and quits.
    using Interlude = InterludeCalls;
    void BeginInterlude(const InputJournal* journal, std::string_view path, const Interlude& calls);
    void EndInterlude();
    bool InInterlude() const;

    HWND Handle = nullptr;
    WindowMessage Msg{};
    std::string ClassName;

private:
    void DispatchReplayed();
    void ApplyBetweenFrames();
    // Steps the frames a fast-forward or a lead-in does not show, then paints one.
    void PaintFrame();
    // Live input while a journal plays (ReplayInput.cpp).
    void LiveInputDuringReplay(const WindowMessage& message);
    void LiveInputDuringInterlude(const WindowMessage& message);
    bool Swallowed(const WindowMessage& message);

    std::unique_ptr<Window> window_;
    TProcessCallback onStep_ = nullptr;
    InterludeSwitch interlude_;
    // P was pressed: the pause starts or ends between two frames, never between a frame's
    // messages and its step.
    bool pauseToggled_ = false;
    // Keys pressed during an interlude: their auto-repeat and release reach nothing, even after
    // the live run is back, so the press that ends a demo does nothing on the title.
    uint8_t swallowedKeys_[256] = {};
};

// The window procedure's callbacks (WindowProcedure.cpp).
extern TCreateCallback OnCreate;
extern TProcessCallback OnProcess;
extern TDestroyCallback OnDestroy;

// The clock, the key tables and the replay session back to what a fresh process starts with:
// a second run in the same process (a tool, a verification) then runs as the first did.
void ResetFrameLoop();
// Fullscreen on or off (Alt+Enter, F11), keeping the Fullscreen setting equal to the window's state.
void ToggleFullscreen(HWND Wnd);
// The window procedure: returns 0 for the messages it handles and for all others.
intptr_t WndProc(HWND Wnd, uint32_t Message, uint64_t wParam, int64_t lParam);
void PostQuitMessage(int exitCode);
// The end of the replay being watched: the program quits, or the last frame holds.
void EndReplay();

}  // namespace wendry
