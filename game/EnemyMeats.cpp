// Debris of a destroyed alien: five tumbling pieces of the alien's kind.
#include "game/EnemyMeats.h"

#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/EnemyObj.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {

TEnemyMeats::TEnemyMeats(const TEnemyObj* enemy, TGame* game) {
    Game = game;
    Texture = TexMeats;
    Width = 32;
    Height = 32;
    for (TMeatPiece& piece : Pieces) {
        piece.X = enemy->X;
        piece.Y = enemy->Y;
        piece.Angle = static_cast<float>(RandomRange(0, 360));
        piece.VX = static_cast<float>(RandomRange(0, 4) - 2);
        piece.VY = static_cast<float>(-(RandomRange(0, 3) + 1));
        // Each kind has its own run of four frames in TexMeats, as in TEnemyObj::Draw; kind 2
        // starts at frame 8.
        piece.Pattern = static_cast<uint8_t>(RandomRange(0, 4) + 4 * enemy->Kind);
    }
}

void TEnemyMeats::Update() {
    // The velocities are pixels per frame at 60 frames a second.
    const float frames = DeltaTime * DesignFrameRate;
    int gone = 0;
    for (TMeatPiece& piece : Pieces) {
        piece.VX = piece.VX + 0.5f * DeltaTime;
        piece.X = piece.X + piece.VX * frames;
        piece.VY = piece.VY + 6 * DeltaTime;
        piece.Y = piece.Y + piece.VY * frames;
        piece.Angle = piece.Angle + 180 * DeltaTime;
        // Recounted every frame, so the object is freed only when all five pieces are past this
        // line in the same frame.
        if (Height + piece.Y > ScreenHeight) ++gone;
    }
    // Five is the length of Pieces. Nothing touches a member after delete this.
    if (gone == 5) {
        Game->Meats.Remove(this);
        delete this;
    }
}

void TEnemyMeats::Draw() {
    for (const TMeatPiece& piece : Pieces) Texture->DrawFrameRot(piece.X, piece.Y, piece.Angle, 1.0, piece.Pattern, 0xFF696969);
}

}  // namespace wendry
