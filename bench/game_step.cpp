// Cost of one world step of the game logic (no drawing) in a busy scene: a full convoy with
// several chargers diving and shooting, the ship firing every 500 ms, debris falling and the
// real particle effects running; and how many heap allocations a frame makes on average
// ("allocs/frame": bullets, debris and new convoys are allocated when they appear, not per frame).
// Runs from the repository root (it loads data/particle/*.pee); the high-score file goes to /tmp.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "tests/support/CountingNew.h"


namespace wendry {
namespace {

struct BusyWorld {
    std::unique_ptr<TGame> game;

    BusyWorld() {
        CreateSizedTextures();
        SoundsEnabled = false;
        HighScoreFileName = "/tmp/wendry-bench-score.wdr";
        SetRandSeed(42);
        ElapsedMs = 0;
        game = std::make_unique<TGame>();
        game->NewGame();
        Step(300);  // convoy in formation, ship active
        KeyDown[VK_SPACE] = 1;
    }
    ~BusyWorld() {
        KeyDown[VK_SPACE] = 0;
        game.reset();
        FreeAssets();
        std::remove("/tmp/wendry-bench-score.wdr");
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            ElapsedMs += 16;
            DeltaTime = 0.016f;
            game->Update();
        }
    }
};

void BM_WorldStep(benchmark::State& state) {
    BusyWorld world;
    TGame& g = *world.game;
    uint64_t frames = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        // A charger every 30 frames, and lives topped up so that rams never end the game.
        if (frames % 30 == 0) {
            g.AttackInterval = 0;
            g.Ship->Lives = 5;
        }
        ElapsedMs += 16;
        DeltaTime = 0.016f;
        g.Update();
        ++frames;
        benchmark::DoNotOptimize(g.Score);
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(frames));
    state.counters["aliens"] = g.Enemies.Count();
    state.counters["bullets"] = g.Bullets.Count();
    state.counters["particles"] = static_cast<double>(g.ParticleEngine->Particles.size());
}
BENCHMARK(BM_WorldStep);

}  // namespace
}  // namespace wendry
