// Start-up, frames and shutdown of the whole program on the real OpenGL device (offscreen
// driver): the frame composition with and without post effects, F2 switching the path of the
// same frame, the shockwave pass fed with the bloomed scene, the overlay texts, and the path of
// a device without shader support.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "tests/support/ScopedDeviceOptions.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

struct Image {
    std::vector<uint8_t> rgba;
    UINT width = 0, height = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Image Read(IDirect3DSurface9* surface) {
    Image image;
    EXPECT_EQ(Render->Device->ReadPixels(surface, image.rgba, &image.width, &image.height), D3D_OK);
    return image;
}

// Pixels in the box whose three colour channels are all at least `level`.
int BrightPixels(const Image& image, int x1, int y1, int x2, int y2, int level = 200) {
    int count = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint8_t* p = image.At(x, y);
            count += p[0] >= level && p[1] >= level && p[2] >= level;
        }
    return count;
}

// Pixels whose largest channel difference exceeds `tolerance`.
int DifferentPixels(const Image& a, const Image& b, int tolerance = 0) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        count += worst > tolerance;
    }
    return count;
}

class Program : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        PostEffects = true;
        ShowFPS = false;
        SoundsEnabled = MusicEnabled = false;
        MusicName.clear();
        ResetKeys();
        ElapsedMs = 100000;
        DeltaTime = 0;  // a frozen clock: the same state draws the same frame
        window_ = Window::Create({"Tirra Wendry", 1024, 768, false});
        AppCreate(window_.get());
        ASSERT_NE(Render, nullptr);
        ASSERT_NE(Game, nullptr);
    }
    void TearDown() override {
        AppDestroy();
        EXPECT_EQ(Render, nullptr);
        EXPECT_EQ(Game, nullptr);
        window_.reset();
    }
    // One frame; returns the back buffer as presented and the frame's draw calls.
    Image Frame(uint32_t* drawCalls = nullptr) {
        AppProcess();
        if (drawCalls) *drawCalls = Render->Device->GetLastFrameStats().drawPrimitiveCalls;
        return Read(Render->BackBufferSurface);
    }
    test::TempDir dir_;
    test::ScopedGameFiles files_{dir_.Path()};  // no config.ini there: shutdown writes nothing
    test::ScopedDeviceOptions options_{{.shaders = GetParam(), .vsync = false}};
    std::unique_ptr<Window> window_;
};

TEST_P(Program, StartsWithTheResourcesOfItsDevice) {
    const bool shaders = GetParam();
    EXPECT_EQ(ShadersAvailable, shaders);
    EXPECT_EQ(TexRenderTarget != nullptr, shaders);
    EXPECT_EQ(ShaderNormalSpecular != nullptr, shaders);
    EXPECT_EQ(ShaderBloom != nullptr, shaders);
    EXPECT_EQ(ShaderShockwave != nullptr, shaders);
    for (TTirraTexture* texture : {TexLogo, TexDelvo, TexShip, TexEnemy, TexBullet, TexBackground, TexParts, TexMeats,
                                   TexHud})
        ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TexShip->ItemCount, shaders ? 3 : 1);
    EXPECT_EQ(TexEnemy->PatternWidth, 64);
    EXPECT_EQ(Render->BlendMode, bmSrcAlpha);
    EXPECT_EQ(Game->State, gsLogo1);
}

TEST_P(Program, TheMissingShaderMessageShowsOnTheLogoScreensOnly) {
    // The message runs along the top of the screen, centred, above the logo.
    Game->State = gsLogo1;
    const int logoBand = BrightPixels(Frame(), 150, 8, 874, 40);
    if (GetParam()) {
        EXPECT_LT(logoBand, 30);
    } else {
        EXPECT_GT(logoBand, 300);
        Game->State = gsLogo2;
        Game->StateTime = ElapsedMs;
        EXPECT_GT(BrightPixels(Frame(), 150, 8, 874, 40), 300);
    }
}

TEST_P(Program, F2SwitchesThePathOfTheSameFrame) {
    Game->State = gsMenu;
    uint32_t withEffects = 0, without = 0, again = 0;
    const Image first = Frame(&withEffects);
    KeyReleased[VK_F2] = 1;
    const Image plain = Frame(&without);
    EXPECT_FALSE(PostEffects);
    EXPECT_EQ(KeyReleased[VK_F2], 0);
    KeyReleased[VK_F2] = 1;
    const Image back = Frame(&again);
    EXPECT_TRUE(PostEffects);
    EXPECT_EQ(DifferentPixels(first, back), 0);
    EXPECT_EQ(withEffects, again);
    if (GetParam()) {
        // One more full-screen draw, and the bloom shows.
        EXPECT_EQ(withEffects, without + 1);
        EXPECT_GT(DifferentPixels(first, plain, 2), 1000);
    } else {
        // Without shaders the frame is always drawn plainly.
        EXPECT_EQ(withEffects, without);
        EXPECT_EQ(DifferentPixels(first, plain), 0);
    }
}

TEST_P(Program, TheShockwavePassReadsTheBloomedScene) {
    Game->State = gsMenu;
    uint32_t bloomCalls = 0, shockwaveCalls = 0;
    const Image bloomed = Frame(&bloomCalls);
    Game->Shockwave = {true, 0.5f, 0.5f, 0.05f};
    const Image distorted = Frame(&shockwaveCalls);
    if (!GetParam()) {
        // Without shaders a shockwave changes nothing on the screen.
        EXPECT_EQ(shockwaveCalls, bloomCalls);
        EXPECT_EQ(DifferentPixels(bloomed, distorted), 0);
        return;
    }
    EXPECT_EQ(shockwaveCalls, bloomCalls + 1);
    // The second target holds exactly what the bloom pass alone puts on the screen...
    const Image intermediate = Read(Render->RenderTargetSurfaces[1]);
    EXPECT_LE(DifferentPixels(bloomed, intermediate, 1), 0);
    // ...which is not the plain scene of the first target, and the shockwave moved it.
    const Image scene = Read(Render->RenderTargetSurfaces[0]);
    EXPECT_GT(DifferentPixels(scene, intermediate, 2), 1000);
    EXPECT_GT(DifferentPixels(bloomed, distorted, 2), 100);
}

TEST_P(Program, TheFrameRateTextOnF9) {
    Game->State = gsMenu;
    const int before = BrightPixels(Frame(), 18, 62, 130, 90);
    KeyReleased[VK_F9] = 1;
    const int shown = BrightPixels(Frame(), 18, 62, 130, 90);
    EXPECT_TRUE(ShowFPS);
    EXPECT_GT(shown, before + 40);
}

INSTANTIATE_TEST_SUITE_P(Device, Program, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithShaders" : "WithoutShaders"; });

// Shutdown runs inside the application object's destructor, so it never throws: a high score or
// settings file that cannot be written is collected in ShutdownErrors after everything else is
// released, and one failed file does not cost the other.
TEST(ProgramShutdown, WriteErrorsAreCollectedAndOneFailureDoesNotCostTheOther) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool settingsReadOnly, scoreReadOnly;
    } cases[] = {{"settings read-only", true, false}, {"high score read-only", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const test::ScopedDeviceOptions options({.shaders = false, .vsync = false});
        const test::ScopedGameFiles files(dir.Path());
        test::WriteText(dir.File("config.ini"), "[sounds]\nenable=0\n");
        test::WriteText(HighScoreFileName, std::string(4, '\0'));
        SoundsEnabled = MusicEnabled = false;
        MusicName.clear();
        ElapsedMs = 100000;
        auto window = Window::Create({"Tirra Wendry", 1024, 768, false});
        AppCreate(window.get());
        ASSERT_NE(Game, nullptr);
        Game->HighScore = 5000;  // beats the file's: written at shutdown
        SoundsEnabled = true;    // changed during play: written at shutdown
        if (c.settingsReadOnly) fs::permissions(dir.File("config.ini"), fs::perms(0444));
        if (c.scoreReadOnly) fs::permissions(HighScoreFileName, fs::perms(0444));

        AppDestroy();
        EXPECT_EQ(Render, nullptr);
        EXPECT_EQ(Game, nullptr);
        EXPECT_EQ(ShutdownErrors.find("config.ini") != std::string::npos, c.settingsReadOnly) << ShutdownErrors;
        EXPECT_EQ(ShutdownErrors.find("score.wdr") != std::string::npos, c.scoreReadOnly) << ShutdownErrors;
        const std::string settings = test::ReadText(dir.File("config.ini"));
        if (c.settingsReadOnly)
            EXPECT_EQ(settings, "[sounds]\nenable=0\n");
        else
            EXPECT_EQ(settings.rfind("[sounds]\nenable=1\n", 0), 0u) << settings;
        EXPECT_EQ(test::ReadText(HighScoreFileName), c.scoreReadOnly ? std::string(4, '\0') : std::string("\x88\x13\0\0", 4));

        window.reset();
        fs::permissions(dir.File("config.ini"), fs::perms(0644));
        fs::permissions(HighScoreFileName, fs::perms(0644));
        ShutdownErrors.clear();
    }
}

}  // namespace
}  // namespace wendry
