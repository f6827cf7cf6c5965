// The main program: resource start-up and shutdown, the per-frame function keys and the
// composition of the frame with post effects, and the music control.
#include "app/MainProgram.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/AttractMode.h"
#include "app/GameJournal.h"
#include "app/OptionsScreen.h"
#include "app/ScreenKeys.h"
#include "app/Settings.h"
#include "engine/PostEffects.h"
#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "platform/audio/Audio.h"
#include "platform/base/Exception.h"

namespace wendry {

TTirraApp* App = nullptr;
std::string ShutdownErrors;

namespace {

constexpr uint32_t ReplayHintColor = 0x90FFFFFF;

// What a replay is doing, and, when it stands, what its viewer may press. While it plays the
// picture is the recorded game's own, but for the fast-forward mark.
void DrawReplayKeys() {
    if (CurrentReplay.ended) {
        Font->TextOutAligned(CurrentReplay.EndText(), 0xFFFFFFFF, 512, 640, 1.0f, taCenter);
        return;
    }
    if (CurrentReplay.paused) {
        Font->TextOutAligned("Replay paused", 0xFFFFFFFF, 512, 600, 1.2f, taCenter);
        Font->TextOutAligned("P: play on   Tab (held): fast forward   Escape: close the window", ReplayHintColor, 512,
                             650, 0.7f, taCenter);
    }
    if (CurrentReplay.fastForward) Font->TextOutAligned(">> x4", 0xFFFFFFFF, 1004, 40, 1.0f, taRight);
}

// The game's screen, or the options over its background.
void DrawScreen() {
    if (!Options.IsOpen()) return Game->Draw();
    Game->DrawBackground();
    DrawOptions();
}

template <typename T>
void FreeAndNil(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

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
    Render->Initialize(Wnd, ScreenWidth, ScreenHeight);
    // Everything after this needs the device. Without one the game cannot run at all: say so
    // plainly instead of drawing nothing.
    if (const std::string error = Render->InitializeError(); !error.empty()) throw Exception(error);

    LoadAssets(Wnd, true);
    Game = new TGame;  // uses Render and TexParts
    JournalGameCreated();
    Render->SetBlendMode(bmSrcAlpha);  // the standing mode for the whole run
    ApplyVSync();  // the device starts with vsync on
    ApplyMusicVolume();
    PlayMusic();
}

void KeepPlayerFiles(std::string& errors) {
    if (DemoPlaying() || ReplayMode()) return;
    auto attempt = [&errors](auto&& step) {
        try {
            step();
        } catch (const std::exception& error) {
            if (!errors.empty()) errors += '\n';
            errors += error.what();
        }
    };
    // The high score before the settings: a failure of one cannot cost the other.
    if (Game) attempt([] { Game->KeepHighScore(); });
    attempt([] { SaveSettings(SettingsFileName); });
}

void AppDestroy() {
    // AppDestroy runs inside the application object's destructor, which cannot pass an error
    // on: a failed write is collected here, the rest is still released, and the program entry
    // reports every message once nothing else is left.
    ShutdownErrors.clear();
    PauseMusic();
    JournalGameEnding();
    KeepPlayerFiles(ShutdownErrors);
    FreeAndNil(Game);
    FreeAssets();
    // Last: every texture and shader above refers to the device.
    FreeAndNil(Render);
}

void HandleHotkeys() {
    // Whether the replay had ended (or stood paused) when this frame began: the frame whose
    // replayed Escape ends it still runs the game's update, as the recorded frame did.
    const bool replayStood = CurrentReplay.ended || CurrentReplay.paused;
    // Attract mode sees the keys before anything uses them: any input keeps the title waiting.
    AttractFrame();
    // Then the pad's Start and a lost focus become the keys of the screen shown.
    HandleScreenKeys();
    // The options screen takes the frame's keys while it is open (it goes back with Escape).
    const bool inOptions = OptionsFrame();
    // Escape on the title screen quits. Its entry stays set for the game's own handling; the
    // state is tested before the game's update, so Escape on the help screen only goes back.
    if (!inOptions && KeyReleased[VK_ESCAPE] && Game && Game->State == gsMenu) App->Close();
    // F2..F8 change settings the file keeps: it is written at once, so that it always says what
    // the player sees and hears. So does F9, the frame rate.
    bool changed = false;
    if (KeyReleased[VK_F9]) {
        ShowFPS = !ShowFPS;
        changed = true;
        KeyReleased[VK_F9] = 0;
    }
    if (KeyReleased[VK_F2]) {
        PostEffects = !PostEffects;
        changed = true;
        KeyReleased[VK_F2] = 0;
    }
    if (KeyReleased[VK_F3]) {
        SoundsEnabled = !SoundsEnabled;
        changed = true;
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
        changed = true;
        KeyReleased[VK_F4] = 0;
    }
    if (KeyReleased[VK_F5]) {
        SoundVolume = VolumeStepDown(SoundVolume);
        changed = true;
        KeyReleased[VK_F5] = 0;
    }
    if (KeyReleased[VK_F6]) {
        SoundVolume = VolumeStepUp(SoundVolume);
        changed = true;
        KeyReleased[VK_F6] = 0;
    }
    if (KeyReleased[VK_F7]) {
        MusicVolume = VolumeStepDown(MusicVolume);
        ApplyMusicVolume();
        changed = true;
        KeyReleased[VK_F7] = 0;
    }
    if (KeyReleased[VK_F8]) {
        MusicVolume = VolumeStepUp(MusicVolume);
        ApplyMusicVolume();
        changed = true;
        KeyReleased[VK_F8] = 0;
    }
    if (changed) SaveSettingsNow();
    // A replay that has ended shows its last frame: the world stands still.
    // The world waits while the options are open (on the title, or a paused game).
    if (Game && !replayStood) {
        if (!inOptions) Game->Update();
        JournalFrameDone();
    }
}

void AppProcess() {
    HandleHotkeys();
    Render->BeginRender();
    if (ShadersAvailable && PostEffects) {
        const TPostEffects effects{Render,      SceneTarget,     BloomTarget, TexRenderTarget, TexBloomTarget,
                                   ShaderBloom, ShaderShockwave, ReduceFlashing};
        effects.BeginScene();
        DrawScreen();
        const TShockwave wave{Game->Shockwave.X, Game->Shockwave.Y, Game->Shockwave.Param};
        effects.Compose(Game->Shockwave.Active && !Options.IsOpen() ? &wave : nullptr);
    } else {
        DrawScreen();
    }
    // The overlay texts go to the back buffer after the composition: no post effect touches them.
    if (!ShadersAvailable && (Game->State == gsLogo1 || Game->State == gsLogo2))
        Font->TextOutAligned("Video adapter don't support the shaders version of 2.0 :(", 0xFFFFFFFF, ScreenCenterX, 10, 1.0f,
                             taCenter);
    if (ShowFPS) {
        // A fixed buffer: no allocation in the frame loop.
        char text[16];
        const int length = std::snprintf(text, sizeof text, "FPS: %u", static_cast<unsigned>(FPS));
        Font->TextOutAligned(std::string_view(text, static_cast<size_t>(length)), 0xFFFFFFFF, 20, 64, 0.7f, taLeft);
    }
    DrawAttract();
    if (ReplayMode()) DrawReplayKeys();
    // A second copy of the game says for a while that it keeps no recording.
    if (!NotRecordedNotice().empty() && ElapsedMs < 8000 && !DemoPlaying())
        Font->TextOutAligned(NotRecordedNotice(), 0xFFFFFFFF, 512, 730, 0.6f, taCenter);
    Render->EndRender();
}

}  // namespace wendry
