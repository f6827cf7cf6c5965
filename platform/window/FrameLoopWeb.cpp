// The frame loop in a browser (see FrameLoop.h): Emscripten's main loop, run from the page's
// requestAnimationFrame callback, so the browser paints, handles input and keeps the tab alive
// between two frames. RunFrameLoop returns at once; the program's main() returns after it and
// the runtime stays up (it never exits on its own), so the frames run after main's locals are
// gone: what the step and the end use lives on the heap or in globals.
//
// The page learns the loop's progress through two optional functions of the Module object
// (web/shell.js): wendryRunning() after the first frame, wendryStopped(failed) after the last.
#include "platform/window/FrameLoop.h"

#include <emscripten.h>

#include <exception>

#include "platform/window/ErrorReport.h"

namespace wendry {
namespace {

FrameStep Step = nullptr;
FrameLoopEnd End = nullptr;
bool FirstFrameShown = false;
unsigned long Steps = 0;

void Stop(bool failed) {
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.wendryStopped) Module.wendryStopped(!!$0); }, failed ? 1 : 0);
}

// Nothing may leave a callback the browser makes: an error ends the loop with a report, as it
// ends the native program.
void Frame() {
    try {
        RunFrameTasks();
        ++Steps;
        if (!Step()) {
            Stop(false);
            if (End) End();
            return;
        }
        if (!FirstFrameShown) {
            FirstFrameShown = true;
            EM_ASM({ if (Module.wendryRunning) Module.wendryRunning(); });
        }
    } catch (const std::exception& error) {
        Stop(true);
        ErrorReport::Show(error.what());
    } catch (...) {
        Stop(true);
        ErrorReport::Show("An unknown error ended the program.");
    }
}

}  // namespace

unsigned long FrameLoopSteps() { return Steps; }

void RunFrameLoop(FrameStep step, FrameLoopEnd end) {
    Step = step;
    End = end;
    // 0 frames per second: the browser's animation rate (requestAnimationFrame), which is the
    // display's refresh, as the buffer swap with vsync paces the desktop game. The last argument
    // lets this call return instead of unwinding the caller's stack.
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace wendry
