#pragma once
// A digest of the game world: the screen state, score, lives, level, the clock the world runs
// on, every object's position and state, the particles and the random generator. Two runs
// whose digests agree after a frame are, as far as the game can tell, in the same place.
// Recordings carry it every so often, so that a replay notices the moment it no longer
// follows the recorded game.
#include <cstdint>

namespace wendry {

class TGame;

uint64_t WorldDigest(const TGame& game);

}  // namespace wendry
