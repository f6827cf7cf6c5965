// The particle engine's cost per live particle and per frame, on the real GL device (headless
// with SDL_VIDEODRIVER=offscreen, which this program sets when nothing else is chosen).
//
//   BM_UpdateDraw/N   Update + Draw + the batch's last flush, N particles live in a steady state
//   BM_Update/N       Update alone
//
// Counters: live records, time per particle, and heap allocations per frame in the steady state
// (every operator new of the program is counted; the engine should make none once its pool and
// lists have grown to the steady size). Mesa's llvmpipe compiles new shader variants with LLVM
// through operator new on an occasional draw: that shows as a small fraction per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bench/support/BenchDevice.h"
#include "engine/TirraRender.h"
#include "engine/TirraTexture.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"

namespace {
size_t g_allocations = 0;
}  // namespace

// Replaced global allocation functions: malloc/free underneath, every new counted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace wendry {
namespace {

constexpr double kFrame = 1.0 / 60.0;
const int kSteadyFrames = 90;  // 1.5 s: longer than a particle's 1 s life

struct Scene {
    std::unique_ptr<bench::BenchDevice> device;
    TTirraRender* render = nullptr;
    std::unique_ptr<TTirraTexture> sheet;
    std::unique_ptr<TParticleEngine> engine;

    // One looping emitter spreading `live` particles a second over the screen; each lives 1 s
    // and fades, so `live` of them are alive at any time.
    explicit Scene(int live, bool draw) {
        bench::UseHeadlessDrivers();
        if (draw) {
            device = bench::OpenBenchDevice();
            render = device->render.get();
            IDirect3DTexture9* texture = nullptr;
            render->Device->CreateTexture(128, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
            D3DLOCKED_RECT locked{};
            texture->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < 32; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0x80, 128 * 4);
            texture->UnlockRect(0);
            sheet = std::make_unique<TTirraTexture>(render);
            sheet->AssignTexture(texture, 128, 32);
            sheet->PatternWidth = 32;
            sheet->PatternHeight = 32;
            render->SetBlendMode(bmSrcAlpha);
        }
        engine = std::make_unique<TParticleEngine>(render, sheet.get());
        TParticle emitter;
        emitter.Kind = pkEmitter;
        emitter.Life = 1;
        emitter.Rate = live;
        emitter.SpreadX = 100000;
        emitter.SpreadY = 70000;
        TParticle particle;
        particle.Life = 1;
        particle.Frame = 1;
        particle.SpeedX = -1, particle.SpeedXMax = 1;
        particle.SpeedY = -2, particle.SpeedYMax = 1;
        particle.AccelYMax = 0.05;
        particle.Size = 64, particle.SizeMax = 200;
        particle.ColorStart = 0xFFFFE0A0;
        particle.ColorEnd = 0x00FF2000;
        particle.ColorTime = 1;
        uint8_t bytes[kEffectFileSize];
        WriteParticleRecord(emitter, bytes);
        WriteParticleRecord(particle, bytes + kParticleRecordSize);
        SetRandSeed(1);
        engine->StartEffect(engine->LoadEffect(bytes, sizeof bytes, "bench.pee"), true, 512, 384);
        for (int i = 0; i < kSteadyFrames; ++i) Frame(draw);
    }

    ~Scene() {
        engine.reset();
        sheet.reset();
        device.reset();
    }

    void Frame(bool draw) {
        if (draw) render->BeginRender();
        engine->Update(kFrame);
        if (draw) {
            engine->Draw();
            render->EndRender();
        }
    }
};

void Report(benchmark::State& state, const Scene& scene, size_t allocations) {
    const double live = double(scene.engine->Particles.size());
    state.counters["live"] = live;
    state.counters["per_particle"] = benchmark::Counter(live, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

void BM_UpdateDraw(benchmark::State& state) {
    Scene scene(int(state.range(0)), true);
    if (!scene.render || !scene.render->Device) {
        state.SkipWithError("no GL device");
        return;
    }
    size_t timed = 0, presenting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.render->BeginRender();
        state.ResumeTiming();
        size_t mark = g_allocations;  // the timer's own calls stay outside the count
        scene.engine->Update(kFrame);
        scene.engine->Draw();
        scene.render->FlushBuffer();
        timed += g_allocations - mark;
        state.PauseTiming();
        mark = g_allocations;
        scene.render->EndRender();  // presenting is the window's cost, not the engine's
        presenting += g_allocations - mark;
        state.ResumeTiming();
    }
    Report(state, scene, timed);
    state.counters["allocs_per_present"] = double(presenting) / double(state.iterations());
}

void BM_Update(benchmark::State& state) {
    Scene scene(int(state.range(0)), false);
    const size_t before = g_allocations;
    for (auto _ : state) scene.engine->Update(kFrame);
    Report(state, scene, g_allocations - before);
}

// Wall-clock time: the GL rasteriser (llvmpipe) works on threads of its own.
// 8000 a second living a second is about the most one effect may ask for (kLiveParticleBudget).
BENCHMARK(BM_UpdateDraw)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Update)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace wendry
