// One frame of play drawn by the game on the real GL device (llvmpipe when headless): the world
// step plus TGame::Draw of a full convoy with divers, bullets, debris and particles, presented
// without vsync; with the sprite shader (as on a shader-capable adapter) and without. Reports the
// device's batches and GL draws per frame. No post effects: those belong to the shell's frame.
// Runs from the repository root (data/); headless on SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bench/support/BenchDevice.h"
#include "engine/TirraFont.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {
namespace {

struct Scene {
    std::unique_ptr<bench::BenchDevice> device;
    TTirraRender* render = nullptr;
    TTirraShader* shader = nullptr;  // the sprite shader of the asset table, switched per run
    std::unique_ptr<TGame> game;

    Scene() {
        device = bench::OpenBenchDevice();
        render = device->render.get();
        Render = render;
        LoadAssets(nullptr, false);  // the asset table without sound
        shader = ShaderNormalSpecular;
        render->SetBlendMode(bmSrcAlpha);

        SoundsEnabled = false;
        HighScoreFileName = "/tmp/wendry-bench-draw-score.wdr";
        SetRandSeed(7);
        ElapsedMs = 0;
        game = std::make_unique<TGame>();
        game->NewGame();
        for (int i = 0; i < 300; ++i) Step();
        KeyDown[VK_SPACE] = 1;
    }

    void Step() {
        // Chargers keep coming and lives never run out: the scene stays busy.
        game->AttackInterval = std::min<uint32_t>(game->AttackInterval, 500);
        if (game->Ship->Lives < 2) game->Ship->Lives = 2;
        ElapsedMs += 16;
        DeltaTime = 0.016f;
        game->Update();
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene();  // lives to the end of the process
    return *scene;
}

void BM_PlayFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    const bool shaders = state.range(0) != 0;
    ShadersAvailable = shaders;
    ShaderNormalSpecular = shaders ? scene.shader : nullptr;
    for (auto _ : state) {
        scene.Step();
        scene.render->BeginRender();
        scene.game->Draw();
        scene.render->EndRender();
    }
    const D3DWENDRY_STATS frame = scene.render->Device->GetLastFrameStats();
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["batches/frame"] = frame.drawPrimitiveCalls;
    state.counters["gl_draws/frame"] = frame.glDrawCalls;
    state.counters["aliens"] = scene.game->Enemies.Count();
    state.counters["particles"] = static_cast<double>(scene.game->ParticleEngine->Particles.size());
}
BENCHMARK(BM_PlayFrame)->Arg(1)->Arg(0)->ArgName("shaders")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace wendry
