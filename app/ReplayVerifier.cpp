// Headless replay: the game's update alone, driven by the journal through the frame loop.
#include "app/ReplayVerifier.h"

#include <cinttypes>
#include <cstdio>
#include <exception>

#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"

namespace wendry {
void HeadlessGameCreate(HWND) {
    Game = new TGame;
    JournalGameCreated();
}

void HeadlessGameDestroy() {
    JournalGameEnding();
    delete Game;
    Game = nullptr;
}

int VerifyReplay(const std::string& path, bool inWindow) {
    // Textures that carry only their sizes, which is all the world reads of them.
    Render = nullptr;
    ResetFrameLoop();
    SoundsEnabled = false;
    MusicEnabled = false;
    int status = 1;
    try {
        CreateSizedTextures();
        TTirraApp app(HeadlessGameCreate, HandleHotkeys, HeadlessGameDestroy);
        App = &app;
        try {
            StartReplay(app, path, TTirraApp::ReplayEnd::Quit);
            if (inWindow)
                app.Run(640, 480);
            else
                app.RunWithoutWindow();
        } catch (...) {
            App = nullptr;
            throw;
        }
        App = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wendry: %s\n", error.what());
        FreeAssets();
        return 1;
    }
    FreeAssets();
    const ReplaySession& replay = CurrentReplay;
    const uint64_t frames = CurrentRun.frames;
    const uint64_t matched = replay.CheckpointsMatched();
    const uint64_t carried = replay.CheckpointCount();
    if (const auto frame = replay.DivergedAt()) {
        std::printf("%s: %" PRIu64 " frames played, %" PRIu64 " checkpoints matched, then the replay diverged at frame %" PRIu64 "\n",
                    path.c_str(), frames, matched, *frame);
    } else if (carried == 0) {
        std::printf("%s: %" PRIu64 " frames played, but the file carries no checkpoint to compare\n", path.c_str(), frames);
    } else if (const auto unchecked = replay.UncomparedCheckpoint(); unchecked || matched != carried) {
        // The file's own count is the one that counts: a checkpoint the replay never reached (or
        // went past) checked nothing, so the file is not shown to play as recorded.
        std::printf("%s: %" PRIu64 " frames played, %" PRIu64 " of %" PRIu64
                    " checkpoints matched; the checkpoint at frame %" PRIu64 " was never compared\n",
                    path.c_str(), frames, matched, carried, unchecked.value_or(0));
    } else {
        std::printf("%s: %" PRIu64 " frames played, all %" PRIu64 " checkpoints matched\n", path.c_str(), frames, carried);
        status = 0;
    }
    ClearReplay();
    return status;
}

}  // namespace wendry
