// The frame loop allocates nothing: a frame of sprites through TTirraRender and the GL device
// (batching, merging, uploads, state changes, presenting) makes no C++ heap allocation once the
// first frame has compiled its programs. Counted by replacing the global operator new in this
// test program (tests/support/CountingNew.h).
#include <gtest/gtest.h>

#include "engine/TirraTexture.h"
#include "tests/support/CountingNew.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

TEST(GpuAllocation, AFrameOfSpritesAllocatesNothing) {
    test::GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DTexture9* a = test::MakeTexture(gpu.render.Device, 16, 16, [](int, int) { return 0x80FFFFFFu; });
    IDirect3DTexture9* b = test::MakeTexture(gpu.render.Device, 16, 16, [](int, int) { return 0xFF00FF00u; });
    gpu.render.CreateRenderTarget(1024, 768, 0);
    {
        TTirraTexture one(&gpu.render), two(&gpu.render), target(&gpu.render);
        one.AssignTexture(a, 16, 16);
        two.AssignTexture(b, 16, 16);
        target.AssignTexture(gpu.render.GetRenderTargetTexture(0), 1024, 768);
        auto frame = [&] {
            gpu.render.BeginRender();
            gpu.render.RenderToTarget(true, 0);
            gpu.render.SetBlendMode(bmSrcAlpha);
            for (int i = 0; i < 500; ++i) one.DrawRot(i % 1000, i % 700, i, 1, 0xFFFFFFFF);
            for (int i = 0; i < 50; ++i) (i & 1 ? one : two).Draw(i * 10, 300, 0xFFFFFFFF);
            gpu.render.SetBlendMode(bmSrcAlphaAdd);
            two.DrawFrame(5, 5, 0, 0xFFFFFFFF);
            gpu.render.SetBlendMode(bmSrcAlpha);
            gpu.render.RenderToTarget(false, 0);
            target.Draw(0, 0, 0xFFFFFFFF);
            gpu.render.FlushBuffer();
            gpu.render.Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            one.DrawRect(0, 0, 100, 100, 0, 0, 3, 3, 0xFFFFFFFF);
            gpu.render.FlushBuffer();
            gpu.render.Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            gpu.render.EndRender();
        };
        frame();  // compiles and links what the frame needs
        const uint64_t before = g_allocations.load();
        frame();
        frame();
        EXPECT_EQ(g_allocations.load() - before, 0u);
        for (uint8_t s = 0; s < 8; ++s) gpu.render.SetTexture(s, nullptr);
    }
}

}  // namespace
}  // namespace wendry
