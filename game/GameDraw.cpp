// Drawing of every screen: the scrolling background, the logos, the title with its score
// advance table, the play field with the HUD, the help screen and the score bar. Draw changes
// no game state; it leaves sampler 0 clamped and the sprite shader off. ReduceFlashing changes
// only what is drawn, so a recording replays the same either way.
#include <string>

#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "particles/ParticleEngine.h"
#include "platform/gpu/D3D9.h"
#include "platform/window/FrameState.h"

namespace wendry {

namespace {
constexpr uint32_t TitleColor = 0xFFFF0000;
constexpr uint32_t TableHeadColor = 0xFFEBEBEB;
constexpr uint32_t TableColor = 0xFF00D8F8;
constexpr uint32_t HintColor = 0x80FFFFFF;
constexpr uint32_t PadHintColor = 0x60FFFFFF;
constexpr uint32_t HeadingColor = 0xC8EF2700;
constexpr uint32_t CreditsHeadColor = 0xC800D8F8;
constexpr uint32_t BodyColor = 0xFFFFFFFF;
constexpr uint32_t PauseHintColor = 0xFF808080;
constexpr uint32_t HudColor = 0xC8FFFFFF;
constexpr uint32_t HighScoreColor = 0xC8FF0000;

// Multi-line texts: code 13 separates the lines.
const char* const KeyList =
    "F2: Post Effects (On/Off)\rF3: Sounds (On/Off)\rF4: Music (On/Off)\rF5: Sounds Volume Down\r"
    "F6: Sounds Volume Up\rF7: Music Volume Down\rF8: Music Volume Up\rMove: Arrows, Shot: Space\r"
    "O (pad Y): Options, Controls";
const char* const CreditsLines =
    "Author: Tirra Wendry team\rEmail: team@tirrawendry.example\rwww.tirrawendry.example";
const char* const TechnologyLines =
    "Tirra Engine (tirrawendry.example)\rBass (tirrawendry.example/audio)";

void SetSprites(bool on) {
    if (ShaderNormalSpecular) ShaderNormalSpecular->SetShaderState(on);
}
}  // namespace

void TGame::DrawBackground() {
    // The background repeats vertically: it alone is drawn with wrap addressing (a change of
    // addressing flushes the batch). A refused mode is said once on stderr; the frame goes on.
    Render->SetTextureAddress(0, D3DTADDRESS_WRAP);
    TexBackground->DrawRect(0, 0, ScreenWidth, ScreenHeight, 0, BgScroll + 1.0, 1, BgScroll, 0xFFFFFFFF);
    Render->SetTextureAddress(0, D3DTADDRESS_CLAMP);
}

void TGame::Draw() {
    DrawBackground();
    if (ShadersAvailable) {
        // c4: the ship's own light; c5, c6: the bullet lights, relative to the screen centre.
        const float lights[3][4] = {{Ship->X - ScreenCenterX, 0, 1, 0},
                                    {Lights[0].X, Lights[0].Y, Lights[0].Param, 0},
                                    {Lights[1].X, Lights[1].Y, Lights[1].Param, 0}};
        Render->SetVertexShaderConstants(4, &lights[0][0], 3);
    }

    switch (State) {
    case gsLogo1:
        TexLogo->Draw(ScreenCenterX - (TexLogo->SpriteWidth / 2), ScreenCenterY - (TexLogo->SpriteHeight / 2), 0xFFFFFFFF);
        break;
    case gsLogo2:
        TexDelvo->Draw(ScreenCenterX - (TexDelvo->SpriteWidth / 2), ScreenCenterY - (TexDelvo->SpriteHeight / 2), 0xFFFFFFFF);
        break;
    case gsMenu:
        DrawTitle();
        DrawScoreBar();
        break;
    case gsPlaying:
        DrawPlayField();
        DrawHud();
        DrawScoreBar();
        break;
    case gsHelp:
        DrawHelp();
        DrawScoreBar();
        break;
    }
}

void TGame::DrawTitle() {
    Font->TextOutCentered("We are the wendrians", TitleColor, ScreenCenterX, 84, 2.0f);
    Font->TextOutCentered("Mission: destroy aliens", TitleColor, ScreenCenterX, 154, 2.0f);
    Font->TextOutCentered("- Score advance table -", TableHeadColor, ScreenCenterX, 284, 1.8f);
    Font->TextOutCentered("Convoy charger", TableColor, ScreenCenterX, 334, 1.8f);
    Font->TextOut("F1 - Help", HintColor, 30, 658, 0.8f);
    Font->TextOut("O - Options", HintColor, 30, 688, 0.8f);
    Font->TextOut("(pad: Y)", PadHintColor, 30 + Font->TextWidth("O - Options ", 0.8f), 692, 0.6f);
    Font->TextOut("ESC - Quit", HintColor, 30, 718, 0.8f);
    // Blinks with a 400 ms period; stays with flashing reduced.
    if (ReduceFlashing || (ElapsedMs / 200) % 2 == 1) Font->TextOutCentered("push space button", TableColor, ScreenCenterX, 708, 1.0f);

    for (int i = 0; i < 4; ++i) {
        const float y = static_cast<float>(424 + 64 * i);
        SetSprites(true);
        TexEnemy->DrawFrame(ScreenCenterX - Font->TextWidth("Convoy", 1.0f) - 128, y, static_cast<uint16_t>(4 * i), 0xFFFFFFFF);
        SetSprites(false);
        Font->TextOutCentered(std::to_string(ConvoyPoints[i]), TableColor, ScreenCenterX - Font->TextWidth("Convoy ", 1.0f), y + 16,
                              1.0f);
        Font->TextOutCentered(std::to_string(ChargerPoints[i]), TableColor, ScreenCenterX + Font->TextWidth("charger", 1.0f), y + 16,
                              1.0f);
        Font->TextOut("pts", TableColor, ScreenCenterX + Font->TextWidth("charger", 1.0f) + 32, y + 16, 0.7f);
    }
}

void TGame::DrawPlayField() {
    SetSprites(true);
    Ship->Draw();
    // Aliens in formation come first after a sort, so the divers are drawn over them.
    for (TEnemyObj* enemy : Enemies) enemy->Draw();
    for (TEnemyMeats* meats : Meats) meats->Draw();
    for (TBulletObj* bullet : Bullets) bullet->Draw();
    SetSprites(false);
    // Particles glow over every sprite and are drawn without the sprite shader; with flashing
    // reduced, the muzzle flashes, sparks and bursts glow at half strength.
    ParticleEngine->Draw(ReduceFlashing ? SoftenedParticleAlpha : 1.0f);
}

void TGame::DrawHud() {
    const int w = TexHud->PatternWidth;
    const int h = TexHud->PatternHeight;
    const float y = static_cast<float>(ScreenHeight - h);
    for (int b = 0; b < Ship->Lives; ++b) TexHud->DrawFrame(20 + b * w, y, 0, HudColor);

    // One large flag per ten levels from the right edge, then one small flag per level.
    const int tens = Level / 10;
    const int ones = Level % 10;
    for (int b = 0; b < tens + ones; ++b)
        TexHud->DrawFrame(ScreenWidth - (w + 20) - b * w, y, b < tens ? 2 : 1, HudColor);

    if (GameOver) {
        Font->TextOutCentered("Game Over", HeadingColor, ScreenCenterX, ScreenCenterY, 1.5f);
        return;
    }
    if (!Ship->IsActive()) Font->TextOutCentered("Get Ready", HeadingColor, ScreenCenterX, ScreenCenterY, 1.5f);
    if (Paused) {
        Font->TextOutCentered("Pause", HeadingColor, ScreenCenterX, 484, 1.5f);
        Font->TextOutCentered("ESC - Menu", PauseHintColor, ScreenCenterX, 534, 1.0f);
        Font->TextOutCentered("Space - Continue", PauseHintColor, ScreenCenterX, 559, 1.0f);
        Font->TextOutCentered("O - Options", PauseHintColor, ScreenCenterX, 584, 1.0f);
    }
}

void TGame::DrawScoreBar() {
    Font->TextOutCentered(std::to_string(Score), HeadingColor, 70, 0, 1.0f);
    Font->TextOutCentered("HIGH SCORE: ", HudColor, ScreenCenterX, 0, 1.0f);
    Font->TextOut(std::to_string(HighScore), HighScoreColor, ScreenCenterX + Font->TextWidth("HIGH SCORE: ", 1.0f) / 2, 0, 1.0f);
}

void TGame::DrawHelp() {
    Font->TextOutAligned("Keys:", HeadingColor, ScreenCenterX, 80, 1.2f, taCenter);
    Font->TextOutAligned(KeyList, BodyColor, ScreenCenterX, 120, 1.0f, taCenter);
    Font->TextOutAligned("Credits:", CreditsHeadColor, ScreenCenterX, 450, 1.2f, taCenter);
    Font->TextOutAligned(CreditsLines, BodyColor, ScreenCenterX, 490, 1.0f, taCenter);
    Font->TextOutAligned("Technology:", HeadingColor, ScreenCenterX, 615, 1.2f, taCenter);
    Font->TextOutAligned(TechnologyLines, BodyColor, ScreenCenterX, 655, 1.0f, taCenter);
    Font->TextOut("ESC - Back to menu", HintColor, 30, 718, 0.8f);
}

}  // namespace wendry
