#pragma once
// What the web page's test and benchmarks may ask the running game (platform/window/PageEvents.h):
//   {"screen":"logo|title|help|game|paused|gameover|demo|starting|ended","score":N,"highScore":N,"frames":N}
// where frames counts the frame loop's steps. It only reads. The text lives in a static buffer
// until the next call.
namespace wendry {

const char* PageStatusText();

}  // namespace wendry
