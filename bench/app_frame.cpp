// One whole frame of the program as AppProcess runs it (function keys, world step, drawing,
// post effects, presentation) in a busy scene on the real GL device (llvmpipe when headless):
// with post effects, without them, and with the shockwave pass. Counters: device draw calls and
// GL draws per frame, and the process's peak memory. A second benchmark times start-up: from
// the window's creation through AppCreate to the first presented frame.
// Runs from the repository root (it loads data/); headless on SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise. Presentation is not paced (vsync off).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "platform/base/Random.h"

namespace wendry {
namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void Prepare() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetWendryDeviceOptions({true, false});
    SettingsFileName = "/tmp/wendry-bench-no-settings/config.ini";  // missing: shutdown writes nothing
    HighScoreFileName = "/tmp/wendry-bench-score.wdr";
    SoundsEnabled = MusicEnabled = false;
    ShowFPS = true;
    SetRandSeed(7);
}

void Step() {
    ElapsedMs += 16;
    DeltaTime = 0.016f;
    KeyDown[VK_SPACE] = 1;  // keep firing
    KeyDown[(ElapsedMs / 2000) % 2 ? VK_LEFT : VK_RIGHT] = 1;
    KeyDown[(ElapsedMs / 2000) % 2 ? VK_RIGHT : VK_LEFT] = 0;
    AppProcess();
}

enum Mode { kPlain, kPostEffects, kShockwave };

void BM_Frame(benchmark::State& state) {
    Prepare();
    const auto mode = static_cast<Mode>(state.range(0));
    PostEffects = mode != kPlain;
    auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
    AppCreate(window.get());
    if (mode != kPlain && !ShadersAvailable) {
        state.SkipWithError("no shader support on this device");
    } else {
        Game->NewGame();
        for (int i = 0; i < 180; ++i) Step();  // three seconds of play: chargers, bullets, debris
        uint64_t calls = 0, glDraws = 0, frames = 0;
        for (auto _ : state) {
            if (mode == kShockwave) Game->Shockwave = {true, 0.5f, 0.5f, 0.1f};
            Step();
            const D3DWENDRY_STATS stats = Render->Device->GetLastFrameStats();
            calls += stats.drawPrimitiveCalls;
            glDraws += stats.glDrawCalls;
            ++frames;
        }
        state.counters["draws/frame"] = frames ? double(calls) / frames : 0;
        state.counters["glDraws/frame"] = frames ? double(glDraws) / frames : 0;
        state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
        state.counters["peakMB"] = PeakMegabytes();
    }
    AppDestroy();
}
BENCHMARK(BM_Frame)->Arg(kPlain)->Arg(kPostEffects)->Arg(kShockwave)->ArgNames({"mode"})->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)->UseRealTime();

void BM_StartToFirstFrame(benchmark::State& state) {
    Prepare();
    PostEffects = true;
    for (auto _ : state) {
        auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
        AppCreate(window.get());
        AppProcess();
        state.PauseTiming();
        AppDestroy();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["peakMB"] = PeakMegabytes();
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace wendry
