// A page can be closed or reloaded at any moment, and the game never hears of it: no quit, so
// nothing of what quitting writes. The page therefore calls wendry_keep_files() whenever it is
// hidden (web/shell.js: a tab switched away from, closed or reloaded hides the page first), and
// it writes now what quitting would: the high score when it beats the file's, and the settings.
// The game goes on as it was if the page comes back. A demo writes nothing, as at its end.
#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "app/AttractMode.h"
#include "app/GameJournal.h"
#include "app/Settings.h"
#include "game/Assets.h"
#include "game/Game.h"

extern "C" EMSCRIPTEN_KEEPALIVE void wendry_keep_files() {
    using namespace wendry;
    if (!Game || DemoPlaying() || ReplayMode()) return;
    // Each on its own: a damaged score file (reported at start, and left alone) must not cost
    // the settings. The page's console gets what failed; the game goes on.
    try {
        Game->SaveHighScore();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    try {
        SaveSettings(SettingsFileName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}
