// Start-up and shutdown of the asset table: which file goes into which entry, with which sizes,
// in which order; the size-only textures used where there is no render device, and the copy of
// the effect files a world without a window plays with.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"

namespace wendry {
namespace {

// One texture load: the sprite size, and for a sprite sheet the frame (pattern) size too.
struct TTextureLoad {
    TTirraTexture** Texture;
    uint8_t Stage;
    const char* FileName;
    int32_t Width, Height;
    int32_t PatternWidth, PatternHeight;  // 0: LoadFromFile, else LoadPatternFromFile
};

// The first pass, all into stage 0, in load order (the shutdown frees them in the same order).
const TTextureLoad FirstPass[] = {
    {&TexLogo, 0, "data\\texture\\tirra.png", 310, 310, 0, 0},
    {&TexDelvo, 0, "data\\texture\\delvo.png", 400, 100, 0, 0},
    {&TexShip, 0, "data\\texture\\ship.tga", 64, 64, 0, 0},
    {&TexEnemy, 0, "data\\texture\\enemy.tga", 256, 256, 64, 64},
    {&TexBullet, 0, "data\\texture\\bullet.jpg", 4, 8, 0, 0},
    {&TexBackground, 0, "data\\texture\\bg.jpg", 512, 512, 0, 0},
    {&TexParts, 0, "data\\texture\\parts.jpg", 128, 32, 32, 32},
    {&TexMeats, 0, "data\\texture\\meats.tga", 128, 128, 32, 32},
    {&TexHud, 0, "data\\texture\\hud.tga", 128, 32, 32, 32},
};

// With shaders: stage 1 the normal map, stage 2 the specular map (the colour image itself, except
// for the aliens). LoadFromFile keeps the aliens' 64 x 64 frame size.
const TTextureLoad ShaderStages[] = {
    {&TexShip, 1, "data\\texture\\ship_n.tga", 64, 64, 0, 0},
    {&TexShip, 2, "data\\texture\\ship.tga", 64, 64, 0, 0},
    {&TexEnemy, 1, "data\\texture\\enemy_n.tga", 256, 256, 0, 0},
    {&TexEnemy, 2, "data\\texture\\enemy_s.jpg", 256, 256, 0, 0},
    {&TexBullet, 1, "data\\texture\\bullet_n.jpg", 4, 8, 0, 0},
    {&TexBullet, 2, "data\\texture\\bullet.jpg", 4, 8, 0, 0},
    {&TexMeats, 1, "data\\texture\\meats_n.tga", 128, 128, 32, 32},
    {&TexMeats, 2, "data\\texture\\meats.tga", 128, 128, 32, 32},
};

const char* const EffectFiles[] = {"spark.pee", "flash.pee", "blueq.pee"};

void Load(TTirraTexture* texture, const TTextureLoad& load) {
    if (load.PatternWidth)
        texture->LoadPatternFromFile(load.Stage, load.FileName, load.Width, load.Height, load.PatternWidth,
                                     load.PatternHeight, -1);
    else
        texture->LoadFromFile(load.Stage, load.FileName, load.Width, load.Height, -1);
}

HSAMPLE LoadSample(const char* fileName) {
    return BASS_SampleLoad(false, fileName, 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS);
}

template <typename T>
void FreeAndNil(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

bool ShaderVersionsSupported(uint32_t VertexShaderVersion, uint32_t PixelShaderVersion) {
    return (((PixelShaderVersion >> 8) & 0xFF) & ((VertexShaderVersion >> 8) & 0xFF)) >= 2;
}

std::vector<TTirraTexture**> FirstPassTextures() {
    std::vector<TTirraTexture**> entries;
    for (const TTextureLoad& load : FirstPass) entries.push_back(load.Texture);
    return entries;
}

void LoadAssets(HWND Wnd, bool Audio) {
    D3DCAPS9 caps{};
    ShadersAvailable = Render->Device->GetDeviceCaps(&caps) == D3D_OK &&
                       ShaderVersionsSupported(caps.VertexShaderVersion, caps.PixelShaderVersion);

    Font = new TTirraFont(Render);
    Font->LoadFromFile("data\\texture\\fnt34.bmp", "data\\font\\fnt34.tef");
    Font->Spacing = 1.0f;

    for (const TTextureLoad& load : FirstPass) {
        // Into the table before loading, so that FreeAssets frees it when the load fails.
        *load.Texture = new TTirraTexture(Render);
        Load(*load.Texture, load);
    }

    if (ShadersAvailable) {
        // Without them the post effects would draw from textures that are not there.
        for (const uint8_t target : {SceneTarget, BloomTarget})
            if (const HRESULT result = Render->CreateRenderTarget(ScreenWidth, ScreenHeight, target); FAILED(result)) {
                char error[16];
                std::snprintf(error, sizeof error, "0x%08X", static_cast<unsigned>(result));
                throw Exception("The graphics device could not create its " + std::to_string(ScreenWidth) + " x " +
                                std::to_string(ScreenHeight) + " render target (error " + error + ").");
            }
        for (const TTextureLoad& load : ShaderStages) Load(*load.Texture, load);

        TexRenderTarget = new TTirraTexture(Render);
        TexRenderTarget->AssignTexture(Render->GetRenderTargetTexture(SceneTarget), ScreenWidth, ScreenHeight);
        TexBloomTarget = new TTirraTexture(Render);
        TexBloomTarget->AssignTexture(Render->GetRenderTargetTexture(BloomTarget), ScreenWidth, ScreenHeight);

        ShaderNormalSpecular = new TTirraShader(Render);
        ShaderNormalSpecular->LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
        ShaderBloom = new TTirraShader(Render);
        ShaderBloom->LoadPixelShader("data\\shader\\ps_bloom.bin");
        ShaderShockwave = new TTirraShader(Render);
        ShaderShockwave->LoadPixelShader("data\\shader\\ps_shockwave.bin");
        // A shader the device refuses would leave its effect silently missing.
        for (const TTirraShader* shader : {ShaderNormalSpecular, ShaderBloom, ShaderShockwave})
            if (!shader->Error.empty()) throw Exception(shader->Error);

        // The normal-and-specular vertex shader transforms with the render device's own
        // pixel-to-clip projection, handed over unchanged in c0..c3. Refused, every lit sprite
        // would be misplaced: as fatal as a refused shader.
        if (!Render->SetVertexShaderConstants(0, &Render->ProjectionMatrix.m[0][0], 4))
            throw Exception("The graphics device refused the projection of the normal-and-specular shader.");
    }

    if (Audio && BASS_Init(-1, 44100, 0, Wnd, nullptr)) {
        SndShot1 = LoadSample("data\\sound\\shot1.wav");
        SndBoom = LoadSample("data\\sound\\boom.wav");
        SndShot2 = LoadSample("data\\sound\\shot2.ogg");
        SndExplosion = LoadSample("data\\sound\\explosion.wav");
        const std::string music = "data\\music\\" + MusicName;
        MusicStream = BASS_StreamCreateFile(false, music.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP);
    }
}

void FreeAssets() {
    FreeAndNil(Font);
    for (const TTextureLoad& load : FirstPass) FreeAndNil(*load.Texture);
    // Null unless shaders were available.
    FreeAndNil(TexRenderTarget);
    FreeAndNil(TexBloomTarget);
    FreeAndNil(ShaderNormalSpecular);
    FreeAndNil(ShaderBloom);
    FreeAndNil(ShaderShockwave);
    // Freeing a handle of 0, or the library when it never started, does nothing.
    BASS_SampleFree(SndShot1);
    BASS_SampleFree(SndShot2);
    BASS_SampleFree(SndBoom);
    BASS_SampleFree(SndExplosion);
    BASS_StreamFree(MusicStream);
    BASS_Free();
    SndShot1 = SndShot2 = SndBoom = SndExplosion = MusicStream = 0;
}

void CreateSizedTextures() {
    for (const TTextureLoad& load : FirstPass) {
        delete *load.Texture;
        auto* texture = new TTirraTexture(nullptr);
        texture->TextureWidth = texture->SpriteWidth = load.Width;
        texture->TextureHeight = texture->SpriteHeight = load.Height;
        texture->PatternWidth = load.PatternWidth;
        texture->PatternHeight = load.PatternHeight;
        *load.Texture = texture;
    }
}

void ProvideEffectFiles(const std::string& fromDirectory, const std::string& toDirectory) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(PathFromUtf8(toDirectory), error);
    if (error) throw FileError(toDirectory, "cannot create folder: " + error.message());
    for (const char* name : EffectFiles) {
        // Read and written whole: each step throws FileError naming the file it failed on.
        const std::vector<uint8_t> bytes = ReadWholeFile(Utf8Path(PathFromUtf8(fromDirectory) / name));
        WriteFileAtomically(Utf8Path(PathFromUtf8(toDirectory) / name), bytes.data(), bytes.size());
    }
}

}  // namespace wendry
