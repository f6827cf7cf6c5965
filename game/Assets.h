#pragma once
// The asset table: every resource the shell creates at start-up and frees at shutdown, shared by
// reference with the game, the font and the frame composition. All empty (null, false, 0) until
// start-up fills them. The game adds the three particle-effect handles it loads itself.
//
// LoadAssets and FreeAssets are the one place that knows which file goes where, in which order;
// the program, the screen tests and the drawing benchmark all start through them. Without a
// render device (game-logic tests, autoplay, the world-step benchmark) CreateSizedTextures
// stands in for the textures.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Window.h"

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
// The bloom pass cannot read the scene from the render target it writes into, so it renders into
// a second target of the same size, which the shockwave pass then reads.
extern TTirraTexture* TexBloomTarget;
constexpr uint8_t SceneTarget = 0;  // TexRenderTarget
constexpr uint8_t BloomTarget = 1;  // TexBloomTarget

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

// Shader support as the device reports it: both major versions (bits 8-15) ANDed together
// must be at least 2, i.e. vertex and pixel shader model 2.0 or higher for Direct3D 9 devices.
bool ShaderVersionsSupported(uint32_t VertexShaderVersion, uint32_t PixelShaderVersion);

// Fills the asset table once Render exists, in start-up order: the shader test
// (ShadersAvailable), the font, the nine textures; with shaders the two render targets, the
// normal and specular stages, TexRenderTarget and TexBloomTarget, the three shaders and the
// device's projection in vertex-shader constants c0..c3; then, when Audio is set, the audio
// library on Wnd, the four samples and the music stream named by MusicName. A loader's error (a
// missing or damaged file) passes through; what was made before it is left for FreeAssets.
void LoadAssets(HWND Wnd, bool Audio);
// Frees what LoadAssets (or CreateSizedTextures) made, in shutdown order: the font, the
// textures, the shader-only resources, the samples, the stream, the audio library. Every entry
// is empty afterwards, except Render and Game, which the caller owns.
void FreeAssets();

// The texture entries LoadAssets fills from files before anything else, in load order (the
// table's sprites and sheets; the shader stages and render targets come after them).
std::vector<TTirraTexture**> FirstPassTextures();

// Textures without a device that carry only the sizes of the real ones, for the game logic,
// which reads nothing else. FreeAssets frees them.
void CreateSizedTextures();
// Copies the game's three particle-effect files (spark.pee, flash.pee, blueq.pee) from
// fromDirectory into toDirectory, creating it. Throws FileError naming the file that is missing,
// cannot be read or cannot be written: a world without its real effects would play differently
// without a word.
void ProvideEffectFiles(const std::string& fromDirectory, const std::string& toDirectory);

}  // namespace wendry
