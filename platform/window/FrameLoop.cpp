// The frame loop of a desktop program (see FrameLoop.h): a plain loop on the program's own stack.
#include "platform/window/FrameLoop.h"

namespace wendry {
namespace {
unsigned long Steps = 0;
}  // namespace

unsigned long FrameLoopSteps() { return Steps; }

void RunFrameLoop(FrameStep step, FrameLoopEnd end) {
    for (;;) {
        RunFrameTasks();
        ++Steps;
        if (!step()) break;
    }
    if (end) end();
}

}  // namespace wendry
