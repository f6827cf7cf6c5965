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

}  // namespace
}  // namespace wendry
