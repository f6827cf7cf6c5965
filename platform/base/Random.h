#pragma once
// The pseudo-random generator shared by the game and the particle engine; its state is the
// current run's (platform/base/RunState.h).
// A 32-bit linear congruential generator: cheap, and exactly repeatable from a seed, which the
// game-flow tests rely on. Seeded from the clock at program start.
#include <cstdint>

namespace wendry {

void Randomize();                   // seed from the clock
void SetRandSeed(uint32_t seed);    // tests: make a run repeatable
uint32_t RandSeed();

int Random(int limit);              // 0 <= n < limit; 0 when limit <= 0
int RandomRange(int from, int to);  // from <= n < to; from when the range is empty
double RandomFloat();               // 0 <= x < 1

}  // namespace wendry
