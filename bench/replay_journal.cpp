// Replays: what recording costs a frame and how large a minute of play is on disk.
//   BM_RecordFrame     one frame's recording into the journal file (a clock reading, a key
//                      message every 12th frame, a block written out every few thousand frames),
//                      beside the same frame appended to the in-memory journal (a std::vector,
//                      the reference) timed in the same run; "ratio" is file / memory.
//   BM_MinuteOfPlay    a minute at 60 frames a second with about five key messages a second and a
//                      nanosecond counter with jitter: bytes on disk beside the text journal of
//                      the same minute (the reference) and the 100 KB a minute the game allows.
// Both count heap allocations inside the timed part ("allocs/frame").
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/window/InputJournal.h"
#include "platform/window/JournalWriter.h"
#include "tests/support/CountingNew.h"


namespace wendry {
namespace {

const std::string Path = "/tmp/wendry-bench-" + std::to_string(getpid()) + ".wdj";

// Frame n of a minute of play: the reading of a 1 GHz counter with the jitter of a real loop,
// and, every 12th frame, a key going down or up.
struct PlayedFrame {
    int64_t counter = 0;
    void Next(int n, InputRecorder& to) {
        counter += 16666667 + (int64_t(n) * 7919 % 200000) - 100000;
        if (n % 12 == 0) to.AddMessage({n % 24 ? 0x0100u : 0x0101u, static_cast<uint64_t>(n % 48 < 24 ? 0x25 : 0x27), 0});
        to.AddCounter(counter);
    }
};

void BM_RecordFrame(benchmark::State& state) {
    // The reference first: the same frames into memory, cleared now and then so it stays small.
    constexpr int ReferenceFrames = 2000000;
    InputJournal memory;
    PlayedFrame reference;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < ReferenceFrames; ++n) {
        reference.Next(n, memory);
        if (memory.entries.size() > 100000) memory.entries.clear();
    }
    const double referenceNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / ReferenceFrames;
    benchmark::DoNotOptimize(memory.entries.data());

    JournalWriter writer;
    if (!writer.Open(Path, "bench")) {
        state.SkipWithError("cannot create the journal file");
        return;
    }
    PlayedFrame frame;
    int n = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    const auto timed = std::chrono::steady_clock::now();
    for (auto _ : state) frame.Next(n++, writer);
    const double fileNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - timed).count() / n;
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    writer.Finish();
    state.counters["allocs/frame"] = double(allocations) / double(n);
    state.counters["bytes/frame"] = double(writer.BytesWritten()) / double(n);
    state.counters["memory_ref_ns"] = referenceNs;
    state.counters["ratio"] = fileNs / referenceNs;
    std::remove(Path.c_str());
}
// Three million frames: 14 hours of play at 60 Hz, some 15 MB written.
BENCHMARK(BM_RecordFrame)->Iterations(3000000);

void BM_MinuteOfPlay(benchmark::State& state) {
    constexpr int Frames = 60 * 60;
    uint64_t bytes = 0;
    for (auto _ : state) {
        JournalWriter writer;
        writer.Open(Path, "Tirra Wendry 1.0.0, gcc 12.2.0");
        writer.AddFrequency(1000000000);
        writer.AddValue(1, 0x9E3779B9);
        writer.AddValue(2, 15230);
        writer.AddValue(3, 1);
        PlayedFrame frame;
        frame.counter = 81234567890123;
        for (int n = 0; n < Frames; ++n) frame.Next(n, writer);
        writer.Finish();
        bytes = writer.BytesWritten();
    }
    std::remove(Path.c_str());
    // The reference: the text journal of the same minute.
    InputJournal text;
    text.frequency = 1000000000;
    PlayedFrame frame;
    frame.counter = 81234567890123;
    for (int n = 0; n < Frames; ++n) frame.Next(n, text);
    text.Save(Path);
    struct stat st {};
    ::stat(Path.c_str(), &st);
    std::remove(Path.c_str());
    state.counters["bytes/minute"] = double(bytes);
    state.counters["text_ref_bytes"] = double(st.st_size);
    state.counters["ratio"] = double(bytes) / double(st.st_size);
    state.counters["of_100KB"] = double(bytes) / (100.0 * 1024);
}
BENCHMARK(BM_MinuteOfPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wendry
