#pragma once
// A digest of the game world: the screen state, score, lives, level, the clock the world runs
// on, every object's position and state, the particles and the random generator. Two runs
// whose digests agree after a frame are, as far as the game can tell, in the same place.
// Recordings carry it every so often, so that a replay notices the moment it no longer
// follows the recorded game.
#include <cstddef>
#include <cstdint>

namespace wendry {

class TGame;

uint64_t WorldDigest(const TGame& game);

// FNV-1a over the bytes of every value fed to it (plain values only: no padding, no pointers).
class Fnv1a {
public:
    template <class T>
    Fnv1a& operator<<(const T& value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        for (size_t i = 0; i < sizeof value; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
        return *this;
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace wendry
