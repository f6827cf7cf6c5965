#pragma once
// The debris of a destroyed alien: five pieces thrown up that tumble and fall off the bottom.
// Positions advance by their velocity once per frame; the velocities change per second.
#include <cstdint>

#include "game/GameObj.h"
#include "game/ObjectPool.h"

namespace wendry {

class TEnemyObj;

struct TMeatPiece {
    float X;
    float Y;
    float VX;     // pixels per frame
    float VY;     // pixels per frame
    float Angle;  // degrees
    uint8_t Pattern;
};

class TEnemyMeats : public TGameObj, public TObjectPool<TEnemyMeats> {
public:
    TEnemyMeats(const TEnemyObj* enemy, TGame* game);

    void Update() override;
    void Draw() override;

    TMeatPiece Pieces[5] = {};
};

}  // namespace wendry
