// One whole frame of the program as AppProcess runs it (function keys, world step, drawing,
// post effects, presentation) in a busy scene on the real GL device (llvmpipe when headless):
// with post effects, without them, and with the shockwave pass. Each frame is followed by a
// frame of the same shape written directly in GL (bench/support/GlReference: clear, background,
// as many sprites and particles as the game drew, bloom, shockwave, presentation) and the ratio
// of the two is printed. The reference draws its own sprites (32 x 32 scattered over the frame)
// and does no world step, so the ratio is an upper bound of what the device itself adds.
// Counters: device draw calls and GL draws per frame, the process's peak memory.
// A second benchmark times start-up: from the window's creation through AppCreate to the first
// presented frame, beside a bare SDL window with a GL 3.3 context presenting one frame. Each runs
// in a fresh child process (this program run again), so the peak memory of each is its own.
// The game's starts share a program cache file in the temporary folder: the first start runs
// without it (nocache_ms), the timed ones find the programs the earlier ones linked, as a
// player's second start does. The peak memory is the game's on its title screen (past the logos, a
// second of title frames), beside the bare window's.
// Runs from the repository root (it loads data/); headless on SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise. Presentation is not paced (vsync off).
// WENDRY_BENCH_FRAMES=<n> times exactly n busy frames instead of two seconds' worth: every run
// then plays the same frames, so two builds (bench/windows_vs_linux.sh) time the same scenes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "bench/support/BenchDevice.h"
#include "bench/support/GlReference.h"
#include "engine/TirraRender.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "particles/ParticleEngine.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::filesystem::path ProgramCacheFile() {
    return std::filesystem::temp_directory_path() / "wendry-bench-programs.cache";
}

void Prepare() {
    bench::UseHeadlessDrivers();
    SetWendryDeviceOptions({true, false});
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    SettingsFileName = Utf8Path(temporary / "wendry-bench-no-settings" / "config.ini");  // missing: nothing written
    HighScoreFileName = Utf8Path(temporary / "wendry-bench-score.wdr");
    SoundsEnabled = MusicEnabled = false;
    ShowFPS = true;
    SetWendryProgramCacheFile(Utf8Path(ProgramCacheFile()).c_str());
    SetRandSeed(7);
    // Every run starts from the same clock and keys, whatever ran before it in this process.
    ElapsedMs = 0;
    std::memset(KeyDown, 0, sizeof KeyDown);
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
    auto reference = bench::GlReference::Create();
    if (mode != kPlain && !ShadersAvailable) {
        state.SkipWithError("no shader support on this device");
    } else if (!reference) {
        state.SkipWithError("no GL reference context");
    } else {
        Game->NewGame();
        for (int i = 0; i < 180; ++i) Step();  // three seconds of play: chargers, bullets, debris
        for (int i = 0; i < 3; ++i) reference->DrawFrame(100, 100, mode != kPlain, mode == kShockwave);  // compiled
        uint64_t calls = 0, glDraws = 0, frames = 0, quadsDrawn = 0;
        double deviceMs = 0, referenceMs = 0;
        for (auto _ : state) {
            if (mode == kShockwave) Game->Shockwave = {true, 0.5f, 0.5f, 0.1f};
            auto start = Clock::now();
            Step();
            const double ms = Milliseconds(start);
            deviceMs += ms;
            state.SetIterationTime(ms / 1000.0);
            const D3DWENDRY_STATS stats = Render->Device->GetLastFrameStats();
            calls += stats.drawPrimitiveCalls;
            glDraws += stats.glDrawCalls;
            ++frames;
            // The same number of quads: the background, the particles, every other sprite.
            const int quads = int(stats.vertices / 6);
            const int passes = mode == kShockwave ? 2 : mode == kPostEffects ? 1 : 0;
            const int particles = int(Game->ParticleEngine->Particles.size());
            const int sprites = std::max(0, quads - 1 - passes - particles);
            quadsDrawn += uint64_t(quads);
            start = Clock::now();
            reference->DrawFrame(sprites, particles, mode != kPlain, mode == kShockwave);
            referenceMs += Milliseconds(start);
        }
        state.counters["draws/frame"] = frames ? double(calls) / frames : 0;
        state.counters["glDraws/frame"] = frames ? double(glDraws) / frames : 0;
        state.counters["quads/frame"] = frames ? double(quadsDrawn) / frames : 0;
        state.counters["device_ms"] = frames ? deviceMs / frames : 0;
        state.counters["gl_ms"] = frames ? referenceMs / frames : 0;
        state.counters["ratio"] = referenceMs > 0 ? deviceMs / referenceMs : 0;
        state.counters["peakMB"] = bench::PeakMebibytes();
    }
    reference.reset();
    AppDestroy();
}
void FrameCount(benchmark::internal::Benchmark* frame) {
    const char* frames = std::getenv("WENDRY_BENCH_FRAMES");
    if (frames && std::atoi(frames) > 0) {
        frame->Iterations(std::atoi(frames));
    } else {
        frame->MinTime(2.0);
    }
}
BENCHMARK(BM_Frame)->Arg(kPlain)->Arg(kPostEffects)->Arg(kShockwave)->ArgNames({"mode"})->Unit(benchmark::kMillisecond)
    ->Apply(FrameCount)->UseManualTime();

// The title screen as a player sees it: presentation paced to the display (vsync, or our own
// sleep where the system gives none), frames driven by the real clock. Counters: the main
// thread's own processor time per frame beside the frame's wall time; a thread that slept while
// it waited for the display uses much less of the first than of the second.
void BM_TitleScreenPaced(benchmark::State& state) {
    Prepare();
    SetWendryDeviceOptions({true, true});
    auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
    AppCreate(window.get());
    KeyReleased[VK_SPACE] = 1;  // past the logo screens
    for (int i = 0; i < 30; ++i) Step();
    KeyDown[VK_SPACE] = 0;
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double cpuStart = threadSeconds();
    const auto start = Clock::now();
    for (auto _ : state) {
        ElapsedMs += 16;
        DeltaTime = 0.016f;
        AppProcess();
    }
    const double frames = double(state.iterations());
    state.counters["cpu_ms/frame"] = (threadSeconds() - cpuStart) * 1000.0 / frames;
    state.counters["wall_ms/frame"] = Milliseconds(start) / frames;
    AppDestroy();
}
BENCHMARK(BM_TitleScreenPaced)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

// --- start-up, measured in child processes ---

constexpr const char* kChildVariable = "WENDRY_BENCH_STARTUP";

// In the child: one start-up of the kind asked, printed as "startup <ms> <peak MiB>".
void RunStartupChild(const std::string& kind) {
    Prepare();
    const auto start = Clock::now();
    if (kind == "game") {
        auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
        AppCreate(window.get());
        AppProcess();
        const double ms = Milliseconds(start);
        std::printf("startup %.3f %.3f\n", ms, bench::PeakMebibytes());
        std::fflush(stdout);
        AppDestroy();
    } else if (kind == "title") {
        auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
        AppCreate(window.get());
        KeyReleased[VK_SPACE] = 1;  // past the logo screens
        for (int i = 0; i < 60; ++i) {
            ElapsedMs += 16;
            DeltaTime = 0.016f;
            AppProcess();
        }
        if (Game->State != gsMenu) std::exit(1);
        std::printf("startup %.3f %.3f\n", Milliseconds(start), bench::PeakMebibytes());
        std::fflush(stdout);
        AppDestroy();
    } else {
        // The floor: a window, a 3.3 core context, one cleared frame presented.
        if (!bench::PresentBareFrame()) std::exit(1);
        std::printf("startup %.3f %.3f\n", Milliseconds(start), bench::PeakMebibytes());
        std::fflush(stdout);
    }
    std::exit(0);
}

// Runs this program again as a start-up child; false when it did not report.
bool StartupInChild(const char* kind, double& ms, double& peak) {
    std::string output;
    if (!bench::RunSelf(kChildVariable, kind, "--benchmark_filter=BM_StartToFirstFrame", output)) return false;
    const size_t at = output.find("startup ");
    return at != std::string::npos && std::sscanf(output.c_str() + at, "startup %lf %lf", &ms, &peak) == 2;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (const char* kind = std::getenv(kChildVariable)) RunStartupChild(kind);
    double gameMs = 0, bareMs = 0, gamePeak = 0, barePeak = 0;
    std::error_code ignored;
    std::filesystem::remove(ProgramCacheFile(), ignored);
    double noCacheMs = 0, noCachePeak = 0, titleMs = 0, titlePeak = 0;
    // The first title run adds the title screen's programs to the file, as a player's first
    // session does; the second is the one measured.
    if (!StartupInChild("game", noCacheMs, noCachePeak) || !StartupInChild("title", titleMs, titlePeak) ||
        !StartupInChild("title", titleMs, titlePeak)) {
        state.SkipWithError("a start-up child failed");
        return;
    }
    for (auto _ : state) {
        double ms = 0, peak = 0, bare = 0, barePeakNow = 0;
        if (!StartupInChild("game", ms, peak) || !StartupInChild("bare", bare, barePeakNow)) {
            state.SkipWithError("a start-up child failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        gameMs += ms;
        bareMs += bare;
        gamePeak = std::max(gamePeak, peak);
        barePeak = std::max(barePeak, barePeakNow);
    }
    const double n = double(state.iterations());
    state.counters["game_ms"] = gameMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = bareMs > 0 ? gameMs / bareMs : 0;
    state.counters["nocache_ms"] = noCacheMs;
    state.counters["nocache_ratio"] = bareMs > 0 ? noCacheMs / (bareMs / n) : 0;
    state.counters["first_frame_peakMB"] = gamePeak;
    state.counters["peakMB"] = titlePeak;
    state.counters["bare_peakMB"] = barePeak;
    state.counters["peak_ratio"] = barePeak > 0 ? titlePeak / barePeak : 0;
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace wendry
