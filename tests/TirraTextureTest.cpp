// TTirraTexture on the real GL device: texel-exact drawing, frame selection, stage binding.
#include <gtest/gtest.h>

#include "engine/TirraTexture.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

using test::GpuTestRender;

uint32_t Checker(int x, int y) {
    // Every texel differs from its neighbours, so any filtering or shift shows.
    const uint32_t r = uint32_t(x * 4), g = uint32_t(y * 4), b = ((x + y) & 1) ? 255u : 0u;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(TirraTexture, DrawReproducesTexelsExactlyAtIntegerPositions) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DTexture9* raw = test::MakeTexture(gpu.render.Device, 64, 64, Checker);
    ASSERT_NE(raw, nullptr);
    TTirraTexture texture(&gpu.render);
    texture.AssignTexture(raw, 64, 64);
    gpu.Clear(0xFF102030);
    gpu.render.SetBlendMode(bmSrcAlpha);
    gpu.render.BeginRender();
    texture.Draw(100, 50, 0xFFFFFFFF);
    const std::vector<uint8_t> pixels = gpu.ReadBack();
    int mismatches = 0;
    for (int y = 40; y < 124; ++y)
        for (int x = 90; x < 174; ++x) {
            const bool inside = x >= 100 && x < 164 && y >= 50 && y < 114;
            const uint32_t expected = inside ? Checker(x - 100, y - 50) : 0xFF102030u;
            if (GpuTestRender::Pixel(pixels, 1024, x, y) != expected) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    gpu.render.EndRender();
}

// A sheet whose frame (fx, fy) of frameW x frameH is one solid colour derived from its number
// in a row of perRow frames.
uint32_t FrameColour(int frame) { return 0xFF000000u | uint32_t(40 + frame * 20) << 16 | 0x3070u; }

TEST(TirraTexture, DrawFrameAndDrawFrameRotPickTheRightFrame) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    struct Case {
        int sheetW, sheetH, textureW, textureH, frameW, frameH, pattern;
        bool rotated;
    };
    const Case cases[] = {
        {256, 256, 256, 256, 64, 64, 5, false},  // column 1, row 1
        {128, 32, 128, 32, 32, 32, 2, false},    // one row of four
        {96, 64, 128, 64, 32, 32, 3, false},     // three per row: first frame of the second row
        {96, 64, 128, 64, 32, 32, 3, true},
    };
    for (const Case& c : cases) {
        const int perRow = c.sheetW / c.frameW;
        IDirect3DTexture9* raw = test::MakeTexture(gpu.render.Device, c.textureW, c.textureH, [&](int x, int y) {
            if (x >= c.sheetW || y >= c.sheetH) return 0xFFFFFFFFu;
            return FrameColour(y / c.frameH * perRow + x / c.frameW);
        });
        {
            TTirraTexture sheet(&gpu.render);
            sheet.AddTexture(0, raw);
            sheet.TextureWidth = c.textureW;
            sheet.TextureHeight = c.textureH;
            sheet.SpriteWidth = c.sheetW;
            sheet.SpriteHeight = c.sheetH;
            sheet.PatternWidth = c.frameW;
            sheet.PatternHeight = c.frameH;
            gpu.Clear(0xFF000000);
            if (c.rotated)
                sheet.DrawFrameRot(300, 300, 90, 1, uint16_t(c.pattern), 0xFFFFFFFF);
            else
                sheet.DrawFrame(300, 300, uint16_t(c.pattern), 0xFFFFFFFF);
            const std::vector<uint8_t> pixels = gpu.ReadBack();
            // The whole frame shows its colour: top-left corner placement, or centred when rotated.
            const int x0 = c.rotated ? 300 - c.frameH / 2 : 300, y0 = c.rotated ? 300 - c.frameW / 2 : 300;
            const int w = c.rotated ? c.frameH : c.frameW, h = c.rotated ? c.frameW : c.frameH;
            int wrong = 0;
            for (int y = y0 + 1; y < y0 + h - 1; ++y)
                for (int x = x0 + 1; x < x0 + w - 1; ++x) wrong += GpuTestRender::Pixel(pixels, 1024, x, y) != FrameColour(c.pattern);
            EXPECT_EQ(wrong, 0) << c.sheetW << "x" << c.sheetH << " pattern " << c.pattern << (c.rotated ? " rotated" : "");
            for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
        }
        raw->Release();
    }
}

TEST(TirraTexture, TexturesThatCannotBeDrawnAddNothing) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DTexture9* raw = test::MakeTexture(gpu.render.Device, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    {
        TTirraTexture empty(&gpu.render), sheet(&gpu.render);
        empty.Draw(0, 0, 0xFFFFFFFF);  // nothing loaded: no size
        empty.DrawRot(0, 0, 10, 1, 0xFFFFFFFF);
        empty.DrawFrame(0, 0, 1, 0xFFFFFFFF);
        sheet.AddTexture(0, raw);
        sheet.TextureWidth = sheet.TextureHeight = sheet.SpriteWidth = sheet.SpriteHeight = 4;
        sheet.DrawFrame(0, 0, 3, 0xFFFFFFFF);  // no frame size
        sheet.PatternWidth = 8;
        sheet.PatternHeight = 4;
        sheet.DrawFrameRot(0, 0, 0, 1, 3, 0xFFFFFFFF);  // frames wider than the image
        EXPECT_EQ(gpu.render.VertexCount, 0u);
        sheet.Draw(0, 0, 0xFFFFFFFF);
        EXPECT_EQ(gpu.render.VertexCount, 6u);
        EXPECT_FLOAT_EQ(gpu.render.Vertices[0].X, -0.5f);
        EXPECT_FLOAT_EQ(gpu.render.Vertices[5].X, 3.5f);
        gpu.render.FlushBuffer();
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
    raw->Release();
}

TEST(TirraTexture, VertexColourTintsAndMirroredRectanglesStillDraw) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DTexture9* raw = test::MakeTexture(gpu.render.Device, 2, 1, [](int x, int) {
        return x == 0 ? 0xFFFF0000u : 0xFF0000FFu;  // red, blue
    });
    {
        TTirraTexture texture(&gpu.render);
        texture.AssignTexture(raw, 2, 1);
        raw->AddRef();  // the test keeps its own reference
        gpu.Clear(0xFF000000);
        gpu.render.SetBlendMode(bmNone);
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // Mirrored (U1 > U2): blue on the left, red on the right; tinted to half intensity.
        texture.DrawRect(10, 10, 30, 20, 1, 0, 0, 1, 0xFF808080);
        const std::vector<uint8_t> pixels = gpu.ReadBack();
        EXPECT_EQ(GpuTestRender::Pixel(pixels, 1024, 12, 15), 0xFF000080u);
        EXPECT_EQ(GpuTestRender::Pixel(pixels, 1024, 27, 15), 0xFF800000u);
        gpu.render.Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
    raw->Release();
}

}  // namespace
}  // namespace wendry
