// Test world for the game logic: see GameWorld.h.
#include "tests/support/GameWorld.h"

#include <cstdlib>
#include <filesystem>

#include "game/Assets.h"
#include "game/Settings.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "tests/support/TempDir.h"

namespace wendry::test {

namespace fs = std::filesystem;

GameWorld::GameWorld(uint32_t seed, uint32_t startMs, bool createGame) {
    previousDirectory_ = fs::current_path().string();
    directory_ = MakeTempFolder("wendry-game");
    ProvideEffectFiles((fs::path(previousDirectory_) / "data" / "particle").string(),
                       (fs::path(directory_) / "data" / "particle").string());
    fs::current_path(directory_);

    Render = nullptr;
    CreateSizedTextures();
    SoundsEnabled = false;

    SetRandSeed(seed);
    ResetKeys();
    ElapsedMs = startMs;
    DeltaTime = 0;
    if (createGame) CreateGame();
}

GameWorld::~GameWorld() {
    DestroyGame();
    FreeAssets();
    ResetKeys();
    std::error_code error;
    fs::current_path(previousDirectory_, error);
    fs::remove_all(directory_, error);
}

void GameWorld::CreateGame() {
    game_ = std::make_unique<TGame>();
    Game = game_.get();
}

void GameWorld::DestroyGame() {
    game_.reset();
    Game = nullptr;
}

void GameWorld::Frame(uint32_t ms) {
    ElapsedMs += ms;
    DeltaTime = static_cast<float>(ms) / 1000.0f;
    game_->Update();
}

void GameWorld::ReleaseKey(uint8_t key) {
    KeyDown[key] = 0;
    KeyReleased[key] = 1;
}

void GameWorld::StartGame() {
    TGame& game = G();
    game.State = gsMenu;
    ReleaseKey(VK_SPACE);
    Frame();
    game.Ship->X = 5000;
    // Past the protection of the spawn; every alien flown into its row.
    RunUntil([&] {
        if (!TGame::Elapsed(game.Ship->SpawnTime, 3600)) return false;
        for (TEnemyObj* enemy : game.Enemies)
            if (enemy->State != esConvoy) return false;
        return true;
    });
}

}  // namespace wendry::test
