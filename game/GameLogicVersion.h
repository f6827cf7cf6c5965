#pragma once
// The version of the game's behaviour. A recording plays back on any build of the same logic
// version and is refused by every other one, so raise this by one, by hand, with every change
// that makes the same input give a different game: anything in TGame::Update's results, the
// order or number of random draws, timings, scores, levels, the effect files' particles. Then
// record the shipped demos again (see the README, "Replays"); the test that verifies them fails
// until both are done.
#include <cstdint>

namespace wendry {

inline constexpr uint16_t GameLogicVersion = 1;

}  // namespace wendry
