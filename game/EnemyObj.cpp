// An alien and its state machine: in formation, launching, diving, returning to its slot.
#include "game/EnemyObj.h"

#include <cmath>

#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {

const uint8_t ConvoyPoints[4] = {50, 40, 30, 60};
const uint8_t ChargerPoints[4] = {100, 80, 60, 150};
const uint8_t ConvoyRows[6][2] = {{4, 4}, {1, 6}, {2, 8}, {3, 10}, {3, 10}, {3, 10}};

int ConvoySlot(TPoint gridPos) {
    const int row = gridPos.Y >= 0 && gridPos.Y < 6 ? gridPos.Y : 0;
    return (10 - ConvoyRows[row][1]) / 2 + gridPos.X;
}

TEnemyObj::TEnemyObj(TGame* game, float x, float y) : TGameObj(game, x, y) {
    Texture = TexEnemy;
    Width = static_cast<uint16_t>(TexEnemy->PatternWidth);
    Height = static_cast<uint16_t>(TexEnemy->PatternHeight);
    BobTime = ElapsedMs;
    Selected = false;
    DiveSide = 0;
    State = esReturning;
    // Starts upside down and turns upright while flying in.
    Angle = static_cast<float>(Pi / 2);
}

void TEnemyObj::SetKind(uint8_t kind) {
    static const struct {
        uint8_t Frames;
        float Speed;
    } kinds[4] = {{3, 5.0f}, {3, 3.0f}, {3, 4.0f}, {0, 0.0f}};
    Kind = kind;
    if (kind < 4) {
        AnimFrames = kinds[kind].Frames;
        AnimSpeed = kinds[kind].Speed;
    }
    AnimPos = static_cast<float>(RandomFloat() * AnimFrames);
}

void TEnemyObj::ApplyBob(float offset) {
    BobOffset = offset;
    Y = Y + offset;
}

void TEnemyObj::ResetShots() {
    ShotsFired = 0;
    ShotsMax = static_cast<uint8_t>(RandomRange(1, 5));
    ShotInterval = static_cast<uint32_t>(RandomRange(12, 18) * 100);
}

void TEnemyObj::SetSelected(bool value) {
    if (value && !Selected) {
        Selected = true;
        TimerStart = ElapsedMs;
        ResetShots();
        ChargeDelay = static_cast<uint32_t>(RandomRange(1, 5) * 1000);
    } else {
        // Choosing an alien that is already waiting to launch calls its charge off.
        Selected = false;
    }
}

void TEnemyObj::FollowConvoy() {
    if (Game->ConvoyDir == 0)
        X = X - 50 * DeltaTime;
    else if (Game->ConvoyDir == 1)
        X = X + 50 * DeltaTime;
}

void TEnemyObj::Update() {
    switch (State) {
    case esConvoy: UpdateConvoy(); break;
    case esLaunch: UpdateLaunch(); break;
    case esDiving: UpdateDiving(); break;
    case esReturning: UpdateReturning(); break;
    }
}

void TEnemyObj::UpdateConvoy() {
    AnimPos = AnimPos + AnimSpeed * DeltaTime;
    if (!(AnimFrames > AnimPos)) AnimPos = 0;
    if (TGame::Elapsed(BobTime, 100)) {
        BobTime = ElapsedMs;
        ApplyBob(-BobOffset);
    }
    if (Selected && TGame::Elapsed(TimerStart, ChargeDelay)) {
        State = esLaunch;
        // The last frame is shown for the whole dive.
        AnimPos = AnimFrames > 0 ? static_cast<float>(AnimFrames - 1) : 0.0f;
    }
    FollowConvoy();
}

void TEnemyObj::UpdateLaunch() {
    // The height it leaves from, bob included, is where it comes back to.
    HomeY = Y;
    TimerStart = ElapsedMs;
    SwingPhase = 0;
    SwingRate = static_cast<float>(RandomFloat() * 0.5 + 0.5);
    Swing = static_cast<float>(RandomFloat() * 6 + 12);
    // Aliens in formation first, so that the divers are drawn over them.
    Game->Enemies.Sort(*Game->EnemyComparer);
    State = esDiving;
    Heading = Angle;
}

void TEnemyObj::UpdateDiving() {
    Swing = Swing - 2 * DeltaTime;

    // A half loop up and out to the chosen side, then the heading stays and the swing runs.
    if (DiveSide == 0) {
        if (std::fabs(static_cast<double>(Heading)) < 3 * Pi / 2)
            Heading = static_cast<float>(Heading - Pi * DeltaTime);
        else
            SwingPhase = SwingPhase + SwingRate * DeltaTime;
    } else if (DiveSide == 1) {
        if (Heading < Pi / 2)
            Heading = static_cast<float>(Heading + Pi * DeltaTime);
        else
            SwingPhase = SwingPhase - SwingRate * DeltaTime;
    }

    const double ox = X;
    const double oy = Y;
    const double s = std::sin(static_cast<double>(Heading));
    const double c = std::cos(static_cast<double>(Heading));
    // The swing was tuned as pixels per frame at 60 frames a second.
    const double frames = DeltaTime * DesignFrameRate;
    X = static_cast<float>(X + c * 200 * DeltaTime + std::sin(2.0 * SwingPhase) * Swing * frames);
    Y = static_cast<float>(Y + s * (200.0 + Swing) * DeltaTime);
    Angle = static_cast<float>(std::atan2(Y - oy, X - ox) + std::sin(static_cast<double>(SwingPhase)) * SwingRate);

    if (ShotsFired < ShotsMax && TGame::Elapsed(TimerStart, ShotInterval)) {
        ++ShotsFired;
        ShotInterval = static_cast<uint32_t>(RandomRange(35, 70) * 10);
        Game->AddBullet(this);
        TGame::PlaySound(SndShot2);
        TimerStart = ElapsedMs;
    }

    // A ship that is not active (flying in, or gone for good after the last life) cannot be hit.
    if (Game->Ship->IsActive() && Collides(Game->Ship) && !Game->Ship->IsProtected()) {
        TGame* game = Game;
        Die();  // frees this alien
        game->Ship->Die();
        return;
    }

    if (Y - (Height / 2) > ScreenHeight) {
        TimerStart = ElapsedMs;
        if (Game->Enemies.Count() <= 3) {
            // The last few keep diving from the top.
            X = static_cast<float>(412 + RandomRange(0, 100));
            SwingPhase = 0;
            SwingRate = 0.1f;
            Swing = static_cast<float>(RandomFloat() * 4);
            ResetShots();
        } else {
            // Re-enter above its own slot, measured from the leftmost alien in formation.
            X = Game->ConvoyMinX - static_cast<float>((ConvoySlot(Game->ConvoyRef) - ConvoySlot(GridPos)) * Width);
            State = esReturning;
        }
        Y = -static_cast<float>(Height);
    }
}

void TEnemyObj::UpdateReturning() {
    FollowConvoy();
    Y = Y + (HomeY - Y) * 2 * DeltaTime;
    Angle = static_cast<float>(Angle + (-Pi / 2 - Angle) * 2 * DeltaTime);
    if (!(HomeY - 1.0f > Y)) {
        Selected = false;
        State = esConvoy;
    }
}

void TEnemyObj::Draw() {
    Texture->DrawFrameRot(X, Y, Angle * RadToDeg + 90, 1.0, static_cast<uint16_t>(static_cast<int>(AnimPos) + 4 * Kind),
                          0xFFFFFFFF);
}

void TEnemyObj::Die() {
    TGame* game = Game;
    game->AddScore(Kind);
    game->ParticleEngine->StartEffect(SparkFx, false, X, Y);
    game->AddMeats(this);
    game->Enemies.Remove(this);
    // The next convoy starts flying in while this one's debris still falls.
    if (game->Enemies.Count() == 0) game->NextLevel();
    TGame::PlaySound(SndBoom);
    game->StartShockwave(X, Y);
    delete this;
}

}  // namespace wendry
