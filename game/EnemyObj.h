#pragma once
// An alien: flies into its slot of the convoy, sways and bobs with it, and when chosen as a
// charger loops out, dives shooting, and rams the ship or comes back from the top.
#include <cstdint>

#include "game/FxPoint.h"
#include "game/GameObj.h"
#include "game/ObjectPool.h"

namespace wendry {

enum TEnemyState : uint8_t { esConvoy = 0, esLaunch = 1, esDiving = 2, esReturning = 3 };

// Points per kind: a kill scores the charger value; the convoy value is only shown on the title.
extern const uint8_t ConvoyPoints[4];
extern const uint8_t ChargerPoints[4];
// The formation from the top row down: (kind + 1, number of aliens).
extern const uint8_t ConvoyRows[6][2];

class TEnemyObj : public TGameObj, public TObjectPool<TEnemyObj> {
public:
    TEnemyObj(TGame* game, float x, float y);

    void Update() override;
    void Draw() override;

    void SetKind(uint8_t kind);
    void ApplyBob(float offset);
    void ResetShots();
    void SetSelected(bool value);
    void FollowConvoy();
    void Die();  // scores, sparks, leaves debris, and frees the alien

    uint8_t Kind = 0;
    uint8_t AnimFrames = 0;
    float AnimPos = 0;
    float AnimSpeed = 0;
    uint32_t TimerStart = 0;
    uint32_t ChargeDelay = 0;
    uint32_t BobTime = 0;
    uint32_t ShotInterval = 0;
    uint8_t ShotsFired = 0;
    uint8_t ShotsMax = 0;
    bool Selected = false;
    uint8_t DiveSide = 0;
    TEnemyState State = esReturning;
    float HomeY = 0;
    float Heading = 0;
    float BobOffset = 0;
    float Swing = 0;
    float SwingPhase = 0;
    float SwingRate = 0;
    TPoint GridPos{0, 0};

private:
    void UpdateConvoy();
    void UpdateLaunch();
    void UpdateDiving();
    void UpdateReturning();
};

// Slot of a grid position in the ten-wide formation grid (rows are centred).
int ConvoySlot(TPoint gridPos);

}  // namespace wendry
