#pragma once
// Who drives the frames. A desktop program loops until it is done; a page in a browser must hand
// control back after every frame and is called again on the next animation frame
// (requestAnimationFrame), or the tab freezes. The program gives one frame's work as a step and
// what follows its last frame as an end, and this layer calls them the way the system wants:
// FrameLoop.cpp with a plain loop, FrameLoopWeb.cpp from the browser's animation callback.
namespace wendry {

// One frame; false once there is nothing more to run (the step that returns false is the last).
using FrameStep = bool (*)();
// Runs once after the last frame.
using FrameLoopEnd = void (*)();
// Work that has no thread of its own where there are no threads (the browser's music decoding):
// called once before every step.
using FrameTask = void (*)();

// Natively: calls step until it returns false, then end, and returns; an exception from either
// passes to the caller, the end then not run. In a browser it returns at once and the browser
// calls step once per animation frame; an exception from a step is reported on the page
// (ErrorReport) and ends the loop without end, as the native program's top-level catch does.
void RunFrameLoop(FrameStep step, FrameLoopEnd end);

// The steps RunFrameLoop has called so far (what the page's status reports as frames).
unsigned long FrameLoopSteps();

// Adds a task run before every step (the same task once only). Safe before RunFrameLoop.
void AddFrameTask(FrameTask task);
// Runs the tasks (RunFrameLoop does it; a loop of its own, as TTirraApp::Run's, calls this).
void RunFrameTasks();

}  // namespace wendry
