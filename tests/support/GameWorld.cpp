// Test world for the game logic: see GameWorld.h.
#include "tests/support/GameWorld.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/Assets.h"
#include "game/Settings.h"
#include "particles/Particle.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry::test {

namespace fs = std::filesystem;

namespace {
std::unique_ptr<TTirraTexture> SizedTexture(int32_t width, int32_t height, int32_t patternWidth = 0,
                                            int32_t patternHeight = 0) {
    auto texture = std::make_unique<TTirraTexture>(nullptr);
    texture->TextureWidth = texture->SpriteWidth = width;
    texture->TextureHeight = texture->SpriteHeight = height;
    texture->PatternWidth = patternWidth;
    texture->PatternHeight = patternHeight;
    return texture;
}

void ProvideEffect(const fs::path& repoData, const fs::path& target, const char* name) {
    const fs::path source = repoData / name;
    std::error_code error;
    if (fs::exists(source) && fs::copy_file(source, target / name, error)) return;
    // A stand-in: an emitter that lives one second and gives off nothing.
    std::vector<uint8_t> bytes(kEffectFileSize, 0);
    TParticle emitter, particle;
    emitter.Kind = pkEmitter;
    emitter.Life = 1.0;
    particle.Kind = pkParticle;
    particle.Life = 1.0;
    WriteParticleRecord(emitter, bytes.data());
    WriteParticleRecord(particle, bytes.data() + kParticleRecordSize);
    std::ofstream out(target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

GameWorld::GameWorld(uint32_t seed, uint32_t startMs, bool createGame) {
    previousDirectory_ = fs::current_path().string();
    char pattern[] = "/tmp/wendry-game-XXXXXX";
    directory_ = mkdtemp(pattern);
    const fs::path particles = fs::path(directory_) / "data" / "particle";
    fs::create_directories(particles);
    const fs::path repoParticles = fs::path(previousDirectory_) / "data" / "particle";
    for (const char* name : {"spark.pee", "flash.pee", "blueq.pee"}) ProvideEffect(repoParticles, particles, name);
    fs::current_path(directory_);

    ship_ = SizedTexture(64, 64);
    enemy_ = SizedTexture(256, 256, 64, 64);
    bullet_ = SizedTexture(4, 8);
    meats_ = SizedTexture(128, 128, 32, 32);
    hud_ = SizedTexture(128, 32, 32, 32);
    parts_ = SizedTexture(128, 32, 32, 32);
    TexShip = ship_.get();
    TexEnemy = enemy_.get();
    TexBullet = bullet_.get();
    TexMeats = meats_.get();
    TexHud = hud_.get();
    TexParts = parts_.get();
    Render = nullptr;
    SoundsEnabled = false;

    SetRandSeed(seed);
    ResetKeys();
    ElapsedMs = startMs;
    DeltaTime = 0;
    if (createGame) CreateGame();
}

GameWorld::~GameWorld() {
    DestroyGame();
    TexShip = TexEnemy = TexBullet = TexMeats = TexHud = TexParts = nullptr;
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
