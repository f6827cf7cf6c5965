// The GL device's two profiles draw the same pictures: each scene is drawn on a desktop OpenGL
// 3.3 device and on an OpenGL ES 3.0 one (the profile a browser's WebGL 2 runs), and the frames
// read back are compared. The scenes cover what differs underneath: sprites in every blend mode
// (vertex colours reach ES with their bytes swapped), the game's lit sprites, bloom and shockwave
// through render targets (translated shaders written as GLSL ES 3.00), each texture format (ES
// uploads reordered texels, X8R8G8B8 as R, G, B) with a lock that reads a texture back (ES reads
// through a framebuffer), and BORDER addressing, which only the desktop profile has.
//
// Frames are compared exactly. Both profiles run highp float arithmetic on the same driver,
// the CPU makes the mipmaps on both, and nothing the device does on ES rounds differently, so
// no tolerance is needed: a difference of one level anywhere is a failure.
// The ES cases are skipped, with the reason, where SDL makes no ES context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

using test::GpuTestRender;
using Context = Window::GlContext;

constexpr int kW = 1024, kH = 768;

uint32_t Noise(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    return n ^ (n >> 16);
}

// A managed texture of the format, texel (x, y) = argb(x, y), written through LockRect.
IDirect3DTexture9* Texture(IDirect3DDevice9* device, int w, int h, D3DFORMAT format, DWORD usage,
                           const std::function<uint32_t(int, int)>& argb) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(UINT(w), UINT(h), usage & D3DUSAGE_AUTOGENMIPMAP ? 0 : 1, usage, format,
                                     D3DPOOL_MANAGED, &texture)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t value = argb(x, y);
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch) + size_t(x) * 4,
                            &value, 4);
            }
        texture->UnlockRect(0);
    }
    return texture;
}

// A scene: draws on the render it is given and returns the frames to compare.
using Scene = std::function<std::vector<std::vector<uint8_t>>(GpuTestRender&)>;

std::vector<std::vector<uint8_t>> Draw(Context context, const Scene& scene) {
    test::GpuTestOptions options;
    options.context = context;
    GpuTestRender gpu(options);
    EXPECT_TRUE(gpu.Ready()) << test::ProfileName(context);
    if (!gpu.Ready()) return {};
    return scene(gpu);
}

// Draws the scene on both profiles and compares every frame, byte for byte; says where the
// first differences are.
void ExpectSameOnBothProfiles(const Scene& scene) {
    if (const std::string skip = test::ProfileUnavailable(Context::Es30); !skip.empty()) GTEST_SKIP() << skip;
    const auto desktop = Draw(Context::Desktop33, scene);
    const auto es = Draw(Context::Es30, scene);
    ASSERT_FALSE(desktop.empty());
    ASSERT_EQ(desktop.size(), es.size());
    for (size_t f = 0; f < desktop.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(desktop[f].size(), es[f].size());
        ASSERT_FALSE(desktop[f].empty());
        size_t differing = 0;
        std::string first;
        for (size_t i = 0; i < desktop[f].size(); i += 4) {
            if (std::memcmp(&desktop[f][i], &es[f][i], 4) == 0) continue;
            if (++differing <= 3) {
                char text[160];
                const size_t texel = i / 4;
                std::snprintf(text, sizeof text, " texel %zu: desktop %02X%02X%02X%02X, ES %02X%02X%02X%02X;", texel,
                              desktop[f][i], desktop[f][i + 1], desktop[f][i + 2], desktop[f][i + 3], es[f][i],
                              es[f][i + 1], es[f][i + 2], es[f][i + 3]);
                first += text;
            }
        }
        EXPECT_EQ(differing, 0u) << "RGBA pixels differ:" << first;
    }
}

// Textured, coloured, rotated sprites over a noisy background in each of the engine's blend
// modes, with a texture of each managed format.
TEST(GpuProfiles, SpritesInEveryBlendModeMatch) {
    ExpectSameOnBothProfiles([](GpuTestRender& gpu) {
        IDirect3DDevice9* device = gpu.render.Device;
        IDirect3DTexture9* background =
            Texture(device, 64, 64, D3DFMT_X8R8G8B8, 0, [](int x, int y) { return Noise(uint32_t(y * 64 + x)); });
        IDirect3DTexture9* alpha = Texture(device, 64, 64, D3DFMT_A8R8G8B8, 0,
                                           [](int x, int y) { return Noise(uint32_t(9000 + y * 64 + x)); });
        IDirect3DTexture9* mipped = Texture(device, 64, 64, D3DFMT_A8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, [](int x, int y) {
            return ((x / 8 + y / 8) & 1) ? 0xC0FF8040u : 0x4020A0FFu;
        });
        std::vector<std::vector<uint8_t>> frames;
        gpu.Clear(0xFF102030);
        gpu.render.SetBlendMode(bmNone);
        gpu.render.SetTexture(0, background);
        gpu.render.AddRect(0, 0, kW, kH, 0, 0, 4, 3, 0xFFFFFFFF);
        const TTirraBlendMode modes[] = {bmNone, bmAdd, bmSrcAlpha, bmSrcAlphaAdd, bmMul, bmSrcColor, bmSrcColorAdd};
        int k = 0;
        for (const TTirraBlendMode mode : modes) {
            gpu.render.SetBlendMode(mode);
            for (IDirect3DTexture9* texture : {alpha, mipped, background}) {
                gpu.render.SetTexture(0, texture);
                const double x = 40 + (k % 7) * 140, y = 40 + (k / 7) * 240;
                const uint32_t colour = 0x80000000u | (Noise(uint32_t(k)) & 0x7FFFFFFF);
                gpu.render.AddRectRot(x, y, x + 100, y + 100, 0.3 * k, 0.7 + 0.05 * k, 0, 0, 1, 1, colour);
                // A minified copy reads the mip levels.
                gpu.render.AddRect(x, y + 130, x + 24, y + 154, 0, 0, 1, 1, 0xFFFFFFFF);
                ++k;
            }
        }
        frames.push_back(gpu.ReadBack());
        gpu.render.SetTexture(0, nullptr);
        for (IDirect3DTexture9* t : {background, alpha, mipped}) t->Release();
        return frames;
    });
}

// The game's sprite shader pair lighting the ship and an alien, as the shader scene draws them.
TEST(GpuProfiles, LitSpritesThroughTheTranslatedShadersMatch) {
    ExpectSameOnBothProfiles([](GpuTestRender& gpu) {
        std::vector<std::vector<uint8_t>> frames;
        TTirraShader shader(&gpu.render);
        shader.LoadShaders("data\\shader\\vs_normalspecular.bin", "data\\shader\\ps_normalspecular.bin");
        EXPECT_NE(shader.PixelShader, nullptr);
        EXPECT_NE(shader.VertexShader, nullptr);
        if (!shader.PixelShader || !shader.VertexShader) return frames;
        TTirraTexture ship(&gpu.render);
        ship.LoadFromFile(0, "data\\texture\\ship.tga", 64, 64, -1);
        ship.LoadFromFile(1, "data\\texture\\ship_n.tga", 64, 64, -1);
        ship.LoadFromFile(2, "data\\texture\\ship.tga", 64, 64, -1);
        TTirraTexture enemy(&gpu.render);
        enemy.LoadPatternFromFile(0, "data\\texture\\enemy.tga", 256, 256, 64, 64, -1);
        enemy.LoadFromFile(1, "data\\texture\\enemy_n.tga", 256, 256, -1);
        enemy.LoadFromFile(2, "data\\texture\\enemy_s.jpg", 256, 256, -1);
        IDirect3DDevice9* device = gpu.render.Device;
        D3DMATRIX projection{};
        device->GetTransform(D3DTS_PROJECTION, &projection);
        device->SetVertexShaderConstantF(0, &projection.m[0][0], 4);
        for (const float shipX : {112.0f, 912.0f}) {
            const float c4[4] = {shipX - 512.0f, 0.0f, 1.0f, 0.0f};
            const float bullet[4] = {412 - 512, 240 - 384, 0.2f, 0}, idle[4] = {0, 0, 0.2f, 0};
            device->SetVertexShaderConstantF(4, c4, 1);
            device->SetVertexShaderConstantF(5, bullet, 1);
            device->SetVertexShaderConstantF(6, idle, 1);
            gpu.Clear(0xFF000010);
            gpu.render.SetBlendMode(bmSrcAlpha);
            shader.SetShaderState(true);
            ship.DrawRot(512, 700, 0.2, 1.5, 0xFFFFFFFF);
            for (int k = 0; k < 4; ++k) enemy.DrawFrameRot(212 + 200 * k, 200, 0.1 * k, 1.0, uint16_t(4 * k), 0xFFFFFFFF);
            shader.SetShaderState(false);
            frames.push_back(gpu.ReadBack());
        }
        return frames;
    });
}

// A frame of the game's post effects: sprites into a target, bloom into a second target (read
// back too), the shockwave pass onto the back buffer.
TEST(GpuProfiles, BloomAndShockwaveThroughRenderTargetsMatch) {
    ExpectSameOnBothProfiles([](GpuTestRender& gpu) {
        std::vector<std::vector<uint8_t>> frames;
        TTirraShader bloom(&gpu.render), shock(&gpu.render);
        bloom.LoadPixelShader("data\\shader\\ps_bloom.bin");
        shock.LoadPixelShader("data\\shader\\ps_shockwave.bin");
        EXPECT_NE(bloom.PixelShader, nullptr);
        EXPECT_NE(shock.PixelShader, nullptr);
        if (!bloom.PixelShader || !shock.PixelShader) return frames;
        IDirect3DTexture9* checks = test::MakeTexture(gpu.render.Device, 256, 256, [](int x, int y) {
            return ((x / 4 + y / 4) & 1) ? 0xFFA0A0A0u : 0xFF202020u;
        });
        IDirect3DTexture9* white = test::MakeTexture(gpu.render.Device, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
        gpu.render.CreateRenderTarget(kW, kH, 0);
        gpu.render.CreateRenderTarget(kW, kH, 1);
        TTirraTexture scene(&gpu.render), bloomed(&gpu.render);
        scene.AssignTexture(gpu.render.GetRenderTargetTexture(0), kW, kH);
        bloomed.AssignTexture(gpu.render.GetRenderTargetTexture(1), kW, kH);

        gpu.render.SetBlendMode(bmSrcAlpha);
        gpu.render.RenderToTarget(true, 0);
        gpu.Clear(0xFF000000);
        gpu.render.SetTexture(0, checks);
        gpu.render.AddRect(0, 0, kW, kH, 0, 0, 4, 3, 0xFFFFFFFF);
        gpu.render.SetTexture(0, white);
        gpu.render.AddRect(200, 200, 208, 208, 0, 0, 1, 1, 0xFFFFFFFF);
        gpu.render.AddRect(100, 500, 400, 510, 0, 0, 1, 1, 0xFFFF8020);
        gpu.render.RenderToTarget(false, 0);
        bloom.SetShaderState(true);
        gpu.render.RenderToTarget(true, 1);
        scene.Draw(0, 0, 0xFFFFFFFF);
        frames.push_back(gpu.ReadBack());  // the bloomed target
        gpu.render.RenderToTarget(false, 1);
        bloom.SetShaderState(false);
        for (const float age : {0.03f, 0.1f}) {
            const float c0[4] = {0.4f, 0.55f, age, 0};
            gpu.render.FlushBuffer();
            gpu.render.Device->SetPixelShaderConstantF(0, c0, 1);
            gpu.Clear(0xFF000000);
            shock.SetShaderState(true);
            bloomed.Draw(0, 0, 0xFFFFFFFF);
            shock.SetShaderState(false);
            frames.push_back(gpu.ReadBack());
        }
        gpu.render.SetTexture(0, nullptr);
        checks->Release();
        white->Release();
        return frames;
    });
}

// Each texture format and kind, drawn texel for texel, plus what a lock reads back: a managed
// A8R8G8B8 texture keeps no copy once uploaded, so its second lock reads the texels from GL; an
// X8R8G8B8 texture's fourth byte is never drawn; render targets of both formats are read back.
TEST(GpuProfiles, EveryTextureFormatDrawsAndReadsBackAlike) {
    ExpectSameOnBothProfiles([](GpuTestRender& gpu) {
        IDirect3DDevice9* device = gpu.render.Device;
        std::vector<std::vector<uint8_t>> frames;
        const auto noise = [](uint32_t seed) { return [seed](int x, int y) { return Noise(seed + uint32_t(y * 97 + x)); }; };
        IDirect3DTexture9* argb = Texture(device, 61, 37, D3DFMT_A8R8G8B8, 0, noise(1));
        IDirect3DTexture9* xrgb = Texture(device, 61, 37, D3DFMT_X8R8G8B8, 0, noise(2));  // odd width: R, G, B rows pad
        IDirect3DTexture9* dynamic = Texture(device, 32, 32, D3DFMT_A8R8G8B8, D3DUSAGE_DYNAMIC, noise(3));
        IDirect3DTexture9* mipped = Texture(device, 64, 32, D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, noise(4));
        // The lock reads back what GL holds.
        for (IDirect3DTexture9* t : {argb, xrgb, dynamic}) {
            D3DLOCKED_RECT locked{};
            D3DSURFACE_DESC desc{};
            t->GetLevelDesc(0, &desc);
            EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            if (!locked.pBits) continue;
            std::vector<uint8_t> texels(size_t(desc.Width) * desc.Height * 4);
            for (UINT y = 0; y < desc.Height; ++y)
                std::memcpy(&texels[size_t(y) * desc.Width * 4], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                            desc.Width * 4);
            t->UnlockRect(0);
            frames.push_back(texels);
        }
        gpu.Clear(0xFF405060);
        gpu.render.SetBlendMode(bmSrcAlpha);
        const IDirect3DTexture9* drawn[] = {argb, xrgb, dynamic, mipped};
        for (int k = 0; k < 4; ++k) {
            gpu.render.SetTexture(0, const_cast<IDirect3DTexture9*>(drawn[k]));
            const double x = 20 + k * 120;
            gpu.render.AddRect(x, 20, x + 64, 84, 0, 0, 1, 1, 0xFFFFFFFF);           // about 1:1
            gpu.render.AddRect(x, 100, x + 100, 180, 0, 0, 1, 1, 0xC0FFFFFF);        // magnified
            gpu.render.AddRect(x, 200, x + 16, 210, 0, 0, 1, 1, 0xFFFFFFFF);         // minified
        }
        // Render targets of both formats, drawn into with alpha 0.5 and read back, then drawn.
        for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
            IDirect3DTexture9* target = nullptr;
            EXPECT_EQ(device->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &target), D3D_OK);
            if (!target) continue;
            IDirect3DSurface9 *surface = nullptr, *back = nullptr;
            target->GetSurfaceLevel(0, &surface);
            gpu.render.FlushBuffer();
            device->GetRenderTarget(0, &back);
            device->SetRenderTarget(0, surface);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80204060, 1.0f, 0);
            gpu.render.SetTexture(0, argb);
            gpu.render.AddRect(0, 0, 128, 64, 0, 0, 1, 1, 0x80FFFFFF);
            frames.push_back(gpu.ReadBack(surface));
            device->SetRenderTarget(0, back);
            gpu.render.SetTexture(0, target);
            const double y = format == D3DFMT_A8R8G8B8 ? 300 : 400;
            gpu.render.AddRect(20, y, 148, y + 64, 0, 0, 1, 1, 0xFFFFFFFF);
            gpu.render.FlushBuffer();
            gpu.render.SetTexture(0, nullptr);
            surface->Release();
            back->Release();
            target->Release();
        }
        frames.push_back(gpu.ReadBack());
        std::vector<uint8_t> presented;
        device->Present(nullptr, nullptr, nullptr, nullptr);
        UINT w = 0, h = 0;
        EXPECT_EQ(device->ReadPresentedPixels(presented, &w, &h), D3D_OK);
        frames.push_back(presented);
        for (IDirect3DTexture9* t : {argb, xrgb, dynamic, mipped}) t->Release();
        return frames;
    });
}

// BORDER addressing: the desktop profile samples the border colour outside 0..1; ES 3.0 has no
// border colour, and the device refuses the state by name rather than draw something else.
TEST(GpuProfiles, BorderAddressingIsDesktopOnlyAndRefusedOnEs) {
    for (const Context context : {Context::Desktop33, Context::Es30}) {
        SCOPED_TRACE(test::ProfileName(context));
        if (const std::string skip = test::ProfileUnavailable(context); !skip.empty()) {
            std::printf("%s\n", skip.c_str());
            continue;
        }
        test::GpuTestOptions options;
        options.context = context;
        GpuTestRender gpu(options);
        ASSERT_TRUE(gpu.Ready());
        IDirect3DDevice9* device = gpu.render.Device;
        IDirect3DTexture9* red = test::MakeTexture(device, 4, 4, [](int, int) { return 0xFFFF0000u; });
        gpu.Clear(0xFF000000);
        gpu.render.SetBlendMode(bmNone);
        gpu.render.SetTexture(0, red);
        gpu.render.FlushBuffer();
        const bool es = context == Context::Es30;
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF00FF00), D3D_OK);
        for (const D3DSAMPLERSTATETYPE axis : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
            EXPECT_EQ(device->SetSamplerState(0, axis, D3DTADDRESS_BORDER), es ? D3DERR_NOTAVAILABLE : D3D_OK);
        DWORD mode = 0;
        device->GetSamplerState(0, D3DSAMP_ADDRESSU, &mode);
        // The engine sets clamping on its samplers; a refused state leaves that as it was.
        EXPECT_EQ(mode, es ? DWORD(D3DTADDRESS_CLAMP) : DWORD(D3DTADDRESS_BORDER));
        gpu.render.AddRect(0, 0, 64, 64, -1, -1, 2, 2, 0xFFFFFFFF);  // u, v from -1 to 2
        const auto rgba = gpu.ReadBack();
        // The middle third is the texture; outside, the border colour, or on ES the clamped edge.
        EXPECT_EQ(GpuTestRender::Pixel(rgba, kW, 32, 32), 0xFFFF0000u);
        EXPECT_EQ(GpuTestRender::Pixel(rgba, kW, 5, 5), es ? 0xFFFF0000u : 0xFF00FF00u);
        gpu.render.SetTexture(0, nullptr);
        red->Release();
    }
}

}  // namespace
}  // namespace wendry
