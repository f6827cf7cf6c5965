// What the page's test and the web benchmarks may ask the running game, in a browser only:
// wendry_status(), called from JavaScript with Module.ccall('wendry_status', 'string'), returns
//   {"screen":"logo|title|help|game|paused|gameover|demo|starting|ended","score":N,"highScore":N,"frames":N}
// where frames counts the frame loop's steps. It only reads. The text lives in a static buffer
// until the next call (ccall copies it at once).
#include <emscripten.h>

#include <cstdio>

#include "app/AttractMode.h"
#include "app/MainProgram.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "platform/window/FrameLoop.h"

namespace {

const char* ScreenName() {
    using namespace wendry;
    if (!Game) return App ? "starting" : "ended";  // the application object goes at the end
    if (DemoPlaying()) return "demo";
    switch (Game->State) {
        case gsLogo1:
        case gsLogo2:
            return "logo";
        case gsMenu:
            return "title";
        case gsHelp:
            return "help";
        case gsPlaying:
            if (Game->GameOver) return "gameover";
            return Game->Paused ? "paused" : "game";
    }
    return "unknown";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* wendry_status() {
    using namespace wendry;
    static char text[160];
    const unsigned long score = Game ? Game->Score : 0;
    const unsigned long highScore = Game ? Game->HighScore : 0;
    std::snprintf(text, sizeof text, "{\"screen\":\"%s\",\"score\":%lu,\"highScore\":%lu,\"frames\":%lu}", ScreenName(),
                  score, highScore, FrameLoopSteps());
    return text;
}
