// Storage of the asset table declared in Assets.h.
#include "game/Assets.h"

namespace wendry {

// Constant initializers: every entry below is already empty before any dynamic initialization
// runs, so code elsewhere that runs before LoadAssets sees null, false or 0.
TTirraRender* Render = nullptr;
TGame* Game = nullptr;
TTirraFont* Font = nullptr;
bool ShadersAvailable = false;

TTirraTexture* TexLogo = nullptr;
TTirraTexture* TexDelvo = nullptr;
TTirraTexture* TexShip = nullptr;
TTirraTexture* TexEnemy = nullptr;
TTirraTexture* TexBullet = nullptr;
TTirraTexture* TexBackground = nullptr;
TTirraTexture* TexParts = nullptr;
TTirraTexture* TexMeats = nullptr;
TTirraTexture* TexHud = nullptr;
// Stays null when ShadersAvailable is false, because LoadAssets creates the render targets only
// with shaders.
TTirraTexture* TexRenderTarget = nullptr;
TTirraTexture* TexBloomTarget = nullptr;

TTirraShader* ShaderNormalSpecular = nullptr;
TTirraShader* ShaderBloom = nullptr;
TTirraShader* ShaderShockwave = nullptr;

uint32_t SndShot1 = 0;
uint32_t SndShot2 = 0;
uint32_t SndBoom = 0;
uint32_t SndExplosion = 0;
uint32_t MusicStream = 0;

int32_t SparkFx = 0;
int32_t FlashFx = 0;
int32_t BlueFx = 0;

}  // namespace wendry
