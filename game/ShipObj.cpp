// The player's ship: fly-in, blinking protection, steering, firing rhythm and death.
#include "game/ShipObj.h"

#include <algorithm>

#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "particles/ParticleEngine.h"
#include "platform/window/FrameState.h"

namespace wendry {

TShipObj::TShipObj(TGame* game, float x, float y) : TGameObj(game, x, y) {
    Texture = TexShip;
    Width = static_cast<uint16_t>(TexShip->TextureWidth);
    Height = static_cast<uint16_t>(TexShip->TextureHeight);
    LastShotTime = ElapsedMs;
    SpawnTime = ElapsedMs;
    TargetY = static_cast<float>(ScreenHeight - Height);
}

void TShipObj::Reset() {
    X = ScreenCenterX;
    Y = static_cast<float>(Height + ScreenHeight);
    LastShotTime = ElapsedMs;
    SpawnTime = ElapsedMs;
    Phase = spEntering;
    Visible = false;
}

bool TShipObj::IsProtected() const { return !TGame::Elapsed(SpawnTime, 3500); }

bool TShipObj::IsActive() const { return TGame::Elapsed(SpawnTime, 1500) && !Game->GameOver; }

void TShipObj::Update() {
    if (!IsActive()) return;

    Visible = IsProtected() ? ((ElapsedMs / 100) & 1) == 1 : true;

    if (Phase == spEntering) {
        // Eases toward the bottom edge; not snapped, the last pixel is left to the easing.
        // A frame longer than 250 ms (a stall while loading, a slow driver) would carry the ship
        // past its resting height and leave it hovering mid-screen, so one frame covers at most
        // the whole remaining distance.
        Y = Y + (TargetY - Y) * std::min(4 * DeltaTime, 1.0f);
        if (!(Y - TargetY >= 1.0f)) Phase = spReady;
    } else if (KeyDown[ActionFire] && TGame::Elapsed(LastShotTime, 500)) {
        LastShotTime = ElapsedMs;
        Game->AddBullet(this);
        TGame::PlaySound(SndShot1);
    }

    // The bound is tested before the move, so the centre may pass it by one frame's movement;
    // the next frame with the key held puts it back on the bound.
    if (KeyDown[ActionLeft]) {
        if (Width >= X)
            X = Width;
        else
            X = X - 300 * DeltaTime;
    }
    if (KeyDown[ActionRight]) {
        if (ScreenWidth - Width > X)
            X = X + 300 * DeltaTime;
        else
            X = static_cast<float>(ScreenWidth - Width);
    }
}

void TShipObj::Draw() {
    if (!IsActive()) return;
    // A new ship blinks five times a second while protected; with flashing reduced it is drawn
    // half transparent instead, steadily. Visible is left to the update: it is part of the world.
    if (ReduceFlashing) {
        Texture->DrawRot(X, Y, Angle * RadToDeg, 1.0, IsProtected() ? ProtectedShipColor : 0xFFFFFFFF);
        return;
    }
    if (Visible) Texture->DrawRot(X, Y, Angle * RadToDeg, 1.0, 0xFFFFFFFF);
}

void TShipObj::Die() {
    Game->ParticleEngine->StartEffect(BlueFx, false, X, Y);
    // Lives is a signed byte; a death at 0 makes it -1 and ends the game.
    --Lives;
    if (Lives < 0) Game->EndGame();
    TGame::PlaySound(SndExplosion);
    Reset();
}

}  // namespace wendry
