// The main program: resource start-up and shutdown, the per-frame function keys and the
// composition of the frame with post effects, and the music control.
#include "app/MainProgram.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "platform/audio/Audio.h"
#include "platform/base/Exception.h"

namespace wendry {

TTirraApp* App = nullptr;

namespace {

// The bloom pass cannot read the scene from the render target it writes into, so it renders
// into a second target of the same size; the shockwave pass then reads the bloomed scene there.
constexpr uint8_t SceneTarget = 0;
constexpr uint8_t BloomTarget = 1;
TTirraTexture* TexBloomTarget = nullptr;

constexpr uint8_t VK_ESCAPE_KEY = 0x1B;

template <typename T>
void FreeAndNil(T*& object) {
    delete object;
    object = nullptr;
}

TTirraTexture* LoadTexture(const char* fileName, int32_t width, int32_t height) {
    auto* texture = new TTirraTexture(Render);
    texture->LoadFromFile(0, fileName, width, height, -1);
    return texture;
}

TTirraTexture* LoadPattern(const char* fileName, int32_t width, int32_t height, int32_t patternWidth,
                           int32_t patternHeight) {
    auto* texture = new TTirraTexture(Render);
    texture->LoadPatternFromFile(0, fileName, width, height, patternWidth, patternHeight, -1);
    return texture;
}

HSAMPLE LoadSample(const char* fileName) {
    return BASS_SampleLoad(false, fileName, 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS);
}

}  // namespace

bool ShaderVersionsSupported(uint32_t VertexShaderVersion, uint32_t PixelShaderVersion) {
    return (((PixelShaderVersion >> 8) & 0xFF) & ((VertexShaderVersion >> 8) & 0xFF)) >= 2;
}

float VolumeStepDown(float Volume) {
    const long double value = static_cast<long double>(Volume) - 0.1L;
    return value <= 0.0L ? 0.0f : static_cast<float>(value);
}

float VolumeStepUp(float Volume) {
    const long double value = static_cast<long double>(Volume) + 0.1L;
    return value >= 1.0L ? 1.0f : static_cast<float>(value);
}

void ApplyMusicVolume() {
    if (MusicEnabled) BASS_ChannelSetAttribute(MusicStream, BASS_ATTRIB_VOL, MusicVolume);
}

void PlayMusic() {
    if (MusicEnabled) BASS_ChannelPlay(MusicStream, false);
}

void PauseMusic() { BASS_ChannelPause(MusicStream); }

void AppCreate(HWND Wnd) {
    Render = new TTirraRender;
    Render->Initialize(Wnd, 1024, 768);
    // Everything after this needs the device. Without one the game cannot run at all: say so
    // plainly instead of drawing nothing.
    if (!Render->Device)
        throw Exception(
            "The graphics device could not be created: Tirra Wendry needs OpenGL 3.3 (core profile). "
            "Update the graphics driver, or run with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1).");
    if (!Render->VertexBuffer) throw Exception("The graphics device could not create its vertex buffer.");

    D3DCAPS9 caps{};
    ShadersAvailable = Render->Device->GetDeviceCaps(&caps) == D3D_OK &&
                       ShaderVersionsSupported(caps.VertexShaderVersion, caps.PixelShaderVersion);

    Font = new TTirraFont(Render);
    Font->LoadFromFile("data\\texture\\fnt34.bmp", "data\\font\\fnt34.tef");
    Font->Spacing = 1.0f;

    TexLogo = LoadTexture("data\\texture\\tirra.png", 310, 310);
    TexDelvo = LoadTexture("data\\texture\\delvo.png", 400, 100);
    TexShip = LoadTexture("data\\texture\\ship.tga", 64, 64);
    TexEnemy = LoadPattern("data\\texture\\enemy.tga", 256, 256, 64, 64);
    TexBullet = LoadTexture("data\\texture\\bullet.jpg", 4, 8);
    TexBackground = LoadTexture("data\\texture\\bg.jpg", 512, 512);
    TexParts = LoadPattern("data\\texture\\parts.jpg", 128, 32, 32, 32);
    TexMeats = LoadPattern("data\\texture\\meats.tga", 128, 128, 32, 32);
    TexHud = LoadPattern("data\\texture\\hud.tga", 128, 32, 32, 32);

    if (ShadersAvailable) {
        Render->CreateRenderTarget(1024, 768, SceneTarget);
        Render->CreateRenderTarget(1024, 768, BloomTarget);

        // Stage 1: normal map; stage 2: specular map (the colour image itself, except for the
        // aliens). LoadFromFile keeps the aliens' 64 x 64 frame size.
        TexShip->LoadFromFile(1, "data\\texture\\ship_n.tga", 64, 64, -1);
        TexShip->LoadFromFile(2, "data\\texture\\ship.tga", 64, 64, -1);
        TexEnemy->LoadFromFile(1, "data\\texture\\enemy_n.tga", 256, 256, -1);
        TexEnemy->LoadFromFile(2, "data\\texture\\enemy_s.jpg", 256, 256, -1);
        TexBullet->LoadFromFile(1, "data\\texture\\bullet_n.jpg", 4, 8, -1);
        TexBullet->LoadFromFile(2, "data\\texture\\bullet.jpg", 4, 8, -1);
        TexMeats->LoadPatternFromFile(1, "data\\texture\\meats_n.tga", 128, 128, 32, 32, -1);
        TexMeats->LoadPatternFromFile(2, "data\\texture\\meats.tga", 128, 128, 32, 32, -1);

        TexRenderTarget = new TTirraTexture(Render);
        TexRenderTarget->AssignTexture(Render->GetRenderTargetTexture(SceneTarget), 1024, 768);
        TexBloomTarget = new TTirraTexture(Render);
        TexBloomTarget->AssignTexture(Render->GetRenderTargetTexture(BloomTarget), 1024, 768);

        ShaderNormalSpecular = new TTirraShader(Render);
        ShaderNormalSpecular->LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
        ShaderBloom = new TTirraShader(Render);
        ShaderBloom->LoadPixelShader("data\\shader\\ps_bloom.bin");
        ShaderShockwave = new TTirraShader(Render);
        ShaderShockwave->LoadPixelShader("data\\shader\\ps_shockwave.bin");
        // A shader the device refuses would leave its effect silently missing.
        for (const TTirraShader* shader : {ShaderNormalSpecular, ShaderBloom, ShaderShockwave})
            if (!shader->Error.empty()) throw Exception(shader->Error);

        // The normal-and-specular vertex shader transforms with the device's own pixel-to-clip
        // projection, handed over unchanged in c0..c3.
        D3DMATRIX projection{};
        Render->Device->GetTransform(D3DTS_PROJECTION, &projection);
        Render->Device->SetVertexShaderConstantF(0, reinterpret_cast<const float*>(&projection), 4);
    }

    if (BASS_Init(-1, 44100, 0, Wnd, nullptr)) {
        SndShot1 = LoadSample("data\\sound\\shot1.wav");
        SndBoom = LoadSample("data\\sound\\boom.wav");
        SndShot2 = LoadSample("data\\sound\\shot2.ogg");
        SndExplosion = LoadSample("data\\sound\\explosion.wav");
        const std::string music = "data\\music\\" + MusicName;
        MusicStream = BASS_StreamCreateFile(false, music.c_str(), 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP);
    }

    Game = new TGame;  // uses Render and TexParts
    Render->SetBlendMode(bmSrcAlpha);  // the standing mode for the whole run
    ApplyMusicVolume();
    PlayMusic();
}

void AppDestroy() {
    PauseMusic();
    FreeAndNil(Game);
    FreeAndNil(Font);
    FreeAndNil(TexLogo);
    FreeAndNil(TexDelvo);
    FreeAndNil(TexShip);
    FreeAndNil(TexEnemy);
    FreeAndNil(TexBullet);
    FreeAndNil(TexBackground);
    FreeAndNil(TexParts);
    FreeAndNil(TexMeats);
    FreeAndNil(TexHud);
    if (ShadersAvailable) {
        FreeAndNil(TexRenderTarget);
        FreeAndNil(TexBloomTarget);
        FreeAndNil(ShaderNormalSpecular);
        FreeAndNil(ShaderBloom);
        FreeAndNil(ShaderShockwave);
    }
    BASS_SampleFree(SndShot1);
    BASS_SampleFree(SndShot2);
    BASS_SampleFree(SndBoom);
    BASS_SampleFree(SndExplosion);
    BASS_StreamFree(MusicStream);
    BASS_Free();
    SndShot1 = SndShot2 = SndBoom = SndExplosion = MusicStream = 0;
    SaveSettings("config.ini");
    // Last: every texture and shader above refers to the device.
    FreeAndNil(Render);
}

void HandleHotkeys() {
    // Escape on the title screen quits. Its entry stays set for the game's own handling; the
    // state is tested before the game's update, so Escape on the help screen only goes back.
    if (KeyReleased[VK_ESCAPE_KEY] && Game && Game->State == gsMenu) App->Close();
    if (KeyReleased[VK_F9]) {
        ShowFPS = !ShowFPS;
        KeyReleased[VK_F9] = 0;
    }
    if (KeyReleased[VK_F2]) {
        PostEffects = !PostEffects;
        KeyReleased[VK_F2] = 0;
    }
    if (KeyReleased[VK_F3]) {
        SoundsEnabled = !SoundsEnabled;
        KeyReleased[VK_F3] = 0;
    }
    if (KeyReleased[VK_F4]) {
        if (MusicEnabled) {
            MusicEnabled = false;
            PauseMusic();
        } else {
            MusicEnabled = true;
            PlayMusic();
        }
        KeyReleased[VK_F4] = 0;
    }
    if (KeyReleased[VK_F5]) {
        SoundVolume = VolumeStepDown(SoundVolume);
        KeyReleased[VK_F5] = 0;
    }
    if (KeyReleased[VK_F6]) {
        SoundVolume = VolumeStepUp(SoundVolume);
        KeyReleased[VK_F6] = 0;
    }
    if (KeyReleased[VK_F7]) {
        MusicVolume = VolumeStepDown(MusicVolume);
        ApplyMusicVolume();
        KeyReleased[VK_F7] = 0;
    }
    if (KeyReleased[VK_F8]) {
        MusicVolume = VolumeStepUp(MusicVolume);
        ApplyMusicVolume();
        KeyReleased[VK_F8] = 0;
    }
    if (Game) Game->Update();
}

void AppProcess() {
    HandleHotkeys();
    Render->BeginRender();
    if (ShadersAvailable && PostEffects) {
        Render->RenderToTarget(true, SceneTarget);
        Game->Draw();
        Render->RenderToTarget(false, SceneTarget);
        if (Game->Shockwave.Active) {
            // Bloom from the scene target into the second target...
            ShaderBloom->SetShaderState(true);
            Render->RenderToTarget(true, BloomTarget);
            TexRenderTarget->Draw(0, 0, 0xFFFFFFFF);
            Render->RenderToTarget(false, BloomTarget);
            ShaderBloom->SetShaderState(false);
            // ...then the shockwave distorts the bloomed scene onto the back buffer, with its
            // centre and age in c0 (the fourth component is unused).
            const float shockwave[4] = {Game->Shockwave.X, Game->Shockwave.Y, Game->Shockwave.Param, 0.0f};
            Render->Device->SetPixelShaderConstantF(0, shockwave, 1);
            ShaderShockwave->SetShaderState(true);
            TexBloomTarget->Draw(0, 0, 0xFFFFFFFF);
            ShaderShockwave->SetShaderState(false);
        } else {
            ShaderBloom->SetShaderState(true);
            TexRenderTarget->Draw(0, 0, 0xFFFFFFFF);
            ShaderBloom->SetShaderState(false);
        }
    } else {
        Game->Draw();
    }
    // The overlay texts go to the back buffer after the composition: no post effect touches them.
    if (!ShadersAvailable && (Game->State == gsLogo1 || Game->State == gsLogo2))
        Font->TextOutAligned("Video adapter don't support the shaders version of 2.0 :(", 0xFFFFFFFF, 512, 10, 1.0f,
                             taCenter);
    if (ShowFPS) {
        // A fixed buffer: no allocation in the frame loop.
        char text[16];
        const int length = std::snprintf(text, sizeof text, "FPS: %u", static_cast<unsigned>(FPS));
        Font->TextOutAligned(std::string_view(text, static_cast<size_t>(length)), 0xFFFFFFFF, 20, 64, 0.7f, taLeft);
    }
    Render->EndRender();
}

}  // namespace wendry
