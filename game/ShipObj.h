#pragma once
// The player's ship: flies in from below after every spawn, moves along the bottom edge under
// the arrow keys, fires upward with the space bar every 500 ms at most, blinks while protected,
// and keeps the spare lives. One ship lives for the whole run; deaths and new games call Reset.
#include <cstdint>

#include "game/GameObj.h"

namespace wendry {

enum TShipPhase : uint8_t { spEntering = 0, spReady = 1 };

class TShipObj : public TGameObj {
public:
    TShipObj(TGame* game, float x, float y);

    void Update() override;
    void Draw() override;

    void Reset();
    void Die();
    bool IsProtected() const;  // hits are ignored for 3500 ms after a spawn
    bool IsActive() const;     // not updated, drawn or charged for 1500 ms after a spawn

    uint32_t LastShotTime = 0;
    uint32_t SpawnTime = 0;
    int8_t Lives = 0;
    float TargetY = 0;
    bool Visible = false;
    TShipPhase Phase = spEntering;
};

}  // namespace wendry
