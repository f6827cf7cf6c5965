// The game's shaders on the real GPU device, through TTirraShader: sprites lit by the
// normal-and-specular pair follow the ship's and the bullets' lights, bloom makes bright parts
// glow and leaves the rest sharp, the shockwave ring moves outwards with its age; and the
// loading rules of TTirraShader (silent failures, binding, flushing).
// Set WENDRY_SHADER_PNG=<dir> to also write the frames as PNG files for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/PostEffects.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "platform/image/Bitmap.h"
#include "platform/image/PngFile.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::GpuTestRender;

constexpr int kW = 1024, kH = 768;

void MaybeSave(const std::vector<uint8_t>& rgba, const std::string& name) {
    const char* dir = std::getenv("WENDRY_SHADER_PNG");
    if (!dir || rgba.size() != size_t(kW) * kH * 4) return;
    Bitmap out(kW, kH, PixelFormat::Bits32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
            uint8_t* q = out.Row(y) + x * 4;
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    SavePng(out, std::string(dir) + "/" + name + ".png");
}

double Luma(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = &rgba[(size_t(y) * kW + x) * 4];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// Mean luminance over a rectangle [x0, x1) x [y0, y1).
double MeanLuma(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += Luma(rgba, x, y);
    return sum / double((x1 - x0) * (y1 - y0));
}

// Each scene runs on both GL profiles (the ES cases skipped, with the reason, where SDL makes no
// ES context).
test::GpuTestOptions OptionsFor(Window::GlContext context) {
    test::GpuTestOptions options;
    options.context = test::ProfileUnavailable(context).empty() ? context : Window::GlContext::Default;
    return options;
}

class ShaderScene : public ::testing::TestWithParam<Window::GlContext> {
protected:
    void SetUp() override {
        if (const std::string skip = test::ProfileUnavailable(GetParam()); !skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(gpu.Ready());
        D3DCAPS9 caps{};
        gpu.render.Device->GetDeviceCaps(&caps);
        ASSERT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u);
        D3DMATRIX projection{};
        gpu.render.Device->GetTransform(D3DTS_PROJECTION, &projection);
        gpu.render.Device->SetVertexShaderConstantF(0, &projection.m[0][0], 4);
    }

    void Lights(float shipX, const float* light0, const float* light1) {
        const float c4[4] = {shipX - 512.0f, 0.0f, 1.0f, 0.0f};
        gpu.render.Device->SetVertexShaderConstantF(4, c4, 1);
        gpu.render.Device->SetVertexShaderConstantF(5, light0, 1);
        gpu.render.Device->SetVertexShaderConstantF(6, light1, 1);
    }

    // A fine checkerboard over the whole screen makes every displacement visible.
    IDirect3DTexture9* Checkerboard() {
        return test::MakeTexture(gpu.render.Device, 1024, 1024,
                                 [](int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFFA0A0A0u : 0xFF202020u; });
    }
    // The post effects' two screen-sized targets, 0 for the scene and 1 for its bloom, given to
    // the textures that draw them.
    void MakeTargets(TTirraTexture& scene, TTirraTexture& bloomed) {
        gpu.render.CreateRenderTarget(kW, kH, 0);
        gpu.render.CreateRenderTarget(kW, kH, 1);
        scene.AssignTexture(gpu.render.GetRenderTargetTexture(0), kW, kH);
        bloomed.AssignTexture(gpu.render.GetRenderTargetTexture(1), kW, kH);
    }

    GpuTestRender gpu{OptionsFor(GetParam())};
};

// The ship and an alien under the sprite shader: the side facing the ship's light is the
// brighter one and swaps when the light moves; a bullet light brightens what is near it; an
// idle light slot (0, 0) lights nothing.
TEST_P(ShaderScene, SpritesAreLitByTheShipAndBulletLights) {
    TTirraShader shader(&gpu.render);
    shader.LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
    ASSERT_NE(shader.VertexShader, nullptr);
    ASSERT_NE(shader.PixelShader, nullptr);
    TTirraTexture ship(&gpu.render);
    ship.LoadFromFile(0, "data\\texture\\ship.tga", 64, 64, -1);
    ship.LoadFromFile(1, "data\\texture\\ship_n.tga", 64, 64, -1);
    ship.LoadFromFile(2, "data\\texture\\ship.tga", 64, 64, -1);
    TTirraTexture enemy(&gpu.render);
    enemy.LoadPatternFromFile(0, "data\\texture\\enemy.tga", 256, 256, 64, 64, -1);
    enemy.LoadFromFile(1, "data\\texture\\enemy_n.tga", 256, 256, -1);
    enemy.LoadFromFile(2, "data\\texture\\enemy_s.jpg", 256, 256, -1);

    const float far[4] = {-5000, -5000, 0.2f, 0}, idle[4] = {0, 0, 0.2f, 0};
    auto frame = [&](float shipX, const float* l0, const float* l1, bool shaded) {
        gpu.Clear(0xFF000010);
        gpu.render.SetBlendMode(bmSrcAlpha);
        Lights(shipX, l0, l1);
        if (shaded) shader.SetShaderState(true);
        ship.DrawRot(512, 700, 0, 1.0, 0xFFFFFFFF);
        for (int k = 0; k < 4; ++k) enemy.DrawFrameRot(212 + 200 * k, 200, 0, 1.0, uint16_t(4 * k), 0xFFFFFFFF);
        enemy.DrawFrameRot(512, 384, 0, 1.0, 12, 0xFFFFFFFF);  // the flagship at the idle lights' spot
        if (shaded) shader.SetShaderState(false);
        return gpu.ReadBack();
    };

    const auto flat = frame(512, far, far, false);
    const auto left = frame(112, far, far, true);
    const auto right = frame(912, far, far, true);
    ASSERT_EQ(left.size(), size_t(kW) * kH * 4);
    MaybeSave(flat, "sprites_unshaded");
    MaybeSave(left, "sprites_light_left");
    MaybeSave(right, "sprites_light_right");

    // Ship (centre 512,700) and the first alien (212,200): halves towards the light are brighter.
    const double shipLeftL = MeanLuma(left, 480, 668, 512, 732), shipRightL = MeanLuma(left, 512, 668, 544, 732);
    const double shipLeftR = MeanLuma(right, 480, 668, 512, 732), shipRightR = MeanLuma(right, 512, 668, 544, 732);
    EXPECT_GT(shipLeftL - shipRightL, 3.0) << shipLeftL << " " << shipRightL;
    EXPECT_GT(shipRightR - shipLeftR, 3.0) << shipLeftR << " " << shipRightR;
    const double alienL = MeanLuma(left, 180, 168, 212, 232) - MeanLuma(left, 212, 168, 244, 232);
    const double alienR = MeanLuma(right, 180, 168, 212, 232) - MeanLuma(right, 212, 168, 244, 232);
    EXPECT_GT(alienL - alienR, 3.0) << alienL << " " << alienR;

    // A bullet light just below the second alien (412,200) brightens it, not the fourth.
    const float bullet[4] = {412 - 512, 240 - 384, 0.2f, 0};
    const auto lit = frame(512, bullet, idle, true);
    const auto unlit = frame(512, far, idle, true);
    MaybeSave(lit, "sprites_bullet_light");
    MaybeSave(unlit, "sprites_bullet_idle");
    EXPECT_GT(MeanLuma(lit, 380, 168, 444, 232), MeanLuma(unlit, 380, 168, 444, 232) + 4.0);
    EXPECT_NEAR(MeanLuma(lit, 780, 168, 844, 232), MeanLuma(unlit, 780, 168, 844, 232), 0.5);
    // The same light in the second slot does the same.
    const auto lit1 = frame(512, idle, bullet, true);
    EXPECT_NEAR(MeanLuma(lit1, 380, 168, 444, 232), MeanLuma(lit, 380, 168, 444, 232), 0.5);
    // Idle slots at (0, 0) leave the flagship in the middle as if they were far away.
    const auto farOnly = frame(512, far, far, true);
    EXPECT_NEAR(MeanLuma(unlit, 480, 352, 544, 416), MeanLuma(farOnly, 480, 352, 544, 416), 0.5);
    // Lit sprites keep their transparent surroundings untouched.
    EXPECT_EQ(test::GpuTestRender::Pixel(left, kW, 300, 400), test::GpuTestRender::Pixel(flat, kW, 300, 400));
}

// Direct3D's alpha test applies after a pixel shader too: the lit sprites drawn with each
// comparison against one reference keep, pixel for pixel, either what they draw without the
// test or the background, and a comparison and its opposite split the sprites between them.
TEST_P(ShaderScene, AlphaTestAppliesAfterThePixelShader) {
    TTirraShader shader(&gpu.render);
    shader.LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
    ASSERT_NE(shader.VertexShader, nullptr);
    ASSERT_NE(shader.PixelShader, nullptr);
    TTirraTexture ship(&gpu.render);
    ship.LoadFromFile(0, "data\\texture\\ship.tga", 64, 64, -1);
    ship.LoadFromFile(1, "data\\texture\\ship_n.tga", 64, 64, -1);
    ship.LoadFromFile(2, "data\\texture\\ship.tga", 64, 64, -1);
    const float light[4] = {-100, 0, 0.2f, 0};
    IDirect3DDevice9* device = gpu.render.Device;
    constexpr uint32_t kBackground = 0xFF000010;
    auto frame = [&](bool test, DWORD func) {
        gpu.Clear(kBackground);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, test), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAREF, 0x80), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, func), D3D_OK);
        gpu.render.SetBlendMode(bmSrcAlpha);
        Lights(512, light, light);
        shader.SetShaderState(true);
        for (int k = 0; k < 4; ++k) ship.DrawRot(212 + 200 * k, 384, 0.3 * k, 2.0, 0xFFFFFFFF);
        shader.SetShaderState(false);
        auto rgba = gpu.ReadBack();
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE), D3D_OK);
        return rgba;
    };
    const auto full = frame(false, D3DCMP_ALWAYS);
    ASSERT_EQ(full.size(), size_t(kW) * kH * 4);
    auto drawn = [&](const std::vector<uint8_t>& rgba) {
        size_t count = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) count += GpuTestRender::Pixel(rgba, kW, x, y) != kBackground;
        return count;
    };
    const size_t covered = drawn(full);
    ASSERT_GT(covered, 4000u);

    EXPECT_TRUE(frame(true, D3DCMP_ALWAYS) == full);
    EXPECT_EQ(drawn(frame(true, D3DCMP_NEVER)), 0u);
    struct Split {
        DWORD func, opposite;
    };
    const Split splits[] = {{D3DCMP_GREATER, D3DCMP_LESSEQUAL}, {D3DCMP_GREATEREQUAL, D3DCMP_LESS},
                            {D3DCMP_EQUAL, D3DCMP_NOTEQUAL}};
    for (const Split& split : splits) {
        SCOPED_TRACE(split.func);
        const auto kept = frame(true, split.func);
        const auto rest = frame(true, split.opposite);
        ASSERT_EQ(kept.size(), full.size());
        ASSERT_EQ(rest.size(), full.size());
        size_t wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t f = GpuTestRender::Pixel(full, kW, x, y), a = GpuTestRender::Pixel(kept, kW, x, y),
                               b = GpuTestRender::Pixel(rest, kW, x, y);
                // Exactly one of the two draws the pixel as the untested frame does.
                const bool one = (a == f && b == kBackground) || (b == f && a == kBackground);
                wrong += !one;
            }
        EXPECT_EQ(wrong, 0u);
        if (split.func != D3DCMP_EQUAL) {
            EXPECT_GT(drawn(kept), 1000u);
            EXPECT_GT(drawn(rest), 1000u);
        }
    }
}

// Bright parts glow beyond their edges; mid-tones stay exactly as they were.
TEST_P(ShaderScene, BloomGlowsAroundBrightPartsOnly) {
    TTirraShader bloom(&gpu.render);
    bloom.LoadPixelShader("data\\shader\\ps_bloom.bin");
    ASSERT_EQ(bloom.VertexShader, nullptr);
    ASSERT_NE(bloom.PixelShader, nullptr);
    IDirect3DTexture9* white = test::MakeTexture(gpu.render.Device, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    gpu.render.CreateRenderTarget(kW, kH, 0);
    TTirraTexture target(&gpu.render);
    target.AssignTexture(gpu.render.GetRenderTargetTexture(0), kW, kH);

    gpu.render.SetBlendMode(bmSrcAlpha);
    gpu.render.RenderToTarget(true, 0);
    gpu.Clear(0xFF000000);
    gpu.render.SetTexture(0, white);
    gpu.render.AddRect(200, 200, 208, 208, 0, 0, 1, 1, 0xFFFFFFFF);   // small bright square
    gpu.render.AddRect(600, 300, 700, 400, 0, 0, 1, 1, 0xFF606060);   // mid-grey block
    gpu.render.AddRect(100, 500, 400, 510, 0, 0, 1, 1, 0xFFFF8020);   // bright orange bar
    const auto scene = gpu.ReadBack();
    gpu.render.RenderToTarget(false, 0);

    gpu.Clear(0xFF000000);
    bloom.SetShaderState(true);
    target.Draw(0, 0, 0xFFFFFFFF);
    bloom.SetShaderState(false);
    const auto out = gpu.ReadBack();
    MaybeSave(scene, "bloom_before");
    MaybeSave(out, "bloom_after");
    ASSERT_EQ(out.size(), size_t(kW) * kH * 4);

    using P = test::GpuTestRender;
    // Glow a few pixels outside the white square, fading with distance.
    EXPECT_GT(Luma(out, 211, 204), 12.0);
    EXPECT_GT(Luma(out, 211, 204), Luma(out, 214, 204));
    EXPECT_LT(Luma(out, 230, 204), 2.0);
    // The square itself and the grey block are unchanged; nothing glows around the grey.
    EXPECT_EQ(P::Pixel(out, kW, 204, 204) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(P::Pixel(out, kW, 650, 350), P::Pixel(scene, kW, 650, 350));
    EXPECT_EQ(P::Pixel(out, kW, 597, 350) & 0xFFFFFF, 0u);
    EXPECT_EQ(P::Pixel(out, kW, 703, 350) & 0xFFFFFF, 0u);
    // The orange bar glows orange (red strongest) above and below, and stays sharp inside.
    const uint32_t above = P::Pixel(out, kW, 250, 497);
    EXPECT_GT((above >> 16) & 0xFF, 10u);
    EXPECT_GT((above >> 16) & 0xFF, above & 0xFF);
    EXPECT_EQ(P::Pixel(out, kW, 250, 505) & 0xFFFFFF, P::Pixel(scene, kW, 250, 505) & 0xFFFFFF);
    // Output alpha is opaque.
    EXPECT_EQ(P::Pixel(out, kW, 10, 10) >> 24, 0xFFu);
    white->Release();
}

// The full chain of a frame: sprites under the lighting shader into the target, bloom into a
// second target, the shockwave pass onto the back buffer. The ring sits where its age says.
TEST_P(ShaderScene, ShockwaveRingTravelsOutwards) {
    TTirraShader bloom(&gpu.render), shock(&gpu.render);
    bloom.LoadPixelShader("data\\shader\\ps_bloom.bin");
    shock.LoadPixelShader("data\\shader\\ps_shockwave.bin");
    ASSERT_NE(shock.PixelShader, nullptr);
    IDirect3DTexture9* checks = Checkerboard();
    TTirraTexture scene(&gpu.render), bloomed(&gpu.render);
    MakeTargets(scene, bloomed);

    gpu.render.SetBlendMode(bmSrcAlpha);
    gpu.render.RenderToTarget(true, 0);
    gpu.Clear(0xFF000000);
    gpu.render.SetTexture(0, checks);
    gpu.render.AddRect(0, 0, kW, kH, 0, 0, 1, 0.75, 0xFFFFFFFF);
    gpu.render.RenderToTarget(false, 0);
    bloom.SetShaderState(true);
    gpu.render.RenderToTarget(true, 1);
    scene.Draw(0, 0, 0xFFFFFFFF);
    gpu.render.RenderToTarget(false, 1);
    bloom.SetShaderState(false);

    auto pass = [&](float x, float y, float age) {
        const float c0[4] = {x, y, age, 0};
        gpu.render.FlushBuffer();
        gpu.render.Device->SetPixelShaderConstantF(0, c0, 1);
        gpu.Clear(0xFF000000);
        shock.SetShaderState(true);
        bloomed.Draw(0, 0, 0xFFFFFFFF);
        shock.SetShaderState(false);
        return gpu.ReadBack();
    };
    // Age 0.2 is the end of the ripple: nothing is displaced any more.
    const auto plain = pass(0.5f, 0.5f, 0.2f);
    const auto early = pass(0.5f, 0.5f, 0.03f);
    const auto late = pass(0.5f, 0.5f, 0.1f);
    const auto corner = pass(0.2f, 0.3f, 0.05f);
    MaybeSave(early, "shockwave_early");
    MaybeSave(late, "shockwave_late");
    MaybeSave(corner, "shockwave_corner");
    ASSERT_EQ(plain.size(), size_t(kW) * kH * 4);

    // Fraction of pixels that differ from the undistorted frame in a ring of radii r0..r1 (pixels)
    // around (cx, cy).
    auto changed = [&](const std::vector<uint8_t>& img, double cx, double cy, double r0, double r1) {
        int n = 0, d = 0;
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2) {
                const double r = std::hypot(x - cx, y - cy);
                if (r < r0 || r >= r1) continue;
                ++n;
                if (std::fabs(Luma(img, x, y) - Luma(plain, x, y)) > 12) ++d;
            }
        return n ? double(d) / n : 0.0;
    };
    // Radius = 4 screen heights per second of age: 0.12 * 768 = 92 px early, 0.4 * 768 = 307 px late;
    // the ring reaches 54 px to either side.
    EXPECT_GT(changed(early, 512, 384, 75, 110), 0.2);
    EXPECT_LT(changed(early, 512, 384, 160, 400), 0.02);
    EXPECT_GT(changed(late, 512, 384, 290, 325), 0.2);
    EXPECT_LT(changed(late, 512, 384, 0, 240), 0.02);
    EXPECT_LT(changed(late, 512, 384, 380, 700), 0.02);
    // Round on screen and centred where c0 says.
    EXPECT_GT(changed(corner, 0.2 * kW, 0.3 * kH, 140, 170), 0.2);
    EXPECT_LT(changed(corner, 0.2 * kW, 0.3 * kH, 0, 90), 0.02);
    checks->Release();
}

// The composition as the frame runs it (TPostEffects), with the player's reduced flashing: a frame
// under a shockwave is pixel for pixel the frame without one, and neither has the bloom's glow:
// the scene arrives as drawn. Without it the same wave and bright square do change the picture.
TEST_P(ShaderScene, ReducedFlashingComposesNeitherGlowNorShockwave) {
    TTirraShader bloom(&gpu.render), shock(&gpu.render);
    bloom.LoadPixelShader("data\\shader\\ps_bloom.bin");
    shock.LoadPixelShader("data\\shader\\ps_shockwave.bin");
    ASSERT_NE(bloom.PixelShader, nullptr);
    ASSERT_NE(shock.PixelShader, nullptr);
    IDirect3DTexture9* checks = Checkerboard();
    IDirect3DTexture9* white = test::MakeTexture(gpu.render.Device, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    TTirraTexture scene(&gpu.render), bloomed(&gpu.render);
    MakeTargets(scene, bloomed);
    gpu.render.SetBlendMode(bmSrcAlpha);

    const TShockwave wave{0.5f, 0.5f, 0.05f};
    std::vector<uint8_t> drawn;
    auto frame = [&](bool reduced, const TShockwave* shockwave) {
        const TPostEffects effects{&gpu.render, 0, 1, &scene, &bloomed, &bloom, &shock, reduced};
        gpu.Clear(0xFF000000);
        effects.BeginScene();
        gpu.Clear(0xFF000000);
        gpu.render.SetTexture(0, checks);
        gpu.render.AddRect(0, 0, kW, kH, 0, 0, 1, 0.75, 0xFFFFFFFF);
        gpu.render.SetTexture(0, white);
        gpu.render.AddRect(200, 200, 208, 208, 0, 0, 1, 1, 0xFFFFFFFF);
        drawn = gpu.ReadBack();
        effects.Compose(shockwave);
        return gpu.ReadBack();
    };
    const auto reducedWave = frame(true, &wave);
    const auto reducedCalm = frame(true, nullptr);
    ASSERT_EQ(reducedWave.size(), size_t(kW) * kH * 4);
    EXPECT_TRUE(reducedWave == reducedCalm) << "the shockwave still moved pixels";
    EXPECT_TRUE(reducedCalm == drawn) << "the scene did not arrive as drawn";

    const auto fullWave = frame(false, &wave);
    const auto fullCalm = frame(false, nullptr);
    EXPECT_FALSE(fullWave == fullCalm);
    EXPECT_FALSE(fullCalm == drawn);
    EXPECT_GT(Luma(fullCalm, 211, 204), Luma(reducedCalm, 211, 204)) << "no glow beside the bright square";
    white->Release();
    checks->Release();
}

// Loading is silent: a missing, empty, truncated or foreign file leaves that field empty and
// the object binds only what it has.
TEST_P(ShaderScene, LoadFailuresLeaveTheFieldEmpty) {
    test::TempDir dir;
    const std::string empty = dir.Path() + "/empty.bin", cut = dir.Path() + "/cut.bin", odd = dir.Path() + "/odd.bin";
    std::ofstream(empty, std::ios::binary).flush();
    {
        std::ifstream in("data/shader/ps_bloom.bin", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 40u);
        std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 4));  // no end token
        bytes.push_back(0x7F);  // a stray byte after the end token is ignored
        std::ofstream(odd, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    struct Case {
        std::string vs, ps;
        bool vertex, pixel;
    };
    const Case cases[] = {
        {"data\\shader\\missing.bin", "data\\shader\\ps_bloom.bin", false, true},
        {"data\\shader\\vs_normalspecular.bin", empty, true, false},
        {"data\\shader\\ps_bloom.bin", cut, false, false},               // a pixel shader as vertex shader
        {"data\\shader\\vs_normalspecular.bin", odd, true, true},
        {"data/shader", "data\\shader\\vs_normalspecular.bin", false, false},  // a folder; the wrong stage
    };
    for (const Case& c : cases) {
        TTirraShader s(&gpu.render);
        s.LoadShaders(c.vs, c.ps);
        EXPECT_EQ(s.VertexShader != nullptr, c.vertex) << c.vs;
        EXPECT_EQ(s.PixelShader != nullptr, c.pixel) << c.ps;
    }
    // A failed reload empties a loaded field.
    TTirraShader s(&gpu.render);
    s.LoadPixelShader("data\\shader\\ps_bloom.bin");
    ASSERT_NE(s.PixelShader, nullptr);
    s.LoadPixelShader(empty);
    EXPECT_EQ(s.PixelShader, nullptr);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(s.VertexShaderVersion), 3u);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(s.PixelShaderVersion), 3u);
}

// Binding: on binds this object's two (an empty one unbinds its kind), off unbinds both
// whoever bound them, and every switch flushes the batch.
TEST_P(ShaderScene, SetShaderStateBindsAndFlushes) {
    TTirraShader lit(&gpu.render), bloom(&gpu.render);
    lit.LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
    bloom.LoadPixelShader("data\\shader\\ps_bloom.bin");
    IDirect3DDevice9* d = gpu.render.Device;
    auto bound = [&] {
        IDirect3DVertexShader9* v = nullptr;
        IDirect3DPixelShader9* p = nullptr;
        d->GetVertexShader(&v);
        d->GetPixelShader(&p);
        std::pair<void*, void*> r{v, p};
        if (v) v->Release();
        if (p) p->Release();
        return r;
    };
    lit.SetShaderState(true);
    EXPECT_EQ(bound(), (std::pair<void*, void*>{lit.VertexShader, lit.PixelShader}));
    bloom.SetShaderState(true);
    EXPECT_EQ(bound(), (std::pair<void*, void*>{nullptr, bloom.PixelShader}));
    lit.SetShaderState(false);
    EXPECT_EQ(bound(), (std::pair<void*, void*>{nullptr, nullptr}));

    gpu.render.AddRect(0, 0, 10, 10, 0, 0, 1, 1, 0xFFFFFFFF);
    ASSERT_GT(gpu.render.VertexCount, 0u);
    lit.SetShaderState(false);  // no binding changes, still a flush
    EXPECT_EQ(gpu.render.VertexCount, 0u);
}

// A device without shader support refuses the files; the object stays empty and harmless.
TEST(ShaderSceneNoShaders, DeviceWithoutShadersLeavesObjectsEmpty) {
    test::GpuTestOptions options;
    options.shaders = false;
    GpuTestRender gpu(options);
    ASSERT_TRUE(gpu.Ready());
    TTirraShader s(&gpu.render);
    s.LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
    EXPECT_EQ(s.VertexShader, nullptr);
    EXPECT_EQ(s.PixelShader, nullptr);
    EXPECT_LT(D3DSHADER_VERSION_MAJOR(s.PixelShaderVersion), 2u);
    s.SetShaderState(true);
    s.SetShaderState(false);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ShaderScene,
                         ::testing::Values(Window::GlContext::Desktop33, Window::GlContext::Es30),
                         [](const auto& info) { return std::string(test::ProfileName(info.param)); });

}  // namespace
}  // namespace wendry
