#pragma once
// The debris of a destroyed alien: five pieces thrown up that tumble and fall off the bottom.
// The velocities are pixels per frame at 60 frames a second (scaled by the frame time at other
// rates); they change per second.
#include <cstdint>

#include "game/GameObj.h"
#include "game/ObjectPool.h"

namespace wendry {

class TEnemyObj;

struct TMeatPiece {
    float X;
    float Y;
    float VX;     // pixels per 60th of a second
    float VY;     // pixels per 60th of a second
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
