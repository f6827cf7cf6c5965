// Every screen of the game drawn on the real GL device (headless) and checked with pixel
// probes: the logos alone, the title lines and the score advance table, the blinking prompt,
// the score bar, life icons and level flags, "Get Ready", "Pause", "Game Over", the help screen,
// the background scrolling, and the same screens on a device without shader support.
// Set WENDRY_SCREEN_PNG=<dir> to also write the frames as PNG files for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/TirraFont.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "game/WorldDigest.h"
#include "platform/base/Random.h"
#include "platform/image/Bitmap.h"
#include "platform/image/PngFile.h"
#include "platform/window/FrameState.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::GpuTestOptions;
using test::GpuTestRender;

constexpr int kW = ScreenWidth, kH = ScreenHeight;
using Frame = std::vector<uint8_t>;
using ColorTest = std::function<bool(int r, int g, int b)>;

// Colour classes of the screens' texts over a black background (alpha already applied).
const ColorTest kRed = [](int r, int g, int b) { return r > 170 && g < 70 && b < 70; };
const ColorTest kOrange = [](int r, int g, int b) { return r > 110 && g > 12 && g < 70 && b < 30; };
const ColorTest kCyan = [](int r, int g, int b) { return r < 70 && g > 110 && b > 130; };
const ColorTest kWhite = [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; };
const ColorTest kGrey = [](int r, int g, int b) { return r > 70 && r < 150 && std::abs(r - g) < 12 && std::abs(g - b) < 12; };
const ColorTest kLit = [](int r, int g, int b) { return r + g + b > 60; };

int Count(const Frame& f, int x0, int y0, int x1, int y1, const ColorTest& test) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) {
            const uint8_t* p = &f[(size_t(y) * kW + size_t(x)) * 4];
            n += test(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}

// The pixels of a w x h cell, for comparing two cells.
std::vector<uint8_t> Cell(const Frame& f, int x0, int y0, int w, int h) {
    std::vector<uint8_t> cell;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) cell.push_back(f[(size_t(y) * kW + size_t(x)) * 4 + size_t(c)]);
    return cell;
}

void MaybeSave(const Frame& rgba, const std::string& name) {
    const char* dir = std::getenv("WENDRY_SCREEN_PNG");
    if (!dir || rgba.size() != size_t(kW) * kH * 4) return;
    Bitmap out(kW, kH, PixelFormat::Bits32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
            uint8_t* q = out.Row(y) + x * 4;
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
        }
    SavePng(out, std::string(dir) + "/" + name + ".png");
}

// The shell's start-up for the game's drawing (the asset table without sound). The background
// is black unless a test asks for the real one, so that the probes see only text and sprites.
class ScreenFixture {
public:
    explicit ScreenFixture(bool shaders, bool realBackground = false) : gpu(Options(shaders)) {
        if (!gpu.Ready()) return;
        Render = &gpu.render;
        LoadAssets(nullptr, false);
        if (!realBackground) Replace(TexBackground, 8, 8, 0xFF000000u);
        SoundsEnabled = false;
        SetRandSeed(5);
        ResetKeys();
        ElapsedMs = 10000;
        DeltaTime = 0;
        game = std::make_unique<TGame>();
        Game = game.get();
    }

    ~ScreenFixture() {
        game.reset();
        Game = nullptr;
        // The loaded textures back into the table, for FreeAssets.
        for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) *it->first = it->second;
        if (Render) FreeAssets();
        ShadersAvailable = false;
        Render = nullptr;
        ResetKeys();
    }

    // Puts a texture of one colour in place of an entry of the asset table until the end.
    void Replace(TTirraTexture*& entry, int width, int height, uint32_t color) {
        auto texture = std::make_unique<TTirraTexture>(&gpu.render);
        texture->AssignTexture(test::MakeTexture(gpu.render.Device, width, height, [color](int, int) { return color; }),
                               width, height);
        replaced_.emplace_back(&entry, entry);
        entry = texture.get();
        standIns_.push_back(std::move(texture));
    }

    // One frame of the shell: begin, the game's drawing, read back, present.
    Frame Draw(const std::string& name) {
        gpu.render.BeginRender();
        gpu.Clear(0xFF000000);
        gpu.render.SetBlendMode(bmSrcAlpha);
        game->Draw();
        gpu.render.FlushBuffer();
        Frame frame = gpu.ReadBack();
        gpu.render.EndRender();
        MaybeSave(frame, name + (ShadersAvailable ? "" : "_noshader"));
        return frame;
    }

    // Runs the world for a number of 16 ms frames.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            ElapsedMs += 16;
            DeltaTime = 0.016f;
            game->Update();
        }
    }

    TGame& G() { return *game; }

    GpuTestRender gpu;
    test::TempDir dir;
    test::ScopedGameFiles files{dir.Path(), test::ScopedGameFiles::Settings::Kept};
    std::unique_ptr<TGame> game;

private:
    std::vector<std::pair<TTirraTexture**, TTirraTexture*>> replaced_;
    std::vector<std::unique_ptr<TTirraTexture>> standIns_;

    static GpuTestOptions Options(bool shaders) {
        GpuTestOptions options;
        options.shaders = shaders;
        return options;
    }
};

class ScreenDraw : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        screen = std::make_unique<ScreenFixture>(GetParam());
        ASSERT_TRUE(screen->gpu.Ready());
        ASSERT_EQ(ShadersAvailable, GetParam());
    }
    void TearDown() override { screen.reset(); }
    std::unique_ptr<ScreenFixture> screen;
};

TEST_P(ScreenDraw, LogoScreensShowOnlyTheCentredLogo) {
    struct Case {
        TGameState state;
        int w, h;
        const char* name;
    } cases[] = {{gsLogo1, 310, 310, "logo1"}, {gsLogo2, 400, 100, "logo2"}};
    for (const Case& c : cases) {
        screen->G().State = c.state;
        const Frame f = screen->Draw(c.name);
        const int x0 = 512 - c.w / 2, y0 = 384 - c.h / 2;
        EXPECT_GT(Count(f, x0, y0, x0 + c.w, y0 + c.h, kLit), c.w * c.h / 20) << c.name;
        // Nothing outside the logo: no score bar, no texts.
        EXPECT_EQ(Count(f, 0, 0, kW, y0 - 1, kLit), 0) << c.name;
        EXPECT_EQ(Count(f, 0, y0 + c.h + 1, kW, kH, kLit), 0) << c.name;
        EXPECT_EQ(Count(f, 0, 0, x0 - 1, kH, kLit), 0) << c.name;
    }
}

TEST_P(ScreenDraw, TitleLinesScoreTableBlinkingPromptAndScoreBar) {
    TGame& g = screen->G();
    g.State = gsMenu;
    g.HighScore = 10000;
    ElapsedMs = 200;  // (200 div 200) odd: the prompt shows
    const Frame on = screen->Draw("title");
    ElapsedMs = 400;
    const Frame off = screen->Draw("title_blink");

    // Title lines, red, scale 2 (68 px high glyphs) centred on 512.
    EXPECT_GT(Count(on, 200, 84, 824, 152, kRed), 1500);
    EXPECT_GT(Count(on, 200, 154, 824, 222, kRed), 1500);
    EXPECT_EQ(Count(on, 0, 84, 100, 222, kRed), 0);  // centred: nothing at the far left
    EXPECT_GT(Count(on, 250, 284, 774, 334, kWhite), 800);  // "- Score advance table -"
    EXPECT_GT(Count(on, 300, 334, 724, 394, kCyan), 800);   // "Convoy charger"
    // Key hints at the lower left.
    EXPECT_GT(Count(on, 30, 688, 200, 716, kLit), 100);
    EXPECT_GT(Count(on, 30, 718, 220, 746, kLit), 100);
    // The blinking prompt.
    EXPECT_GT(Count(on, 380, 708, 644, 742, kCyan), 300);
    EXPECT_EQ(Count(off, 380, 708, 644, 742, kCyan), 0);

    // One alien per kind left of the table, its points to either side.
    const int alienX = static_cast<int>(512 - Font->TextWidth("Convoy", 1.0f) - 128);
    for (int i = 0; i < 4; ++i) {
        const int y = 424 + 64 * i;
        EXPECT_GT(Count(on, alienX, y, alienX + 64, y + 64, kLit), 300) << "alien " << i;
        EXPECT_GT(Count(on, 380, y + 16, 512, y + 50, kCyan), 60) << "convoy points " << i;
        EXPECT_GT(Count(on, 512, y + 16, 700, y + 50, kCyan), 60) << "charger points " << i;
    }
    // The alien pictures differ by kind.
    EXPECT_NE(Cell(on, alienX, 424, 64, 64), Cell(on, alienX, 424 + 64, 64, 64));

    // Score bar: the score "0" centred on 70, the label centred on 512, the value after it.
    EXPECT_GT(Count(on, 55, 0, 85, 34, kOrange), 30);
    EXPECT_EQ(Count(on, 0, 0, 50, 34, kLit), 0);
    const int labelHalf = static_cast<int>(Font->TextWidth("HIGH SCORE: ", 1.0f) / 2);
    EXPECT_GT(Count(on, 512 - labelHalf, 0, 512 + labelHalf, 34, kWhite), 200);
    EXPECT_GT(Count(on, 512 + labelHalf, 0, 512 + labelHalf + 100, 34, kRed), 100);
    EXPECT_EQ(Count(on, 512 - labelHalf, 0, 512 + labelHalf, 34, kRed), 0);
}

TEST_P(ScreenDraw, PlayFieldLivesFlagsAndMessages) {
    TGame& g = screen->G();
    g.NewGame();
    // Right after the start the ship waits: "Get Ready", aliens still above the screen.
    const Frame ready = screen->Draw("play_get_ready");
    EXPECT_GT(Count(ready, 400, 384, 624, 430, kOrange), 300);
    EXPECT_EQ(Count(ready, 0, 470, kW, 600, kLit), 0);  // no pause texts

    // Lives and level flags.
    struct Case {
        int lives, level, large, small;
    } cases[] = {{5, 23, 2, 3}, {0, 10, 1, 0}, {2, 9, 0, 9}, {-1, 1, 0, 1}};
    std::vector<uint8_t> largeFlag, smallFlag;
    for (const Case& c : cases) {
        g.Ship->Lives = static_cast<int8_t>(c.lives);
        g.Level = static_cast<uint8_t>(c.level);
        const Frame f = screen->Draw("play_hud_" + std::to_string(c.level));
        for (int b = 0; b < 8; ++b) {
            const int lit = Count(f, 20 + 32 * b, 736, 52 + 32 * b, 768, kLit);
            if (b < c.lives)
                EXPECT_GT(lit, 50) << "life icon " << b;
            else
                EXPECT_EQ(lit, 0) << "no life icon " << b;
        }
        for (int b = 0; b < 12; ++b) {
            const int x = 1024 - 52 - 32 * b;
            const std::vector<uint8_t> cell = Cell(f, x, 736, 32, 32);
            const int lit = Count(f, x, 736, x + 32, 768, kLit);
            if (b >= c.large + c.small) {
                EXPECT_EQ(lit, 0) << "level " << c.level << " flag " << b;
                continue;
            }
            EXPECT_GT(lit, 30) << "level " << c.level << " flag " << b;
            std::vector<uint8_t>& same = b < c.large ? largeFlag : smallFlag;
            if (same.empty()) same = cell;
            EXPECT_EQ(cell, same) << "level " << c.level << " flag " << b;
        }
    }
    ASSERT_FALSE(largeFlag.empty());
    ASSERT_FALSE(smallFlag.empty());
    EXPECT_NE(largeFlag, smallFlag);

    // In play: ship and aliens drawn, no message.
    g.Ship->Lives = 2;
    g.Level = 1;
    screen->Step(250);
    ASSERT_TRUE(g.Ship->IsActive());
    ASSERT_TRUE(g.Ship->Visible);
    const Frame play = screen->Draw("play");
    const int sx = static_cast<int>(g.Ship->X), sy = static_cast<int>(g.Ship->Y);
    EXPECT_GT(Count(play, sx - 32, sy - 32, sx + 32, sy + 32, kLit), 300);
    int aliensSeen = 0;
    for (const TEnemyObj* e : g.Enemies) {
        const int ex = static_cast<int>(e->X), ey = static_cast<int>(e->Y);
        aliensSeen += Count(play, ex - 20, ey - 20, ex + 20, ey + 20, kLit) > 100 ? 1 : 0;
    }
    EXPECT_EQ(aliensSeen, 48);
    EXPECT_EQ(Count(play, 380, 384, 644, 430, kOrange), 0);

    // Paused: "Pause" and the two grey hints.
    g.Paused = true;
    const Frame paused = screen->Draw("play_paused");
    EXPECT_GT(Count(paused, 400, 484, 624, 530, kOrange), 200);
    EXPECT_GT(Count(paused, 400, 534, 624, 559, kGrey), 100);
    EXPECT_GT(Count(paused, 380, 559, 644, 590, kGrey), 100);

    // Game over, even when paused: only "Game Over".
    g.Ship->Lives = 0;
    g.Ship->Die();
    ASSERT_TRUE(g.GameOver);
    const Frame over = screen->Draw("play_game_over");
    EXPECT_GT(Count(over, 400, 384, 624, 430, kOrange), 300);
    EXPECT_NE(Cell(over, 400, 384, 224, 46), Cell(ready, 400, 384, 224, 46));  // not "Get Ready"
    EXPECT_EQ(Count(over, 380, 470, 644, 600, kLit), 0);
    EXPECT_EQ(Count(over, 20, 736, 200, 768, kLit), 0);  // no life icons at -1
}

// With flashing reduced the blinking prompt and the new ship's blinking hold still: the prompt
// shows in both halves of its period, a protected ship is drawn half transparent in the frames
// it would blink away, and the world is the same as without the switch.
TEST_P(ScreenDraw, ReducedFlashingHoldsThePromptAndTheNewShipSteady) {
    struct Reduced {
        Reduced() { ReduceFlashing = true; }
        ~Reduced() { ReduceFlashing = false; }
    };
    TGame& g = screen->G();
    g.State = gsMenu;
    ElapsedMs = 400;  // the prompt's dark half
    EXPECT_EQ(Count(screen->Draw("title_blink"), 380, 708, 644, 742, kCyan), 0);
    {
        const Reduced reduced;
        for (uint32_t t : {200u, 400u, 600u, 800u}) {
            ElapsedMs = t;
            EXPECT_GT(Count(screen->Draw("title_reduced"), 380, 708, 644, 742, kCyan), 300) << t;
        }
    }

    g.NewGame();
    // A frame it blinks away in, once it is wholly on the screen.
    auto blinkedAway = [&] {
        return g.Ship->IsActive() && g.Ship->IsProtected() && !g.Ship->Visible && g.Ship->Y + 32 <= kH;
    };
    for (int i = 0; i < 400 && !blinkedAway(); ++i) screen->Step(1);
    ASSERT_TRUE(blinkedAway()) << g.Ship->Y;
    const int sx = static_cast<int>(g.Ship->X), sy = static_cast<int>(g.Ship->Y);
    // The light of the ship's square, all channels summed.
    auto light = [&](const Frame& f) {
        long sum = 0;
        for (const uint8_t byte : Cell(f, sx - 32, sy - 32, 64, kH - (sy - 32) < 64 ? kH - (sy - 32) : 64)) sum += byte;
        return sum;
    };
    const uint64_t world = WorldDigest(g);
    const long away = light(screen->Draw("ship_blinked_away"));
    long half = 0;
    {
        const Reduced reduced;
        half = light(screen->Draw("ship_reduced"));
    }
    EXPECT_EQ(WorldDigest(g), world);
    // Once protection is over the ship is drawn as it always is, with the switch or without.
    for (int i = 0; i < 400 && g.Ship->IsProtected(); ++i) screen->Step(1);
    ASSERT_TRUE(g.Ship->IsActive() && g.Ship->Visible);
    ASSERT_EQ(static_cast<int>(g.Ship->X), sx);
    const Frame plain = screen->Draw("ship");
    Frame reducedFrame;
    {
        const Reduced reduced;
        reducedFrame = screen->Draw("ship_reduced_unprotected");
    }
    EXPECT_TRUE(plain == reducedFrame);
    // Half transparent: about half of the ship's own light over what lies under it.
    const long full = light(plain);
    ASSERT_GT(full, away);
    EXPECT_GT(half - away, (full - away) * 3 / 10) << away << " " << half << " " << full;
    EXPECT_LT(half - away, (full - away) * 7 / 10) << away << " " << half << " " << full;
}

TEST_P(ScreenDraw, HelpScreenBlocksAndScoreBar) {
    TGame& g = screen->G();
    g.State = gsHelp;
    g.Score = 4321;
    const Frame f = screen->Draw("help");
    EXPECT_GT(Count(f, 440, 80, 584, 120, kOrange), 100);     // "Keys:"
    EXPECT_GT(Count(f, 300, 120, 724, 420, kWhite), 3000);    // nine key lines
    EXPECT_EQ(Count(f, 0, 120, 200, 420, kLit), 0);           // centred block
    EXPECT_GT(Count(f, 420, 450, 604, 490, kCyan), 100);      // "Credits:"
    EXPECT_GT(Count(f, 300, 490, 724, 600, kWhite), 1000);    // three credits lines
    EXPECT_GT(Count(f, 400, 615, 624, 655, kOrange), 100);    // "Technology:"
    EXPECT_GT(Count(f, 250, 655, 774, 720, kWhite), 800);     // two technology lines
    EXPECT_EQ(Count(f, 0, 655, 200, 700, kLit), 0);
    EXPECT_GT(Count(f, 30, 718, 260, 746, kLit), 100);        // "ESC - Back to menu"
    EXPECT_GT(Count(f, 20, 0, 120, 34, kOrange), 60);          // the score
}

TEST_P(ScreenDraw, BackgroundScrollsDownAndRepeats) {
    screen.reset();
    screen = std::make_unique<ScreenFixture>(GetParam(), true);
    TGame& g = screen->G();
    g.State = gsLogo1;
    screen->Replace(TexLogo, 4, 4, 0u);
    g.BgScroll = 0;
    const Frame a = screen->Draw("background_0");
    g.BgScroll = 0.25f;
    const Frame b = screen->Draw("background_25");
    EXPECT_GT(Count(a, 0, 0, kW, kH, kLit), 1000);
    // A quarter of the texture is 192 rows of the screen: the picture moved down by 192.
    int mismatched = 0;
    for (int y = 0; y + 192 < kH; y += 7)
        for (int x = 0; x < kW; x += 5) {
            const uint8_t* p = &a[(size_t(y) * kW + size_t(x)) * 4];
            const uint8_t* q = &b[(size_t(y + 192) * kW + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) mismatched += std::abs(int(p[c]) - int(q[c])) > 2 ? 1 : 0;
        }
    EXPECT_EQ(mismatched, 0);
}

// After the game's drawing, sampler 0 clamps again and the sprite shader is off: a texture half
// red, half green drawn with U running to 2 shows green (the clamped edge) on its right half, in
// exactly its texel colours.
TEST_P(ScreenDraw, DrawLeavesSamplerClampedAndShaderOff) {
    TGame& g = screen->G();
    g.NewGame();
    screen->Step(250);
    TTirraTexture probe(&screen->gpu.render);
    probe.AssignTexture(test::MakeTexture(screen->gpu.render.Device, 8, 8,
                                          [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF00FF00u; }),
                        8, 8);
    screen->gpu.render.BeginRender();
    screen->gpu.Clear(0xFF000000);
    screen->gpu.render.SetBlendMode(bmSrcAlpha);
    g.Draw();
    probe.DrawRect(100, 400, 300, 440, 0, 0, 2, 1, 0xFFFFFFFF);
    screen->gpu.render.FlushBuffer();
    const Frame f = screen->gpu.ReadBack();
    screen->gpu.render.EndRender();
    EXPECT_EQ(GpuTestRender::Pixel(f, kW, 120, 420), 0xFFFF0000u);
    EXPECT_EQ(GpuTestRender::Pixel(f, kW, 230, 420), 0xFF00FF00u);  // U 1.3: wrap would give red
    EXPECT_EQ(GpuTestRender::Pixel(f, kW, 280, 420), 0xFF00FF00u);
}

INSTANTIATE_TEST_SUITE_P(Shaders, ScreenDraw, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithShaders" : "WithoutShaders"; });

}  // namespace
}  // namespace wendry
