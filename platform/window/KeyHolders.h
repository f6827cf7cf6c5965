#pragma once
// Which inputs hold each virtual key down. The keyboard and every pad button or stick direction
// feed the same key tables; a key goes up only when the last input holding it lets go, so the pad
// letting go of fire does not release the space bar still held on the keyboard, and the d-pad
// letting go of left does not stop a stick still pushed to the left.
#include <cstdint>

namespace wendry {

class KeyHolders {
public:
    static constexpr uint64_t Keyboard = 1;  // pads use the bits above it

    void Press(uint8_t key, uint64_t holder) { held_[key] |= holder; }
    // True when nothing holds the key any more: the key goes up.
    bool Release(uint8_t key, uint64_t holder) {
        held_[key] &= ~holder;
        return held_[key] == 0;
    }
    bool Held(uint8_t key) const { return held_[key] != 0; }
    void Clear() {
        for (uint64_t& h : held_) h = 0;
    }

private:
    uint64_t held_[256] = {};
};

}  // namespace wendry
