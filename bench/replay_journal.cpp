// Replays: what recording costs a frame and how large a minute of play is on disk.
//   BM_RecordFrame/blocks_only  one 60 Hz frame's recording into the journal file with blocks
//                      written only when they fill, as recordings were written before they were
//                      written every second (a clock that never reaches a second does that)
//   BM_RecordFrame/every_second the same with a block written at least once a second, as the
//                      game records now. Both beside the same frame appended to the in-memory
//                      journal (the reference) timed in the same run; "ratio" is file / memory.
//   BM_WorldDigest     the checkpoint digest of a busy world (a full convoy, chargers, bullets,
//                      debris, particles), beside one world step (the reference); the game takes
//                      one every 60 frames, so "per_frame_ns" is its cost spread over a frame.
//   BM_MinuteOfPlay    a minute of play on disk: at 60 Hz with about five key messages a second,
//                      at 144 Hz, and with held keys auto-repeating at 30 a second; bytes beside
//                      the bare records of the same minute as the in-memory journal encodes them
//                      (the reference: "ratio" is what the file's header, block framing, values
//                      and checkpoints add) and the 100 KB a minute the game allows. Mouse motion
//                      is not recorded at all.
// The timed parts count heap allocations ("allocs/frame").
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "game/WorldDigest.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "platform/window/InputJournal.h"
#include "platform/window/JournalWriter.h"
#include "tests/support/CountingNew.h"

namespace wendry {
namespace {

const std::string Path = "/tmp/wendry-bench-" + std::to_string(getpid()) + ".wdj";
constexpr int64_t Nanoseconds = 1000000000;

// Frame n of play at the given rate: the reading of a 1 GHz counter with the jitter of a real
// loop; every 12th frame at 60 Hz a key going down or up; with repeat, a held key's auto-repeat
// at 30 a second.
struct PlayedFrame {
    int rate = 60;
    bool repeat = false;
    int64_t counter = 0;
    void Next(int n, InputRecorder& to) {
        const int64_t period = Nanoseconds / rate;
        counter += period + (int64_t(n) * 7919 % (period / 80)) - period / 160;
        const int keyEvery = rate / 5;
        if (n % keyEvery == 0)
            to.AddMessage({n % (2 * keyEvery) ? 0x0100u : 0x0101u, static_cast<uint64_t>(n % 48 < 24 ? 0x25 : 0x27), 0});
        if (repeat && n % (rate / 30) == 0) to.AddMessage({0x0100u, 0x20, int64_t(1) << 30});
        to.AddCounter(counter);
    }
};

void BM_RecordFrame(benchmark::State& state) {
    const bool everySecond = state.range(0) != 0;
    // The reference first: the same frames into memory, started afresh now and then so it stays small.
    constexpr int ReferenceFrames = 2000000;
    auto memory = std::make_unique<InputJournal>();
    PlayedFrame reference;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < ReferenceFrames; ++n) {
        reference.Next(n, *memory);
        if (memory->EntryCount() > 100000) memory = std::make_unique<InputJournal>();
    }
    const double referenceNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / ReferenceFrames;
    benchmark::DoNotOptimize(memory.get());

    JournalWriter writer;
    if (!writer.Open(Path, 1, "bench")) {
        state.SkipWithError("cannot create the journal file");
        return;
    }
    writer.AddFrequency(everySecond ? Nanoseconds : INT64_MAX);
    PlayedFrame frame;
    int n = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    const auto timed = std::chrono::steady_clock::now();
    for (auto _ : state) frame.Next(n++, writer);
    const double fileNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - timed).count() / n;
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    writer.Finish();
    state.SetLabel(everySecond ? "every_second" : "blocks_only");
    state.counters["allocs/frame"] = double(allocations) / double(n);
    state.counters["bytes/frame"] = double(writer.BytesWritten()) / double(n);
    state.counters["frames/write"] = double(n) / double(writer.BlocksWritten());
    state.counters["memory_ref_ns"] = referenceNs;
    state.counters["ratio"] = fileNs / referenceNs;
    std::remove(Path.c_str());
}
// A million frames: nearly five hours of play at 60 Hz.
BENCHMARK(BM_RecordFrame)->Arg(0)->Arg(1)->Iterations(1000000);

// A game in full swing, from the repository root (it loads data/particle/*.pee).
struct BusyWorld {
    std::unique_ptr<TGame> game;
    BusyWorld() {
        CreateSizedTextures();
        SoundsEnabled = false;
        HighScoreFileName = "/tmp/wendry-bench-digest.wdr";
        SetRandSeed(42);
        ElapsedMs = 0;
        game = std::make_unique<TGame>();
        game->NewGame();
        KeyDown[VK_SPACE] = 1;
        for (int i = 0; i < 600; ++i) Step();
    }
    ~BusyWorld() {
        KeyDown[VK_SPACE] = 0;
        game.reset();
        FreeAssets();
        std::remove("/tmp/wendry-bench-digest.wdr");
    }
    void Step() {
        ElapsedMs += 16;
        DeltaTime = 0.016f;
        game->Update();
    }
};

void BM_WorldDigest(benchmark::State& state) {
    BusyWorld world;
    constexpr int ReferenceSteps = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ReferenceSteps; ++i) world.Step();
    const double stepNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / ReferenceSteps;
    uint64_t digests = 0, sink = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    const auto timed = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sink ^= WorldDigest(*world.game);
        ++digests;
    }
    const double digestNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - timed).count() / double(digests);
    benchmark::DoNotOptimize(sink);
    state.counters["allocs/digest"] = double(g_allocations.load() - allocationsBefore) / double(digests);
    state.counters["objects"] = double(world.game->Enemies.Count() + world.game->Bullets.Count() + world.game->Meats.Count());
    state.counters["step_ref_ns"] = stepNs;
    state.counters["ratio"] = digestNs / stepNs;
    state.counters["per_frame_ns"] = digestNs / 60.0;
}
BENCHMARK(BM_WorldDigest);

void BM_MinuteOfPlay(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const bool repeat = state.range(1) != 0;
    const int frames = 60 * rate;
    uint64_t bytes = 0;
    for (auto _ : state) {
        JournalWriter writer;
        writer.Open(Path, 1, "Tirra Wendry 1.0.0 (0123456789, RelWithDebInfo), gcc 12.2.0");
        writer.AddFrequency(Nanoseconds);
        writer.AddValue(1, 0x9E3779B9);
        writer.AddValue(2, 15230);
        writer.AddValue(3, 1);
        PlayedFrame frame{rate, repeat, 81234567890123};
        for (int n = 0; n < frames; ++n) {
            frame.Next(n, writer);
            if ((n + 1) % 60 == 0) writer.AddCheckpoint(uint64_t(n + 1), 0x0123456789ABCDEFull * uint64_t(n));
        }
        writer.Finish();
        bytes = writer.BytesWritten();
    }
    std::remove(Path.c_str());
    // The reference: the same minute's clock readings and messages, encoded as the file encodes
    // them but without anything around them.
    InputJournal records;
    PlayedFrame frame{rate, repeat, 81234567890123};
    for (int n = 0; n < frames; ++n) frame.Next(n, records);
    const double recordBytes = double(records.EncodedSize());
    state.SetLabel(std::to_string(rate) + " Hz" + (repeat ? ", key repeat" : ""));
    state.counters["bytes/minute"] = double(bytes);
    state.counters["records_ref_bytes"] = recordBytes;
    state.counters["ratio"] = double(bytes) / recordBytes;
    state.counters["of_100KB"] = double(bytes) / (100.0 * 1024);
}
BENCHMARK(BM_MinuteOfPlay)->Args({60, 0})->Args({144, 0})->Args({144, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wendry
