#pragma once
// The asset table: every resource the shell creates at start-up and frees at shutdown, shared by
// reference with the game, the font and the frame composition. All empty (null, false, 0) until
// start-up fills them. The game adds the three particle-effect handles it loads itself.
#include <cstdint>

namespace wendry {

class TTirraRender;
class TTirraTexture;
class TTirraShader;
class TTirraFont;
class TGame;

extern TTirraRender* Render;
extern TGame* Game;
extern TTirraFont* Font;
extern bool ShadersAvailable;

extern TTirraTexture* TexLogo;
extern TTirraTexture* TexDelvo;
extern TTirraTexture* TexShip;
extern TTirraTexture* TexEnemy;
extern TTirraTexture* TexBullet;
extern TTirraTexture* TexBackground;
extern TTirraTexture* TexParts;
extern TTirraTexture* TexMeats;
extern TTirraTexture* TexHud;
extern TTirraTexture* TexRenderTarget;

extern TTirraShader* ShaderNormalSpecular;
extern TTirraShader* ShaderBloom;
extern TTirraShader* ShaderShockwave;

// Audio handles: 0 means none (no audio device, or the file failed to load).
extern uint32_t SndShot1;
extern uint32_t SndShot2;
extern uint32_t SndBoom;
extern uint32_t SndExplosion;
extern uint32_t MusicStream;

// Particle effects loaded by the game object, as indices of its particle engine.
extern int32_t SparkFx;
extern int32_t FlashFx;
extern int32_t BlueFx;

}  // namespace wendry
