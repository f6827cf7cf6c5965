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
    std::unique_ptr<TTirraFont> font;
    std::unique_ptr<TTirraTexture> ship, enemy, bullet, background, parts, meats, hud;
    std::unique_ptr<TTirraShader> shader;
    std::unique_ptr<TGame> game;

    Scene() {
        device = bench::OpenBenchDevice();
        render = device->render.get();
        Render = render;
        font = std::make_unique<TTirraFont>(render);
        font->LoadFromFile("data\\texture\\fnt34.bmp", "data\\font\\fnt34.tef");
        font->Spacing = 1.0f;
        Font = font.get();
        auto load = [&](std::unique_ptr<TTirraTexture>& t, const char* file, int w, int h, int pw = 0, int ph = 0) {
            t = std::make_unique<TTirraTexture>(render);
            if (pw)
                t->LoadPatternFromFile(0, file, w, h, pw, ph, -1);
            else
                t->LoadFromFile(0, file, w, h, -1);
            return t.get();
        };
        TexShip = load(ship, "data\\texture\\ship.tga", 64, 64);
        TexEnemy = load(enemy, "data\\texture\\enemy.tga", 256, 256, 64, 64);
        TexBullet = load(bullet, "data\\texture\\bullet.jpg", 4, 8);
        TexBackground = load(background, "data\\texture\\bg.jpg", 512, 512);
        TexParts = load(parts, "data\\texture\\parts.jpg", 128, 32, 32, 32);
        TexMeats = load(meats, "data\\texture\\meats.tga", 128, 128, 32, 32);
        TexHud = load(hud, "data\\texture\\hud.tga", 128, 32, 32, 32);
        ship->LoadFromFile(1, "data\\texture\\ship_n.tga", 64, 64, -1);
        ship->LoadFromFile(2, "data\\texture\\ship.tga", 64, 64, -1);
        enemy->LoadFromFile(1, "data\\texture\\enemy_n.tga", 256, 256, -1);
        enemy->LoadFromFile(2, "data\\texture\\enemy_s.jpg", 256, 256, -1);
        bullet->LoadFromFile(1, "data\\texture\\bullet_n.jpg", 4, 8, -1);
        bullet->LoadFromFile(2, "data\\texture\\bullet.jpg", 4, 8, -1);
        meats->LoadPatternFromFile(1, "data\\texture\\meats_n.tga", 128, 128, 32, 32, -1);
        meats->LoadPatternFromFile(2, "data\\texture\\meats.tga", 128, 128, 32, 32, -1);
        shader = std::make_unique<TTirraShader>(render);
        shader->LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
        D3DMATRIX projection{};
        render->Device->GetTransform(D3DTS_PROJECTION, &projection);
        render->Device->SetVertexShaderConstantF(0, &projection.m[0][0], 4);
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
    ShaderNormalSpecular = shaders ? scene.shader.get() : nullptr;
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
