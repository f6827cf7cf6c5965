// Bullets of both sides: flight, trail and light of the ship's bullets, hits.
#include "game/BulletObj.h"

#include <cmath>

#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "particles/ParticleEngine.h"
#include "platform/window/FrameState.h"

namespace wendry {

TBulletObj::TBulletObj(TGameObj* owner, TGame* game) {
    X = owner->X;
    Y = owner->Y;
    Game = game;
    Texture = TexBullet;
    Width = static_cast<uint16_t>(TexBullet->TextureWidth);
    Height = static_cast<uint16_t>(TexBullet->TextureHeight);
    Speed = 200;
    if (dynamic_cast<TEnemyObj*>(owner)) {
        // Flies along the alien's body; the direction vector has length 3.
        Angle = owner->Angle;
        DX = static_cast<float>(std::cos(static_cast<double>(owner->Angle)) * 3);
        DY = static_cast<float>(std::sin(static_cast<double>(owner->Angle)) * 3);
        FromEnemy = true;
        LightSlot = -1;
    } else if (dynamic_cast<TShipObj*>(owner)) {
        // Straight up with a direction vector of length pi, from the ship's nose.
        EffectHandle = Game->ParticleEngine->StartEffect(FlashFx, true, X, Y);
        Angle = static_cast<float>(Pi / 2);
        DX = 0;
        DY = -static_cast<float>(Pi);
        FromEnemy = false;
        Y = Y - owner->Height / 2.0f;
        LightSlot = static_cast<int8_t>(Game->AllocLight());
    }
}

TBulletObj::~TBulletObj() {
    if (!FromEnemy) {
        if (LightSlot >= 0) TGame::ClearFxPoint(Game->Lights[LightSlot]);
        Game->ParticleEngine->StopEffect(EffectHandle);
    }
}

void TBulletObj::Update() {
    Speed = Speed + 80 * DeltaTime;
    X = X + Speed * DeltaTime * DX;
    Y = Y + Speed * DeltaTime * DY;
    if (!FromEnemy) Game->ParticleEngine->MoveEffect(EffectHandle, X, Y);

    if (-Width > X || -Height > Y || X > Width + ScreenWidth || Y > Height + ScreenHeight) {
        Game->Bullets.Remove(this);
        delete this;
        return;
    }

    if (LightSlot >= 0) {
        Game->Lights[LightSlot].X = X - ScreenCenterX;
        Game->Lights[LightSlot].Y = Y - ScreenCenterY;
    }

    if (FromEnemy) {
        if (Game->Ship->IsActive() && Collides(Game->Ship) && !Game->Ship->IsProtected()) {
            Game->Ship->Die();
            Game->Bullets.Remove(this);
            delete this;
        }
        return;
    }
    // A ship bullet kills the first alien it touches in list order, in any state.
    for (int i = 0; i < Game->Enemies.Count(); ++i) {
        TEnemyObj* enemy = Game->Enemies[i];
        if (Collides(enemy)) {
            enemy->Die();
            Game->Bullets.Remove(this);
            delete this;
            return;
        }
    }
}

void TBulletObj::Draw() { Texture->DrawRot(X, Y, Angle * RadToDeg + 90, 1.0, 0xFFFFFFFF); }

}  // namespace wendry
