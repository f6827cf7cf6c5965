#pragma once
// A bullet of either side. The ship's bullets go straight up carrying a flash trail and, when
// one is free, a light for the sprite shader; the aliens' fly along the alien's body direction.
// Both accelerate, and vanish on a hit or off the screen.
#include <cstdint>

#include "game/GameObj.h"
#include "game/ObjectPool.h"

namespace wendry {

class TBulletObj : public TGameObj, public TObjectPool<TBulletObj> {
public:
    TBulletObj(TGameObj* owner, TGame* game);
    ~TBulletObj() override;  // releases the light and stops the trail

    void Update() override;
    void Draw() override;

    bool FromEnemy = false;
    float Speed = 0;
    float DX = 0;
    float DY = 0;
    int32_t EffectHandle = -1;
    int8_t LightSlot = -1;
};

}  // namespace wendry
