// The shell's function keys without a device: the volume steps and their bounds, each key's
// effect and the clearing of its entry, and the shader-version test of start-up; the pad's
// Start and the loss of focus, screen by screen, on a game world without a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "game/Settings.h"
#include "tests/support/GameWorld.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

// Eight presses from the default 0.8 must reach exactly 0 and none earlier, which means steps of
// 0.1 (0.8, 0.7 … 0.1, then 0). Ten presses up from 0 likewise end exactly at 1.0.
TEST(VolumeSteps, FromTheDefaultDownToSilenceAndUpToFull) {
    float v = 0.8f;  // the default as loaded
    for (int press = 1; press <= 8; ++press) {
        v = VolumeStepDown(v);
        if (press < 8) {
            EXPECT_GT(v, 0.0f) << press;
        }
    }
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(VolumeStepDown(v), 0.0f);  // further presses leave it
    v = 0.0f;
    for (int press = 1; press <= 10; ++press) {
        v = VolumeStepUp(v);
        if (press < 10) {
            EXPECT_LT(v, 1.0f) << press;
        }
    }
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(VolumeStepUp(v), 1.0f);
}

TEST(VolumeSteps, OnlyTheBoundInTheStepsDirectionApplies) {
    struct Case { float from; bool up; float to; };
    // Each expectation is computed in long double and rounded to float once. So 1.7f stepped down
    // must equal that one rounding of 1.7f - 0.1, not the clamp to 1.0: a bound applies only when
    // the step moves toward it. Examples are 0.05 down to 0 and 0.95 up to 1.
    const Case cases[] = {
        {1.7f, false, static_cast<float>(1.7f - 0.1L)},   // a file's 1.7 comes down by 0.1
        {1.7f, true, 1.0f},
        {-0.5f, true, static_cast<float>(-0.5f + 0.1L)},  // below 0 goes up by 0.1
        {-0.5f, false, 0.0f},
        {0.05f, false, 0.0f},
        {0.95f, true, 1.0f},
        {0.5f, true, 0.6f},
        {0.5f, false, 0.4f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.up ? VolumeStepUp(c.from) : VolumeStepDown(c.from), c.to) << c.from << (c.up ? " up" : " down");
    }
}

// Only the major version byte counts (0x0200 is 2, 0x0104 is 1), and both shaders need at least 2.
// The high word is ignored, so the D3D9 tokens 0xFFFE0200 and 0xFFFF0200 pass like plain 0x0200.
TEST(ShaderTest, BothMajorVersionsMustReachTwo) {
    struct Case { uint32_t vs, ps; bool ok; };
    const Case cases[] = {
        {0x0101, 0x0200, false}, {0x0200, 0x0300, true}, {0x0300, 0x0300, true}, {0x0200, 0x0200, true},
        {0x0000, 0x0000, false}, {0x0300, 0x0104, false}, {0xFFFE0200, 0xFFFF0200, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ShaderVersionsSupported(c.vs, c.ps), c.ok) << std::hex << c.vs << " " << c.ps;
}

TEST(Hotkeys, EachKeyActsOnceAndClearsItsEntry) {
    test::TempDir dir;
    // Setting keys write the settings file, so the game files are redirected to a temporary
    // directory.
    const test::ScopedGameFiles files(dir.Path());
    ResetKeys();
    ShowFPS = PostEffects = SoundsEnabled = MusicEnabled = false;
    SoundVolume = 0.5f;
    MusicVolume = 0.5f;
    // F9, F2, F3 and F4 toggle their flags, here from false to true. F5 and F7 each step a volume
    // down, 0.5 to 0.4.
    for (uint8_t key : {VK_F9, VK_F2, VK_F3, VK_F4, VK_F5, VK_F7}) KeyReleased[key] = 1;
    KeyReleased[VK_ESCAPE] = 1;
    KeyReleased[VK_F1] = 1;
    HandleHotkeys();
    EXPECT_TRUE(ShowFPS);
    EXPECT_TRUE(PostEffects);
    EXPECT_TRUE(SoundsEnabled);
    EXPECT_TRUE(MusicEnabled);
    EXPECT_EQ(SoundVolume, 0.4f);
    EXPECT_EQ(MusicVolume, 0.4f);
    for (uint8_t key : {VK_F9, VK_F2, VK_F3, VK_F4, VK_F5, VK_F7}) EXPECT_EQ(KeyReleased[key], 0) << int(key);
    // Escape and F1 belong to the game.
    EXPECT_EQ(KeyReleased[VK_ESCAPE], 1);
    EXPECT_EQ(KeyReleased[VK_F1], 1);

    // The same four toggles switch their flags back. F6 and F8 step both volumes up again, 0.4 to
    // 0.5.
    for (uint8_t key : {VK_F9, VK_F2, VK_F3, VK_F4, VK_F6, VK_F8}) KeyReleased[key] = 1;
    HandleHotkeys();
    EXPECT_FALSE(ShowFPS);
    EXPECT_FALSE(PostEffects);
    EXPECT_FALSE(SoundsEnabled);
    EXPECT_FALSE(MusicEnabled);
    EXPECT_EQ(SoundVolume, 0.5f);
    EXPECT_EQ(MusicVolume, 0.5f);

    // Nothing released: nothing changes.
    HandleHotkeys();
    EXPECT_FALSE(ShowFPS);
    EXPECT_EQ(SoundVolume, 0.5f);
    ResetKeys();
}

// F2..F9 save at once: the file says what the player sees and hears, also if the game is killed
// next.
TEST(Hotkeys, SettingKeysSaveAtOnce) {
    test::TempDir dir;
    const test::ScopedGameFiles files(dir.Path());
    ResetKeys();
    ShowFPS = false;
    for (uint8_t key : {VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9}) {
        SCOPED_TRACE(int(key));
        // The file is removed before each key, so its existence afterwards proves this key wrote
        // it.
        std::filesystem::remove(SettingsFileName);
        KeyReleased[key] = 1;
        HandleHotkeys();
        ASSERT_TRUE(std::filesystem::exists(SettingsFileName));
        const bool postEffects = PostEffects, sounds = SoundsEnabled, music = MusicEnabled, fps = ShowFPS;
        const float soundVolume = SoundVolume, musicVolume = MusicVolume;
        // Reloading over the same globals must leave every value unchanged. The file therefore
        // holds the state after this key, not before it.
        LoadSettings(SettingsFileName);
        EXPECT_EQ(ShowFPS, fps);
        EXPECT_EQ(PostEffects, postEffects);
        EXPECT_EQ(SoundsEnabled, sounds);
        EXPECT_EQ(MusicEnabled, music);
        EXPECT_EQ(SoundVolume, soundVolume);
        EXPECT_EQ(MusicVolume, musicVolume);
    }
    // F9 was released once in the loop, so ShowFPS toggled from false to true.
    EXPECT_TRUE(ShowFPS);
    ShowFPS = false;
    ResetKeys();
}

// One frame of the shell as AppProcess runs it, without the drawing.
void ShellFrames(int frames) {
    // HandleHotkeys is the only call between setting the input and checking the game. The clock
    // still moves 16 ms a frame, as it would in play.
    for (int i = 0; i < frames; ++i) {
        ElapsedMs += 16;
        DeltaTime = 0.016f;
        HandleHotkeys();
    }
}

TEST(ScreenKeys, StartAndALostFocusDoWhatTheScreenShownMeans) {
    enum Start { Logo1, Logo2, Title, Help, Running, Paused, Over };
    struct Case {
        const char* name;
        Start start;
        std::function<void()> input;
        int frames;
        TGameState state;
        bool paused, gameOver;
    };
    // VK_GAMEPAD_MENU is the entry the pad's Start arrives under.
    const auto start = [] { KeyReleased[VK_GAMEPAD_MENU] = 1; };
    // This is the state left when the focus went away: a key still held, a space just let go, and
    // the flag set.
    const auto focusLost = [] {
        KeyDown[VK_LEFT] = 1;  // held, and let go of, as the focus went
        KeyReleased[VK_SPACE] = 1;
        CurrentRun.focusLost = true;
    };
    const Case cases[] = {
        {"Start on the first logo starts a game", Logo1, start, 2, gsPlaying, false, false},
        {"Start on the second logo starts a game", Logo2, start, 2, gsPlaying, false, false},
        {"Start on the title starts a game", Title, start, 1, gsPlaying, false, false},
        {"Start on the help screen does nothing", Help, start, 2, gsHelp, false, false},
        {"Start in play pauses", Running, start, 1, gsPlaying, true, false},
        {"Start while paused resumes", Paused, start, 1, gsPlaying, false, false},
        {"Start after Game Over goes to the title", Over, start, 1, gsMenu, false, true},
        {"focus lost in play pauses", Running, focusLost, 1, gsPlaying, true, false},
        {"focus lost while paused: a space let go does not resume", Paused, focusLost, 1, gsPlaying, true, false},
        {"focus lost after Game Over stays there", Over, focusLost, 1, gsPlaying, false, true},
        {"focus lost on the title stays there", Title, [] { CurrentRun.focusLost = true; }, 1, gsMenu, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetKeys();
        CurrentRun.focusLost = false;
        // Each case gets a fresh game world, so no state carries over from the case before.
        test::GameWorld world;
        TGame& game = world.G();
        switch (c.start) {
            case Logo1: game.State = gsLogo1; break;
            case Logo2: game.State = gsLogo2; break;
            case Title: game.State = gsMenu; break;
            case Help: game.State = gsHelp; break;
            case Running: world.StartGame(); break;
            case Paused: world.StartGame(); game.Paused = true; break;
            case Over: world.StartGame(); game.EndGame(); break;
        }
        // Keys are cleared again after the screen is set up, so only the case's own input reaches
        // the frames.
        ResetKeys();
        c.input();
        ShellFrames(c.frames);
        EXPECT_EQ(game.State, c.state);
        EXPECT_EQ(game.Paused, c.paused);
        EXPECT_EQ(game.GameOver, c.gameOver);
        // The focus-loss flag is consumed in every case, including those where it changes nothing.
        EXPECT_FALSE(CurrentRun.focusLost);
        // Start's entry is cleared in every case, even on the help screen, where it has no effect.
        EXPECT_EQ(KeyReleased[VK_GAMEPAD_MENU], 0);
        if (c.state == gsPlaying) {
            EXPECT_EQ(KeyDown[VK_LEFT], 0);  // nothing held while away counts
        }
        // Regaining the focus resumes nothing; a later frame changes nothing either.
        const bool paused = game.Paused;
        // A WM_ACTIVATEAPP with wParam 1 is the window becoming active again. Three more frames
        // then check that nothing resumes by itself.
        WndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
        ShellFrames(3);
        EXPECT_EQ(game.Paused, paused);
    }
    // The key tables are global, so they are left clear for the tests that follow.
    ResetKeys();
}

}  // namespace
}  // namespace wendry
