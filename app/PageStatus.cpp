// The game's status for the page, in a fixed buffer: the page polls it while the game runs.
#include "app/PageStatus.h"

#include <cstdio>

#include "app/AttractMode.h"
#include "app/MainProgram.h"
#include "app/OptionsScreen.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "platform/window/FrameLoop.h"

namespace wendry {
namespace {

const char* ScreenName() {
    if (!Game) return App ? "starting" : "ended";  // the application object goes at the end
    if (DemoPlaying()) return "demo";
    if (Options.IsOpen()) return "options";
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

const char* PageStatusText() {
    static char text[160];
    const unsigned long score = Game ? Game->Score : 0;
    const unsigned long highScore = Game ? Game->HighScore : 0;
    std::snprintf(text, sizeof text, "{\"screen\":\"%s\",\"score\":%lu,\"highScore\":%lu,\"frames\":%lu}", ScreenName(),
                  score, highScore, FrameLoopSteps());
    return text;
}

}  // namespace wendry
