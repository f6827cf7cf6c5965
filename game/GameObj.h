#pragma once
// The base of everything that moves on the play field: a centre, a size for collision and
// bounds, a drawing angle in radians, a shared texture and the world that holds it.
#include <cstdint>

namespace wendry {

class TGame;
class TTirraTexture;

constexpr double Pi = 3.14159265358979323846;
// Degrees per radian, for handing object angles to the sprite drawing.
constexpr double RadToDeg = 180 / Pi;

// A few motions were tuned as steps per frame at this rate. They are scaled by
// DeltaTime * DesignFrameRate, which is exactly 1 at 60 frames a second, so that they keep their
// speed on a display of any refresh rate.
constexpr float DesignFrameRate = 60.0f;

class TGameObj {
public:
    TGameObj(TGame* game, float x, float y) : X(x), Y(y), Game(game) {}
    virtual ~TGameObj() = default;
    TGameObj(const TGameObj&) = delete;
    TGameObj& operator=(const TGameObj&) = delete;

    virtual void Update() = 0;
    virtual void Draw() = 0;

    // Circle test: each object's radius is a sixth of its width plus height (21.33 px for a
    // 64 x 64 sprite, 2 px for a 4 x 8 bullet); touching exactly is not a collision.
    bool Collides(const TGameObj* other) const;

    float X = 0;
    float Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    float Angle = 0;
    TTirraTexture* Texture = nullptr;  // shared, not owned
    TGame* Game = nullptr;             // the world holding the object, not owned

protected:
    // Bullets and debris set the base fields they need themselves.
    TGameObj() = default;
};

}  // namespace wendry
