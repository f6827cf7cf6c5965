// The shared generator: state' = state * 134775813 + 1 (mod 2^32). The high bits of the state
// scale into a range, so Random(n) uses the better-distributed upper half of the word.
#include "platform/base/Random.h"

#include <chrono>

#include "platform/base/RunState.h"

namespace wendry {
namespace {
// The state belongs to the current run: a demo draws from its own.
uint32_t Next() {
    CurrentRun.random = CurrentRun.random * 134775813u + 1u;
    return CurrentRun.random;
}
}  // namespace

void Randomize() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    SetRandSeed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

void SetRandSeed(uint32_t seed) { CurrentRun.random = seed; }
uint32_t RandSeed() { return CurrentRun.random; }

int Random(int limit) {
    if (limit <= 0) return 0;
    return static_cast<int>((static_cast<uint64_t>(Next()) * static_cast<uint32_t>(limit)) >> 32);
}

int RandomRange(int from, int to) {
    if (to <= from) return from;
    const int64_t span = static_cast<int64_t>(to) - from;
    return static_cast<int>(from + static_cast<int64_t>((static_cast<uint64_t>(Next()) * static_cast<uint64_t>(span)) >> 32));
}

double RandomFloat() { return Next() * (1.0 / 4294967296.0); }

}  // namespace wendry
