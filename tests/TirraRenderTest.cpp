// TTirraRender on the real GL device: batch and flush rules, the blend and stage caches,
// rotation geometry, culling, blend modes and render targets read back as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ScopedDeviceOptions.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::GpuTestRender;

// Channel-wise comparison with a tolerance of one level (blending rounds).
bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
    // Each of the four bytes is compared on its own. For example, 0xFF808080 and 0xFF817F80 pass
    // at tolerance 1, while 0xFF808080 and 0xFF828080 do not.
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

class TirraRenderTest : public ::testing::Test {
protected:
    // A fatal failure here stops the test body from running without a device.
    void SetUp() override { ASSERT_TRUE(gpu.Ready()); }
    D3DWENDRY_STATS Stats() { return gpu.render.Device->GetCurrentStats(); }
    // Each call reads back the whole 1024-wide back buffer again, using 1024 as the row stride.
    uint32_t At(int x, int y) { return GpuTestRender::Pixel(gpu.ReadBack(), 1024, x, y); }
    // A one-texel white texture on stage 0, so vertex colours show as they are.
    void BindWhite() {
        // The texture is kept in a member so TearDown can release it.
        white = test::MakeTexture(gpu.render.Device, 1, 1, [](int, int) { return 0xFFFFFFFFu; });
        gpu.render.SetTexture(0, white);
    }
    void TearDown() override {
        // All eight stages are unbound before the release, so the renderer no longer points at a
        // freed texture.
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
        if (white) white->Release();
    }

    GpuTestRender gpu;
    IDirect3DTexture9* white = nullptr;
};

TEST_F(TirraRenderTest, NinetyNineRectanglesGiveOneDrawOf198Triangles) {
    const D3DWENDRY_STATS before = Stats();
    // The batch holds 99 rectangles (594 vertices), so 98 additions leave it pending without a
    // draw.
    for (int i = 0; i < 98; ++i) gpu.render.AddRect(i, 0, i + 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls);
    // The 99th rectangle fills the batch and flushes it as one draw of 99 x 2 = 198 triangles,
    // leaving VertexCount at 0.
    gpu.render.AddRect(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls + 1);
    EXPECT_EQ(Stats().primitives, before.primitives + 198);
    EXPECT_EQ(gpu.render.VertexCount, 0u);
    // The 100th rectangle starts a new batch of 6 vertices and does not draw.
    gpu.render.AddRect(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(gpu.render.VertexCount, 6u);
    EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls + 1);
    // An empty batch draws nothing.
    gpu.render.FlushBuffer();
    const uint32_t calls = Stats().drawPrimitiveCalls;
    // The first flush drew the pending rectangle, so this second one finds nothing to draw.
    gpu.render.FlushBuffer();
    EXPECT_EQ(Stats().drawPrimitiveCalls, calls);
}

TEST_F(TirraRenderTest, BlendModeCacheSkipsUnchangedModesAndFlushesOnChange) {
    DWORD value = 0;
    // At start the cached mode is bmNone, yet the device has blending on with ONE/ZERO, which
    // produces the same result as no blending.
    EXPECT_EQ(gpu.render.BlendMode, bmNone);
    gpu.render.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    gpu.render.Device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_ONE));
    gpu.render.Device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_ZERO));

    gpu.render.AddRect(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    D3DWENDRY_STATS before = Stats();
    gpu.render.SetBlendMode(bmNone);  // unchanged: no flush, no device call
    EXPECT_EQ(gpu.render.VertexCount, 6u);
    EXPECT_EQ(Stats().stateChanges, before.stateChanges);

    // A value outside the known modes still flushes and is cached, but it changes no render state.
    gpu.render.SetBlendMode(TTirraBlendMode(7));  // flushes, stores 7, sets nothing
    EXPECT_EQ(gpu.render.VertexCount, 0u);
    EXPECT_EQ(gpu.render.BlendMode, 7);
    EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls + 1);
    EXPECT_EQ(Stats().stateChanges, before.stateChanges);

    gpu.render.SetBlendMode(bmMul);
    gpu.render.Device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_ZERO));
    gpu.render.Device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_SRCCOLOR));
    // Turning blending off leaves the last factors on the device, so the destination factor still
    // reads SRCCOLOR.
    gpu.render.SetBlendMode(bmNone);  // leaves the factors alone
    gpu.render.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD(FALSE));
    gpu.render.Device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, DWORD(D3DBLEND_SRCCOLOR));
}

TEST_F(TirraRenderTest, EachBlendModeGivesTheExpectedColourOverAKnownBackground) {
    BindWhite();
    const uint32_t background = 0xFF4080C0, source = 0x80C06020;  // source alpha 128
    struct Case {
        TTirraBlendMode mode;
        uint32_t expected;  // 0xFFRRGGBB of the result (the back buffer has no alpha)
    };
    auto mix = [](double s, double d) { return uint32_t(std::lround(std::min(255.0, s + d))); };
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; };
    // Source alpha 128 gives a = 0.502. Under bmSrcAlpha, red is 192 x 0.502 + 64 x 0.498, which
    // is about 128.3 and rounds to 0x80.
    const double a = 128 / 255.0;
    const double sr = 0xC0, sg = 0x60, sb = 0x20, dr = 0x40, dg = 0x80, db = 0xC0;
    // mix clamps at 255. For example, bmAdd red is 0xC0 + 0x40 = 256, which becomes 0xFF. bmMul
    // red is 64 x 192 / 255 = 48.2, which becomes 48.
    const Case cases[] = {
        {bmNone, rgb(0xC0, 0x60, 0x20)},
        {bmAdd, rgb(mix(sr, dr), mix(sg, dg), mix(sb, db))},
        {bmSrcAlpha, rgb(mix(sr * a, dr * (1 - a)), mix(sg * a, dg * (1 - a)), mix(sb * a, db * (1 - a)))},
        {bmSrcAlphaAdd, rgb(mix(sr * a, dr), mix(sg * a, dg), mix(sb * a, db))},
        {bmMul, rgb(mix(0, dr * sr / 255), mix(0, dg * sg / 255), mix(0, db * sb / 255))},
        {bmSrcColor, rgb(mix(sr * sr / 255, dr * (1 - sr / 255)), mix(sg * sg / 255, dg * (1 - sg / 255)),
                         mix(sb * sb / 255, db * (1 - sb / 255)))},
        {bmSrcColorAdd, rgb(mix(sr * sr / 255, dr), mix(sg * sg / 255, dg), mix(sb * sb / 255, db))},
    };
    for (const Case& c : cases) {
        // Switching to bmNone first flushes anything still batched under the previous mode before
        // the clear. It also makes the next SetBlendMode a real change, so the cache cannot skip
        // it.
        gpu.render.SetBlendMode(bmNone);
        gpu.Clear(background);
        gpu.render.SetBlendMode(c.mode);
        gpu.render.AddRect(10, 10, 20, 20, 0, 0, 1, 1, source);
        // A tolerance of 2 allows for the GPU's rounding of fractional products.
        EXPECT_TRUE(Near(At(15, 15), c.expected, 2))
            << "mode " << int(c.mode) << ": got " << std::hex << At(15, 15) << " expected " << c.expected;
    }
}

TEST_F(TirraRenderTest, ReversedRectanglesAreCulledUnlessBothAxesAreReversed) {
    BindWhite();
    struct Case {
        double x1, y1, x2, y2;
        bool drawn;
    };
    // Reversing only x or only y flips the triangles' winding, so they are culled. Reversing both
    // is a half turn, which keeps the winding, so the rectangle is drawn.
    const Case cases[] = {
        {100, 100, 120, 120, true},
        {120, 100, 100, 120, false},
        {100, 120, 120, 100, false},
        {120, 120, 100, 100, true},
    };
    for (const Case& c : cases) {
        gpu.Clear(0xFF000000);
        gpu.render.AddRect(c.x1, c.y1, c.x2, c.y2, 0, 0, 1, 1, 0xFFFF0000);
        EXPECT_EQ(At(110, 110) == 0xFFFF0000u, c.drawn) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(TirraRenderTest, AddRectRotCentresTheRectangleOnItsFirstCorner) {
    struct Case {
        double angle, scale;
        float left, top, right, bottom;
    };
    // The boxes show that the rectangle is 64 x 32, taken from the second corner minus the first,
    // and centred on (100, 100). At 0 degrees that gives 68..132 by 84..116. At 90 degrees the
    // extents swap. At scale 2 the half sizes become 64 and 32, giving 36..164 by 68..132.
    const Case cases[] = {
        {0, 1, 68, 84, 132, 116},
        {90, 1, 84, 68, 116, 132},
        {0, 2, 36, 68, 164, 132},
    };
    for (const Case& c : cases) {
        // Resetting the count makes Vertices[0..5] hold only this rectangle, and nothing is drawn.
        gpu.render.VertexCount = 0;
        gpu.render.AddRectRot(100, 100, 164, 132, c.angle, c.scale, 0, 0, 1, 1, 0xFFFFFFFF);
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (int i = 0; i < 6; ++i) {
            const TTirraVertex& v = gpu.render.Vertices[i];
            left = std::min(left, v.X), right = std::max(right, v.X);
            top = std::min(top, v.Y), bottom = std::max(bottom, v.Y);
        }
        EXPECT_NEAR(left, c.left, 1e-3) << c.angle << " " << c.scale;
        EXPECT_NEAR(top, c.top, 1e-3);
        EXPECT_NEAR(right, c.right, 1e-3);
        EXPECT_NEAR(bottom, c.bottom, 1e-3);
    }
    // Clears the last rectangle so it is not drawn when the batch is next flushed.
    gpu.render.VertexCount = 0;
}

TEST_F(TirraRenderTest, TangentFrameIsUnitForRectanglesAndFiniteForDegenerateOnes) {
    struct Case {
        double x1, y1, x2, y2, u1, v1, u2, v2, scale;
        bool regular;
        D3DVECTOR tangent, binormal, normal;
    };
    // Flipping V reverses the binormal and the normal, so the frame follows the texture's
    // orientation. In the degenerate cases only unit length and finiteness are checked, since no
    // direction follows from the geometry.
    const Case cases[] = {
        {0, 0, 10, 10, 0, 0, 1, 1, 1, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {0, 0, 10, 10, 0, 1, 1, 0, 1, true, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {0, 0, 10, 10, 0.5, 0, 0.5, 1, 1, false, {}, {}, {}},  // empty U range
        {0, 0, 10, 10, 0, 0.5, 1, 0.5, 1, false, {}, {}, {}},  // empty V range
        {5, 5, 5, 5, 0, 0, 1, 1, 1, false, {}, {}, {}},        // zero size
        {0, 0, 10, 10, 0, 0, 1, 1, 0, false, {}, {}, {}},      // scale 0
    };
    for (const Case& c : cases) {
        gpu.render.VertexCount = 0;
        gpu.render.AddRectRot(c.x1, c.y1, c.x2, c.y2, 0, c.scale, c.u1, c.v1, c.u2, c.v2, 0xFFFFFFFF);
        for (int i = 0; i < 6; ++i) {
            const TTirraVertex& v = gpu.render.Vertices[i];
            for (const D3DVECTOR& w : {v.Tangent, v.Binormal, v.Normal}) {
                ASSERT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
                EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), 1.0, 1e-5);
            }
            // Only one component of each vector is compared. Together with the unit-length check
            // above, that is enough to fix the vector.
            if (c.regular) {
                EXPECT_NEAR(v.Tangent.x, c.tangent.x, 1e-6);
                EXPECT_NEAR(v.Binormal.y, c.binormal.y, 1e-6);
                EXPECT_NEAR(v.Normal.z, c.normal.z, 1e-6);
            }
        }
    }
    gpu.render.VertexCount = 0;
}

TEST_F(TirraRenderTest, StageCacheFlushesOnlyOnChangedBindings) {
    IDirect3DTexture9* a = test::MakeTexture(gpu.render.Device, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    {
        TTirraTexture three(&gpu.render), one(&gpu.render);
        three.AddTexture(0, a);
        three.AddTexture(1, a);
        three.AddTexture(2, a);
        three.TextureWidth = three.TextureHeight = three.SpriteWidth = three.SpriteHeight = 4;
        one.AddTexture(0, a);
        one.TextureWidth = one.TextureHeight = one.SpriteWidth = one.SpriteHeight = 4;

        // three binds stages 0-2 and one binds only stage 0, all with the same texture a.
        three.Draw(0, 0, 0xFFFFFFFF);
        const D3DWENDRY_STATS before = Stats();
        three.Draw(8, 0, 0xFFFFFFFF);  // same bindings: no flush
        EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls);
        // Drawing one sets stages 1 and 2 to null. The changed bindings flush the batch drawn
        // under three once before the new rectangle is added.
        one.Draw(16, 0, 0xFFFFFFFF);  // unbinds stages 1 and 2: one flush
        EXPECT_EQ(Stats().drawPrimitiveCalls, before.drawPrimitiveCalls + 1);
        EXPECT_EQ(gpu.render.ActiveTextures[1], nullptr);
        EXPECT_EQ(gpu.render.ActiveTextures[2], nullptr);
        EXPECT_EQ(gpu.render.ActiveTextures[0], a);
        gpu.render.FlushBuffer();
    }
    // The inner scope ends both TTirraTexture objects before a is released.
    a->Release();
}

TEST_F(TirraRenderTest, DrawsUnderUnchangedStateMergeIntoOneGlDraw) {
    BindWhite();
    gpu.render.FlushBuffer();
    const D3DWENDRY_STATS before = Stats();
    for (int i = 0; i < 1000; ++i) gpu.render.AddRect(i % 1000, 0, i % 1000 + 4, 4, 0, 0, 1, 1, 0xFFFFFFFF);
    gpu.render.FlushBuffer();
    gpu.ReadBack();  // reading pixels ends the merged draw
    const D3DWENDRY_STATS after = Stats();
    // 1000 rectangles at 99 per batch give 10 full flushes (990 rectangles) plus a final flush of
    // 10, so 11 DrawPrimitive calls reach a single GL draw.
    EXPECT_EQ(after.drawPrimitiveCalls - before.drawPrimitiveCalls, 11u);  // 10 x 99 + 10
    EXPECT_EQ(after.glDrawCalls - before.glDrawCalls, 1u);
}

// More vertices than one stream buffer holds: drawing moves on to the other buffer and back,
// and every sprite still lands where it belongs.
TEST_F(TirraRenderTest, SpritesDrawCorrectlyAcrossStreamBufferSwitches) {
    BindWhite();
    gpu.render.SetBlendMode(bmNone);
    for (int round = 0; round < 4; ++round) {
        gpu.Clear(0xFF000000);
        // 12000 rectangles make 72000 vertices.
        for (int i = 0; i < 12000; ++i) {
            const int x = (i * 7) % 1000, y = (i * 13) % 700;
            gpu.render.AddRect(x, y, x + 2, y + 2, 0, 0, 1, 1, 0xFF00FF00);
        }
        // Red is 0x3F, 0x7F, 0xBF and 0xFF in rounds 0 to 3, so a stale pixel from an earlier
        // round cannot match.
        const uint32_t colour = 0xFF000000u | uint32_t(0x40 * (round + 1) - 1) << 16;
        gpu.render.AddRect(1010, 750, 1020, 760, 0, 0, 1, 1, colour);
        EXPECT_EQ(At(1015, 755), colour) << "round " << round;
        // i = 1 places a 2 x 2 rectangle at (7, 13), early in the stream, so it checks geometry
        // written before the buffer switches.
        EXPECT_EQ(At(7, 13), 0xFF00FF00u) << "round " << round;
    }
}

TEST_F(TirraRenderTest, RenderTargetDrawnBackCoversTheScreenTexelForPixel) {
    // Red holds x and green holds y, so a shift of one texel in either direction changes the
    // value.
    auto pattern = [](int x, int y) { return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x5Au; };
    IDirect3DTexture9* source = test::MakeTexture(gpu.render.Device, 1024, 1024, pattern);
    gpu.render.CreateRenderTarget(1024, 768, 0);
    ASSERT_NE(gpu.render.RenderTargetSurfaces[0], nullptr);
    {
        TTirraTexture image(&gpu.render), target(&gpu.render);
        image.AssignTexture(source, 1024, 768);
        // The texture has 1024 rows while the sprite covers 768 of them. TextureHeight is set to
        // the texture's real height after AssignTexture.
        image.TextureHeight = 1024;
        target.AssignTexture(gpu.render.GetRenderTargetTexture(0), 1024, 768);

        gpu.render.SetBlendMode(bmNone);
        gpu.render.BeginRender();
        gpu.render.RenderToTarget(true, 0);
        image.Draw(0, 0, 0xFFFFFFFF);
        gpu.render.RenderToTarget(false, 0);
        // The target is read directly, before it is drawn back to the screen. This separates
        // errors made while drawing into the target from errors made while showing it.
        const std::vector<uint8_t> drawn = gpu.ReadBack(gpu.render.RenderTargetSurfaces[0]);
        gpu.Clear(0xFF000000);
        target.Draw(0, 0, 0xFFFFFFFF);
        const std::vector<uint8_t> shown = gpu.ReadBack();
        int wrongTarget = 0, wrongScreen = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                wrongTarget += GpuTestRender::Pixel(drawn, 1024, x, y) != pattern(x, y);
                wrongScreen += GpuTestRender::Pixel(shown, 1024, x, y) != pattern(x, y);
            }
        EXPECT_EQ(wrongTarget, 0);
        EXPECT_EQ(wrongScreen, 0);

        // Drawing into a target does not present.
        gpu.render.RenderToTarget(true, 0);
        gpu.render.EndRender();
        // Only checks that the pending batch was drawn while the target was bound.
        EXPECT_GT(gpu.render.Device->GetCurrentStats().drawPrimitiveCalls, 0u);
        gpu.render.RenderToTarget(false, 0);
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
}

// The bloom pass draws the render target's texture into the render target itself: each
// rectangle reads the target as it was before the rectangle was drawn.
TEST_F(TirraRenderTest, DrawingATargetIntoItselfReadsItsPreviousContent) {
    auto pattern = [](int x, int y) { return 0xFF000000u | uint32_t(x * 3 & 0xFF) << 16 | uint32_t(y & 0xFF) << 8; };
    IDirect3DTexture9* source = test::MakeTexture(gpu.render.Device, 128, 128, pattern);
    gpu.render.CreateRenderTarget(1024, 768, 1);  // the projection is the back buffer's
    {
        TTirraTexture image(&gpu.render), target(&gpu.render);
        image.AssignTexture(source, 128, 128);
        target.AssignTexture(gpu.render.GetRenderTargetTexture(1), 1024, 768);
        gpu.render.SetBlendMode(bmNone);
        // Point filtering makes each texel read exact, whereas linear filtering would mix
        // neighbouring texels along the shifted draw.
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        gpu.render.RenderToTarget(true, 1);
        image.Draw(0, 0, 0xFFFFFFFF);
        // Each pixel x reads the target's texel x - 1. The expected result holds only if the texel
        // is read as it was before this rectangle.
        target.Draw(1, 0, 0xFFFFFFFF);  // shifted one pixel right onto itself
        const std::vector<uint8_t> shifted = gpu.ReadBack();
        gpu.render.RenderToTarget(false, 0);
        int wrong = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 1; x < 128; ++x) wrong += GpuTestRender::Pixel(shifted, 1024, x, y) != pattern(x - 1, y);
        EXPECT_EQ(wrong, 0);
        // Puts back the linear filters that this test replaced.
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
}

TEST_F(TirraRenderTest, PresentScalesTheWholeBackBufferToTheWindow) {
    GpuTestRender small(test::GpuTestOptions{640, 480});
    ASSERT_TRUE(small.Ready());
    // Quadrants of four colours.
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (int q = 0; q < 4; ++q) {
        // The back buffer is 1024 x 768, so each quadrant is 512 x 384.
        const D3DRECT rect{(q % 2) * 512, (q / 2) * 384, (q % 2) * 512 + 512, (q / 2) * 384 + 384};
        small.render.Device->Clear(1, &rect, D3DCLEAR_TARGET, colours[q], 1.0f, 0);
    }
    small.render.BeginRender();
    small.render.EndRender();
    std::vector<uint8_t> window;
    UINT w = 0, h = 0;
    ASSERT_EQ(small.render.Device->ReadPresentedPixels(window, &w, &h), D3D_OK);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 480u);
    // The scale to 640 x 480 is 0.625. Window pixel (160, 120) maps to back-buffer pixel (256,
    // 192) in quadrant 0, and the other probes land in the middle of their own quadrants.
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 160, 120), colours[0]);
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 480, 120), colours[1]);
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 160, 360), colours[2]);
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 480, 360), colours[3]);
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 0, 0), colours[0]);
    EXPECT_EQ(GpuTestRender::Pixel(window, 640, 639, 479), colours[3]);
}

// On a screen of another shape (fullscreen at the desktop's resolution) the picture keeps its
// 4:3 shape: black bars, the whole frame inside them, nothing cut off or stretched.
TEST_F(TirraRenderTest, PresentLetterboxesThePictureOnOtherShapes) {
    struct Case { const char* shape; int width, height; int x, y, w, h; };
    // For 16:9, the height is 720 and the width is 720 x 4 / 3 = 960, offset by (1280 - 960) / 2 =
    // 160. For 5:4, the width is 1280 and the height is 960, offset by (1024 - 960) / 2 = 32.
    const Case cases[] = {
        {"4:3", 1280, 960, 0, 0, 1280, 960},
        {"16:9", 1280, 720, 160, 0, 960, 720},
        {"5:4", 1280, 1024, 0, 32, 1280, 960},
    };
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        GpuTestRender screen(test::GpuTestOptions{c.width, c.height});
        ASSERT_TRUE(screen.Ready());
        for (int q = 0; q < 4; ++q) {
            const D3DRECT rect{(q % 2) * 512, (q / 2) * 384, (q % 2) * 512 + 512, (q / 2) * 384 + 384};
            screen.render.Device->Clear(1, &rect, D3DCLEAR_TARGET, colours[q], 1.0f, 0);
        }
        screen.render.BeginRender();
        screen.render.EndRender();
        std::vector<uint8_t> shown;
        UINT w = 0, h = 0;
        ASSERT_EQ(screen.render.Device->ReadPresentedPixels(shown, &w, &h), D3D_OK);
        ASSERT_EQ(int(w), c.width);
        ASSERT_EQ(int(h), c.height);
        // Every pixel outside the rectangle is black; its corners and quadrants hold the frame's.
        int lit = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                if (!inside) lit += GpuTestRender::Pixel(shown, c.width, x, y) != 0xFF000000u;
            }
        EXPECT_EQ(lit, 0);
        const int right = c.x + c.w - 1, bottom = c.y + c.h - 1;
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, c.x, c.y), colours[0]);
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, right, c.y), colours[1]);
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, c.x, bottom), colours[2]);
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, right, bottom), colours[3]);
        // The quarter and three-quarter points land in the middles of the top-left and
        // bottom-right quadrants.
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, c.x + c.w / 4, c.y + c.h / 4), colours[0]);
        EXPECT_EQ(GpuTestRender::Pixel(shown, c.width, c.x + 3 * c.w / 4, c.y + 3 * c.h / 4), colours[3]);
    }
}

std::vector<DWORD> ReadTokens(const char* path) {
    // A missing file reads as no bytes, which gives an empty vector. Trailing bytes past the last
    // multiple of four are dropped.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<DWORD> tokens(bytes.size() / 4);
    if (!tokens.empty()) std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

// The game's normal-and-specular shaders behind the batch: attributes bound by usage, the
// projection in c0-c3, and the sprite covering exactly its pixels.
TEST_F(TirraRenderTest, GameShadersDrawSpritesOnTheirPixels) {
    // Skipped when the device reports pixel shader version below 2.
    if (D3DSHADER_VERSION_MAJOR(gpu.render.DeviceCaps.PixelShaderVersion) < 2) GTEST_SKIP() << "no shaders";
    const std::vector<DWORD> vsCode = ReadTokens("data/shader/vs_normalspecular.bin");
    const std::vector<DWORD> psCode = ReadTokens("data/shader/ps_normalspecular.bin");
    ASSERT_FALSE(vsCode.empty());
    ASSERT_FALSE(psCode.empty());
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DDevice9* device = gpu.render.Device;
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), &vs, UINT(vsCode.size())), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(psCode.data(), &ps, UINT(psCode.size())), D3D_OK);
    D3DMATRIX projection{};
    device->GetTransform(D3DTS_PROJECTION, &projection);
    device->SetVertexShaderConstantF(0, &projection._11, 4);
    const float lights[3][4] = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    device->SetVertexShaderConstantF(4, &lights[0][0], 3);
    IDirect3DTexture9* colour = test::MakeTexture(device, 64, 64, [](int, int) { return 0xFFC0C0C0u; });
    // The normal texture's colour 0x8080FF is the usual encoding of a flat normal facing +z.
    IDirect3DTexture9* normal = test::MakeTexture(device, 64, 64, [](int, int) { return 0xFF8080FFu; });
    {
        TTirraTexture sprite(&gpu.render);
        sprite.AddTexture(0, colour);
        sprite.AddTexture(1, normal);
        sprite.AddTexture(2, colour);
        sprite.TextureWidth = sprite.TextureHeight = sprite.SpriteWidth = sprite.SpriteHeight = 64;
        gpu.render.SetBlendMode(bmSrcAlpha);
        gpu.Clear(0xFF000000);
        // Flushing before the shaders are bound keeps earlier batched geometry from being drawn
        // with them.
        gpu.render.FlushBuffer();
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        sprite.Draw(100, 50, 0xFFFFFFFF);
        // Flushing again draws the sprite while the shaders are still bound.
        gpu.render.FlushBuffer();
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        const std::vector<uint8_t> pixels = gpu.ReadBack();
        int outsideDrawn = 0, insideBlack = 0;
        // Scans a margin of at least five pixels around the 64 x 64 sprite at (100, 50).
        for (int y = 45; y < 120; ++y)
            for (int x = 95; x < 170; ++x) {
                const bool inside = x >= 100 && x < 164 && y >= 50 && y < 114;
                const bool black = GpuTestRender::Pixel(pixels, 1024, x, y) == 0xFF000000u;
                outsideDrawn += !inside && !black;
                insideBlack += inside && black;
            }
        EXPECT_EQ(outsideDrawn, 0);
        EXPECT_EQ(insideBlack, 0);
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
    colour->Release();
    normal->Release();
    vs->Release();
    ps->Release();
}

TEST_F(TirraRenderTest, ShaderFilesThatCannotBeUsedSayWhichAndWhy) {
    if (D3DSHADER_VERSION_MAJOR(gpu.render.DeviceCaps.PixelShaderVersion) < 2) GTEST_SKIP() << "no shaders";
    test::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    };
    const std::vector<DWORD> vertex = ReadTokens("data/shader/vs_normalspecular.bin");
    // The three cases are a missing file, a short byte string that is no usable pixel shader, and
    // a valid vertex shader passed where a pixel shader is expected.
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {dir.File("missing.bin"), "missing or empty"},
        {write("damaged.bin", std::string("\x00\x02\xFF\xFF\x42\x42\x42\x42", 8)), "refused"},
        {write("vertex.bin", std::string(reinterpret_cast<const char*>(vertex.data()), vertex.size() * 4)), "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TTirraShader shader(&gpu.render);
        shader.LoadPixelShader(c.file);
        EXPECT_EQ(shader.PixelShader, nullptr);
        // Error must contain both the path and the reason, and PixelShader must stay null.
        EXPECT_NE(shader.Error.find(c.file), std::string::npos) << shader.Error;
        EXPECT_NE(shader.Error.find(c.reason), std::string::npos) << shader.Error;
    }
    TTirraShader good(&gpu.render);
    // A usable pair leaves Error empty and sets PixelShader.
    good.LoadShaders("data/shader/vs_normalspecular.bin", "data/shader/ps_bloom.bin");
    EXPECT_NE(good.PixelShader, nullptr);
    EXPECT_TRUE(good.Error.empty()) << good.Error;
}

TEST(TirraRender, FrameSizeZeroDoesNotFault) {
    const test::ScopedDeviceOptions options({.vsync = false});
    Window::Options windowOptions;
    windowOptions.visible = false;
    auto window = Window::Create(windowOptions);
    TTirraRender render;
    // A 0 x 0 frame makes initialisation fail, leaving Device null. The projection must still be
    // finite, with no inf or NaN from a zero size.
    render.Initialize(window.get(), 0, 0);
    EXPECT_EQ(render.Device, nullptr);
    EXPECT_TRUE(FAILED(render.LastResult));
    for (const float value : {render.ProjectionMatrix._11, render.ProjectionMatrix._22})
        EXPECT_TRUE(std::isfinite(value));
    render.BeginRender();
    // 200 rectangles exceed the 99-rectangle batch, so a flush is attempted with no device. This
    // line and every call after it must return without faulting.
    for (int i = 0; i < 200; ++i) render.AddRectRot(0, 0, 10, 10, 45, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    render.SetBlendMode(bmAdd);
    render.SetTexture(0, nullptr);
    render.CreateRenderTarget(16, 16, 0);
    render.RenderToTarget(true, 0);
    render.RenderToTarget(false, 0);
    // With no device, no render target texture exists.
    EXPECT_EQ(render.GetRenderTargetTexture(0), nullptr);
    render.EndRender();
}

}  // namespace
}  // namespace wendry
