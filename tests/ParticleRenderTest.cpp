// TParticleEngine drawing on the real GL device: additive sprites centred on each particle at its
// scale, frame and colour; the blend mode switched only while particles are drawn and restored;
// the last frame of a killed particle; the mended fade keeping red red on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/TirraTexture.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

using test::GpuTestRender;

constexpr double kFrame = 1.0 / 60.0;
constexpr uint32_t kBackground = 0xFF001000;

// A 128 x 32 sheet of four 32 x 32 frames: frame 1 is white, the others dim grey.
uint32_t Sheet(int x, int) { return x / 32 == 1 ? 0xFFFFFFFFu : 0xFF202020u; }

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

class ParticleRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu_.Ready());
        IDirect3DTexture9* raw = test::MakeTexture(gpu_.render.Device, 128, 32, Sheet);
        ASSERT_NE(raw, nullptr);
        sheet_ = std::make_unique<TTirraTexture>(&gpu_.render);
        sheet_->AssignTexture(raw, 128, 32);
        sheet_->PatternWidth = 32;
        sheet_->PatternHeight = 32;
        engine_ = std::make_unique<TParticleEngine>(&gpu_.render, sheet_.get());
        SetRandSeed(5);
        gpu_.render.BeginRender();
        gpu_.render.SetBlendMode(bmSrcAlpha);
        gpu_.Clear(kBackground);
    }
    void TearDown() override {
        if (gpu_.Ready()) gpu_.render.EndRender();
        engine_.reset();
        sheet_.reset();
    }

    int32_t Load(const TParticle& emitter, const TParticle& particle) {
        uint8_t bytes[kEffectFileSize];
        WriteParticleRecord(emitter, bytes);
        WriteParticleRecord(particle, bytes + kParticleRecordSize);
        return engine_->LoadEffect(bytes, sizeof bytes, "test.pee");
    }

    // A started record of Kind 2 is drawn as it stands: one sprite with exactly these values.
    void StartSprite(double x, double y, uint32_t color, int32_t size, uint16_t frame) {
        TParticle sprite;
        sprite.Kind = pkParticle;
        sprite.Life = 10;
        sprite.Color = color;
        sprite.Size = size;
        sprite.Frame = frame;
        engine_->StartEffect(Load(sprite, TParticle{}), false, x, y);
    }

    uint32_t PixelAfterDraw(int x, int y) {
        gpu_.render.FlushBuffer();
        const std::vector<uint8_t> rgba = gpu_.ReadBack();
        return GpuTestRender::Pixel(rgba, 1024, x, y);
    }

    std::vector<uint8_t> Frame() {
        gpu_.render.FlushBuffer();
        return gpu_.ReadBack();
    }

    GpuTestRender gpu_;
    std::unique_ptr<TTirraTexture> sheet_;
    std::unique_ptr<TParticleEngine> engine_;
};

TEST_F(ParticleRenderTest, SpriteIsCentredScaledTintedAndAddedToTheTarget) {
    StartSprite(200, 200, 0x80FF0000, 256, 1);  // half-transparent red, frame at its own size
    StartSprite(600, 300, 0xFF0000FF, 512, 1);  // opaque blue at twice the size
    engine_->Draw();
    const std::vector<uint8_t> rgba = Frame();
    auto at = [&](int x, int y) { return GpuTestRender::Pixel(rgba, 1024, x, y); };

    // Red x alpha 0.5 added to the background's green.
    const uint32_t centre = at(200, 200);
    EXPECT_NEAR(Channel(centre, 16), 128, 3);
    EXPECT_EQ(Channel(centre, 8), 0x10) << "the target's colour stays under an additive sprite";
    EXPECT_EQ(Channel(centre, 0), 0);
    // The 32-pixel frame covers 184..215 around the centre (pixel centres at integers).
    EXPECT_NEAR(Channel(at(185, 185), 16), 128, 3);
    EXPECT_NEAR(Channel(at(214, 214), 16), 128, 3);
    EXPECT_EQ(at(181, 200), kBackground);
    EXPECT_EQ(at(218, 200), kBackground);
    // Size 512 doubles it: 64 pixels wide about its centre.
    EXPECT_EQ(Channel(at(600, 300), 0), 255);
    EXPECT_EQ(Channel(at(570, 300), 0), 255);
    EXPECT_EQ(Channel(at(629, 300), 0), 255);
    EXPECT_EQ(at(564, 300), kBackground);
    EXPECT_EQ(at(636, 300), kBackground);
}

TEST_F(ParticleRenderTest, BlendModeIsSwitchedOnlyWhileParticlesAreDrawn) {
    gpu_.render.SetBlendMode(bmMul);
    const D3DWENDRY_STATS before = gpu_.render.Device->GetCurrentStats();
    engine_->Draw();  // empty: not even the blend mode is touched
    EXPECT_EQ(gpu_.render.BlendMode, bmMul);
    EXPECT_EQ(gpu_.render.Device->GetCurrentStats().stateChanges, before.stateChanges);

    TParticle emitter;
    emitter.Kind = pkEmitter;
    emitter.Life = 10;
    engine_->StartEffect(Load(emitter, TParticle{}), true, 300, 300);
    engine_->Draw();  // only an emitter: switched and restored, nothing drawn
    EXPECT_EQ(gpu_.render.BlendMode, bmMul);
    EXPECT_GT(gpu_.render.Device->GetCurrentStats().stateChanges, before.stateChanges);
    gpu_.render.SetBlendMode(bmSrcAlpha);
    EXPECT_EQ(PixelAfterDraw(300, 300), kBackground);
}

TEST_F(ParticleRenderTest, KilledParticlesAreDrawnOnceMore) {
    TParticle emitter;
    emitter.Kind = pkEmitter;
    emitter.Life = kFrame / 2;
    emitter.Rate = 60;
    TParticle particle;
    particle.Life = 10;
    particle.Size = 256;
    particle.SizeMax = 256;
    particle.Frame = 1;
    particle.ColorStart = 0xFF00FF00;
    engine_->StartEffect(Load(emitter, particle), false, 400, 400);
    engine_->Update(kFrame);
    engine_->KillAll();
    engine_->Draw();
    EXPECT_EQ(Channel(PixelAfterDraw(400, 400), 8), 255);
    engine_->Update(kFrame);
    EXPECT_TRUE(engine_->Particles.empty());
}

// With the fade's red and blue written back into their own bytes, a red spark fading out stays
// red on screen instead of turning blue after its first update.
TEST_F(ParticleRenderTest, FadingRedSparkStaysRed) {
    TParticle emitter;
    emitter.Kind = pkEmitter;
    emitter.Life = kFrame / 2;
    emitter.Rate = 60;
    TParticle particle;
    particle.Life = 10;
    particle.Size = 256;
    particle.SizeMax = 256;
    particle.Frame = 1;
    particle.ColorStart = 0xFFFF0000;
    particle.ColorEnd = 0x00FF0000;
    particle.ColorTime = 1;
    engine_->StartEffect(Load(emitter, particle), false, 500, 200);
    for (int i = 0; i < 10; ++i) engine_->Update(kFrame);
    engine_->Draw();
    const uint32_t pixel = PixelAfterDraw(500, 200);
    EXPECT_EQ(Channel(pixel, 16), 255);
    EXPECT_EQ(Channel(pixel, 0), 0);
}

// The player's reduced flashing: every particle's alpha scaled when drawn (so its additive glow),
// the particle itself left as it is.
TEST_F(ParticleRenderTest, AlphaScalesTheGlowAndLeavesTheParticle) {
    StartSprite(300, 300, 0xFFFF0000, 256, 1);  // opaque red
    StartSprite(700, 300, 0x80FF0000, 256, 1);  // half-transparent red
    struct Case { float alpha; int opaqueRed, halfRed; } const cases[] = {
        {1.0f, 255, 128}, {0.5f, 127, 64}, {0.25f, 63, 32}, {0.0f, 0, 0},
        {-1.0f, 0, 0},    {2.0f, 255, 128}, {std::nanf(""), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        gpu_.Clear(0xFF000000);
        engine_->Draw(c.alpha);
        const std::vector<uint8_t> rgba = Frame();
        EXPECT_NEAR(Channel(GpuTestRender::Pixel(rgba, 1024, 300, 300), 16), c.opaqueRed, 1);
        EXPECT_NEAR(Channel(GpuTestRender::Pixel(rgba, 1024, 700, 300), 16), c.halfRed, 1);
    }
    EXPECT_EQ(engine_->Particles[0]->Color, 0xFFFF0000u);
    EXPECT_EQ(engine_->Particles[1]->Color, 0x80FF0000u);
}

TEST_F(ParticleRenderTest, GameEffectsDrawAroundWhereTheyStart) {
    // The three effect files of the game, drawn from the real sheet frames' stand-in: something
    // lights up near the start point and nothing far from it.
    for (const char* name : {"data/particle/spark.pee", "data/particle/flash.pee", "data/particle/blueq.pee"}) {
        gpu_.Clear(0xFF000000);
        TParticleEngine engine(&gpu_.render, sheet_.get());
        engine.StartEffect(engine.LoadEffect(name), false, 512, 384);
        for (int i = 0; i < 6; ++i) engine.Update(kFrame);
        engine.Draw();
        const std::vector<uint8_t> rgba = Frame();
        int lit = 0, far = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                if ((GpuTestRender::Pixel(rgba, 1024, x, y) & 0xFFFFFF) == 0) continue;
                const bool near = std::abs(x - 512) < 160 && std::abs(y - 384) < 160;
                (near ? lit : far)++;
            }
        EXPECT_GT(lit, 50) << name;
        EXPECT_EQ(far, 0) << name;
        engine.KillAll();
        engine.Update(kFrame);
    }
}

}  // namespace
}  // namespace wendry
