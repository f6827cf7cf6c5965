// Sprites per second through TTirraRender to a presented frame, next to SDL2's own
// SDL_Renderer (opengl backend, SDL_RenderCopy into a target of the same size, then presented)
// drawing the same sprites. Counts of 100 to 100 000 sprites of one texture, and alternating
// between two textures (every sprite then changes the binding: one batch per sprite).
// Runs headless on SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
// Besides the time per frame, each case reports the processor time of the whole process per
// frame (cpu_ms/frame): on llvmpipe the pixels are drawn by the driver's own threads, and on a
// busy machine this measure of the work done varies much less than the elapsed time.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/TirraTexture.h"
#include "bench/support/BenchDevice.h"

namespace wendry {
namespace {

constexpr int kSpriteSize = 16;
constexpr int kMaxSprites = 100000;

struct Position {
    float x, y;
};

const std::vector<Position>& Positions() {
    static const std::vector<Position> positions = [] {
        std::vector<Position> p(kMaxSprites);
        uint32_t seed = 12345;
        for (Position& position : p) {
            seed = seed * 1664525u + 1013904223u;
            position.x = float((seed >> 8) % (1024 - kSpriteSize));
            seed = seed * 1664525u + 1013904223u;
            position.y = float((seed >> 8) % (768 - kSpriteSize));
        }
        return p;
    }();
    return positions;
}

uint32_t SpriteTexel(int x, int y, uint32_t tint) {
    const int dx = x - kSpriteSize / 2, dy = y - kSpriteSize / 2;
    const uint32_t alpha = dx * dx + dy * dy < kSpriteSize * kSpriteSize / 4 ? 255u : 0u;
    return alpha << 24 | tint;
}

// The engine on one hidden window, made once for all runs.
struct Engine {
    Engine() : device(bench::OpenBenchDevice()), render(device->render.get()) {
        for (int t = 0; t < 2; ++t) {
            IDirect3DTexture9* raw = nullptr;
            render->Device->CreateTexture(kSpriteSize, kSpriteSize, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                          D3DPOOL_MANAGED, &raw);
            D3DLOCKED_RECT locked{};
            raw->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < kSpriteSize; ++y)
                for (int x = 0; x < kSpriteSize; ++x)
                    static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                        SpriteTexel(x, y, t ? 0x40C0FFu : 0xFFC040u);
            raw->UnlockRect(0);
            textures[t] = std::make_unique<TTirraTexture>(render);
            textures[t]->AssignTexture(raw, kSpriteSize, kSpriteSize);
        }
        render->SetBlendMode(bmSrcAlpha);
    }
    std::unique_ptr<bench::BenchDevice> device;
    TTirraRender* render;
    std::unique_ptr<TTirraTexture> textures[2];
};

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void CountProcessTime(benchmark::State& state, double start) {
    state.counters["cpu_ms/frame"] =
        benchmark::Counter((ProcessSeconds() - start) * 1000.0 / double(state.iterations()));
}

Engine& TheEngine() {
    static Engine* engine = new Engine();  // lives to the end of the process
    return *engine;
}

void BM_TirraRender(benchmark::State& state) {
    Engine& engine = TheEngine();
    const int count = int(state.range(0));
    const int textures = int(state.range(1));
    const std::vector<Position>& positions = Positions();
    const double start = ProcessSeconds();
    for (auto _ : state) {
        engine.render->BeginRender();
        for (int i = 0; i < count; ++i)
            engine.textures[textures == 1 ? 0 : i & 1]->Draw(positions[i].x, positions[i].y, 0xFFFFFFFF);
        engine.render->EndRender();
    }
    CountProcessTime(state, start);
    const D3DWENDRY_STATS frame = engine.render->Device->GetLastFrameStats();
    state.counters["sprites/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["batches/frame"] = frame.drawPrimitiveCalls;
    state.counters["gl_draws/frame"] = frame.glDrawCalls;
    state.counters["unmipped/frame"] = frame.unmippedDraws;
}

// SDL_Renderer with the opengl backend, batching on, linear filtering, into a 1024 x 768
// target texture.
struct SdlRenderer {
    SdlRenderer() {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_ResetAttributes();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        // Linear filtering as the engine's samplers use (the engine adds mipmaps on top).
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        name = info.name;
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1024, 768);
        for (int t = 0; t < 2; ++t) {
            std::vector<uint32_t> pixels(kSpriteSize * kSpriteSize);
            for (int y = 0; y < kSpriteSize; ++y)
                for (int x = 0; x < kSpriteSize; ++x)
                    pixels[y * kSpriteSize + x] = SpriteTexel(x, y, t ? 0x40C0FFu : 0xFFC040u);
            sprites[t] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSpriteSize,
                                           kSpriteSize);
            SDL_UpdateTexture(sprites[t], nullptr, pixels.data(), kSpriteSize * 4);
            SDL_SetTextureBlendMode(sprites[t], SDL_BLENDMODE_BLEND);
        }
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* sprites[2] = {};
    std::string name;
};

SdlRenderer& TheSdlRenderer() {
    static SdlRenderer* sdl = new SdlRenderer();
    return *sdl;
}

void BM_SdlRenderer(benchmark::State& state) {
    SdlRenderer& sdl = TheSdlRenderer();
    if (!sdl.renderer || !sdl.target) {
        state.SkipWithError("no SDL opengl renderer");
        return;
    }
    const int count = int(state.range(0));
    const int textures = int(state.range(1));
    const std::vector<Position>& positions = Positions();
    const double start = ProcessSeconds();
    for (auto _ : state) {
        SDL_SetRenderTarget(sdl.renderer, sdl.target);
        for (int i = 0; i < count; ++i) {
            const SDL_Rect rect{int(positions[i].x), int(positions[i].y), kSpriteSize, kSpriteSize};
            SDL_RenderCopy(sdl.renderer, sdl.sprites[textures == 1 ? 0 : i & 1], nullptr, &rect);
        }
        SDL_SetRenderTarget(sdl.renderer, nullptr);
        SDL_RenderCopy(sdl.renderer, sdl.target, nullptr, nullptr);
        SDL_RenderPresent(sdl.renderer);
    }
    CountProcessTime(state, start);
    state.SetLabel(sdl.name);
    state.counters["sprites/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

void Counts(benchmark::internal::Benchmark* b) {
    for (int textures : {1, 2})
        for (int count : {100, 1000, 10000, 100000}) b->Args({count, textures});
    b->ArgNames({"sprites", "textures"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_TirraRender)->Apply(Counts);
BENCHMARK(BM_SdlRenderer)->Apply(Counts);

// The headless driver unless the caller chose one; set before SDL starts.
const bool kHeadless = [] {
    bench::UseHeadlessDrivers();
    return true;
}();

}  // namespace
}  // namespace wendry
