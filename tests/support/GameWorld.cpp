// Test world for the game logic: see GameWorld.h.
#include "tests/support/GameWorld.h"

#include <cstdlib>
#include <filesystem>

#include "game/Assets.h"
#include "game/Settings.h"
#include "particles/Particle.h"
#include "platform/base/FileStream.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "tests/support/TempDir.h"

namespace wendry::test {

namespace fs = std::filesystem;

// The buffer holds the emitter record at offset zero and the particle record at
// kParticleRecordSize, and the same bytes are written under each of the three names.
void WriteStandInEffectFiles(const std::string& directory) {
    uint8_t bytes[kEffectFileSize];
    TParticle emitter, particle;
    emitter.Kind = pkEmitter;
    emitter.Life = 1.0;
    particle.Kind = pkParticle;
    particle.Life = 1.0;
    WriteParticleRecord(emitter, bytes);
    WriteParticleRecord(particle, bytes + kParticleRecordSize);
    for (const char* name : {"spark.pee", "flash.pee", "blueq.pee"})
        WriteFileAtomically(directory + "/" + name, bytes, sizeof bytes);
}

GameWorld::GameWorld(uint32_t seed, uint32_t startMs, bool createGame) {
    previousDirectory_ = fs::current_path().string();
    directory_ = MakeTempFolder("wendry-game");
    // A constructor that throws runs no destructor, so the new temporary folder is removed here
    // before the error is passed on.
    try {
        ProvideEffectFiles((fs::path(previousDirectory_) / "data" / "particle").string(),
                           (fs::path(directory_) / "data" / "particle").string());
    } catch (...) {
        std::error_code error;
        fs::remove_all(directory_, error);
        throw;
    }
    // The current directory changes only after the effect files are in place, so a failed copy
    // leaves the process where it was.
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
    // The game goes before the assets it may use are freed. The error_code overloads keep the
    // destructor from throwing when the old directory is gone or removal fails.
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
    // For example, the default ms = 16 gives DeltaTime = 0.016 seconds.
    DeltaTime = static_cast<float>(ms) / 1000.0f;
    // Needs a game: with createGame false, CreateGame must be called before the first Frame.
    game_->Update();
}

void GameWorld::ReleaseKey(uint8_t key) {
    KeyDown[key] = 0;
    KeyReleased[key] = 1;
}

void GameWorld::StartGame() {
    TGame& game = G();
    game.State = gsMenu;
    // Releasing space while in gsMenu, followed by one frame, is what moves the game out of the
    // menu.
    ReleaseKey(VK_SPACE);
    Frame();
    game.Ship->X = 5000;
    // Past the protection of the spawn; every alien flown into its row.
    RunUntil([&] {
        // Waits until 3600 ms have passed since the ship spawned.
        if (!TGame::Elapsed(game.Ship->SpawnTime, 3600)) return false;
        for (TEnemyObj* enemy : game.Enemies)
            if (enemy->State != esConvoy) return false;
        return true;
    });
}

}  // namespace wendry::test
