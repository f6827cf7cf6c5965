// The GL device's shortcuts that depend on pixel values (blending left off where the source
// alpha is provably 1, white vertex colours read as a constant, clamps of values already in
// 0..1) must leave every pixel as it is. Each row of the shared table
// (tests/support/SourceAlphaCases.h: address modes, border colours, filters, vertex alpha,
// stage chains, projected coordinates, texels changed by later locks, render targets, pixel
// shaders) is drawn on a device with the shortcuts and on one without, over the same noisy
// background, and the frames must match exactly; the device's count of unblended draws shows
// whether the shortcut was taken where it may be and refused where it may not. Sampling without
// mip filtering where a draw minifies no texture is checked the same way, over sprite geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/window/Window.h"
#include "tests/support/BareDevice.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/SourceAlphaCases.h"

namespace wendry {
namespace {

using test::SourceAlphaCase;
using test::Texels;

// Vertex layout for the row draws; the fourth texture coordinate carries the row's w, so rows can
// sample with projected coordinates.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v, r, w;
};

// Offsets follow Vertex: three floats take bytes 0 to 11, the D3DCOLOR takes 12 to 15, and the
// four texture floats start at 16.
constexpr D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Integer bit mixer built from xor-shifts and multiplies. It is deterministic, so the device with
// shortcuts and the one without receive identical texels, and any difference in the frames comes
// from the draw alone.
uint32_t Noise(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Draws a row on a fresh 64 x 64 device: the frame and the unblended draw count. Every set-up
// call must succeed, the row's pixel shader included (the translator is always built in).
struct Frame {
    std::vector<uint8_t> rgba;
    // Read from the device's statistics after EndScene, so it counts every draw the fresh device
    // made.
    uint32_t unblended = 0;
};

// Uses ASSERT macros, so on failure it only returns from Draw; callers must check HasFatalFailure
// afterwards.
void Draw(const SourceAlphaCase& row, bool shortcuts, Window::GlContext context, Frame& frame) {
    test::BareDevice bare;
    ASSERT_TRUE(bare.Create({.context = context, .shortcuts = shortcuts}));
    IDirect3DDevice9* const device = bare.device;
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    // Rows may carry a pixel shader, so a device without version 2 pixel shaders cannot run the
    // table.
    ASSERT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u) << "the device reports no pixel shaders";
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    // Stage 0 alpha is set to texel alpha times vertex alpha, so the row's vertex colour takes
    // part in the source alpha that the shortcut must prove to be 1.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);

    std::vector<IDirect3DTexture9*> textures;  // released at the end
    auto make = [&](UINT size, UINT levels, DWORD usage, D3DFORMAT format) -> IDirect3DTexture9* {
        IDirect3DTexture9* t = nullptr;
        // Render targets need D3DPOOL_DEFAULT, so any non-zero usage picks that pool and plain
        // textures stay managed.
        const D3DPOOL pool = usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        // EXPECT rather than ASSERT, because ASSERT cannot return from a lambda with a value;
        // callers test the result for nullptr instead.
        EXPECT_EQ(device->CreateTexture(size, size, levels, usage, format, pool, &t, nullptr), D3D_OK);
        if (t) textures.push_back(t);
        return t;
    };
    // Writes argb(x, y) into a level, or into a rectangle of it.
    auto fill = [&](IDirect3DTexture9* t, UINT level, const RECT* rect, const std::function<uint32_t(int, int)>& argb) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(t->GetLevelDesc(level, &desc), D3D_OK);
        const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
        // A null rect means the whole level, matching what LockRect locks for a null rect.
        const RECT r = rect ? *rect : whole;
        D3DLOCKED_RECT locked{};
        // With a rectangle, pBits points at the rectangle's top-left texel. The loop therefore
        // offsets by r.left and r.top, so argb sees level coordinates, and Pitch (in bytes) is
        // divided by 4 to index 32-bit texels.
        ASSERT_EQ(t->LockRect(level, &locked, rect, 0), D3D_OK);
        for (LONG y = 0; y < r.bottom - r.top; ++y)
            for (LONG x = 0; x < r.right - r.left; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = argb(int(x + r.left), int(y + r.top));
        ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    };
    auto noise = [](uint32_t seed, uint32_t alphaMask) {
        // Seeding by y times 4096 plus x gives each texel its own input. An alphaMask of
        // 0xFF000000 forces alpha to 255; a mask of 0 leaves the noise alpha varying.
        return [=](int x, int y) { return Noise(seed + uint32_t(y) * 4096 + uint32_t(x)) | alphaMask; };
    };
    // A quad slightly off the pixel grid and smaller than the frame: filtered texels, edges.
    auto quad = [&](float inset, D3DCOLOR color, float lo, float hi, float w) {
        // The quad spans a to b in clip space on both axes, since no transform is set. For
        // example, an inset of 0.13 covers -0.87 to 0.87, and texture coordinates of -0.25 to 1.25
        // then reach past 0..1, so the address modes and the border colour decide the edge pixels.
        const float a = -1 + inset, b = 1 - inset;
        const Vertex v[6] = {{a, b, 0, color, lo, lo, 0, w}, {b, b, 0, color, hi, lo, 0, w},
                             {a, a, 0, color, lo, hi, 0, w}, {a, a, 0, color, lo, hi, 0, w},
                             {b, b, 0, color, hi, lo, 0, w}, {b, a, 0, color, hi, hi, 0, w}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex)), D3D_OK);
    };

    // The background has no alpha channel and full-frame noise, so any wrong blend factor changes
    // visible pixels.
    IDirect3DTexture9* background = make(64, 1, 0, D3DFMT_X8R8G8B8);
    ASSERT_NE(background, nullptr);
    fill(background, 0, nullptr, noise(7, 0));
    // The ASSERTs inside fill only leave the lambda, so a fatal failure has to be checked for
    // here.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    IDirect3DTexture9* drawn = nullptr;
    IDirect3DTexture9* targetSource = nullptr;
    // A 16 x 12 texel rectangle starting at texel (8, 8).
    const RECT part{8, 8, 24, 20};
    switch (row.texels) {
    // X8R8G8B8 stores no alpha, so every texel reads with alpha 1.
    case Texels::NoAlpha:
        drawn = make(64, 1, 0, D3DFMT_X8R8G8B8);
        if (drawn) fill(drawn, 0, nullptr, noise(1000, 0));
        break;
    case Texels::Opaque:
    case Texels::Varying:
        drawn = make(64, 1, 0, D3DFMT_A8R8G8B8);
        if (drawn) fill(drawn, 0, nullptr, noise(1000, row.texels == Texels::Opaque ? 0xFF000000u : 0));
        break;
    // Both cases first fill the level as opaque, then lock it again with varying alpha: over the
    // whole level, or only over part. Each device must see the later lock rather than keep the
    // first, opaque content.
    case Texels::Relocked:
    case Texels::SubRectangle:
        drawn = make(64, 1, 0, D3DFMT_A8R8G8B8);
        if (!drawn) break;
        fill(drawn, 0, nullptr, noise(1000, 0xFF000000u));
        fill(drawn, 0, row.texels == Texels::SubRectangle ? &part : nullptr, noise(2000, 0));
        break;
    case Texels::OneTexelInLevel:
        // Three levels of 256, 128 and 64 texels, each opaque.
        drawn = make(256, 3, 0, D3DFMT_A8R8G8B8);
        if (!drawn) break;
        for (UINT level = 0; level < 3; ++level) fill(drawn, level, nullptr, noise(1000 + level, 0xFF000000u));
        // Rewrites part of level 2 with the same seed (1002) as that level's first fill, so every
        // texel keeps its value except (10, 10), whose alpha is cleared by the 0x00FFFFFF mask.
        fill(drawn, 2, &part, [&](int x, int y) {
            const uint32_t texel = Noise(1002 + uint32_t(y) * 4096 + uint32_t(x)) | 0xFF000000u;
            return x == 10 && y == 10 ? texel & 0x00FFFFFFu : texel;
        });
        break;
    case Texels::TargetNoAlpha:
    case Texels::TargetAlpha:
        // The texture is rendered into later in the scene; the TargetNoAlpha format keeps no
        // alpha, and the TargetAlpha format stores the source's varying alpha.
        drawn = make(64, 1, D3DUSAGE_RENDERTARGET,
                     row.texels == Texels::TargetAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        targetSource = make(64, 1, 0, D3DFMT_A8R8G8B8);
        if (targetSource) fill(targetSource, 0, nullptr, noise(3000, 0));
        break;
    }
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NE(drawn, nullptr);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Blending is still off here, and white vertex colour leaves the texels unchanged, so the
    // target receives targetSource as drawn.
    if (targetSource) {
        // The target gets varying alpha where it stores alpha at all.
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(drawn->GetSurfaceLevel(0, &target), D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &back), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, targetSource), D3D_OK);
        quad(0, 0xFFFFFFFF, 0, 1, 1);
        // The back buffer must be the target again before the background and row draws.
        ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
        target->Release();
        back->Release();
    }
    ASSERT_EQ(device->SetTexture(0, background), D3D_OK);
    // Drawn before blending is enabled, so it overwrites the whole frame with the background
    // noise.
    quad(0, 0xFFFFFFFF, 0, 1, 1);
    IDirect3DPixelShader9* shader = nullptr;
    if (row.pixelShader) {
        const auto assembled = shader::AssembleShader(row.pixelShader);
        // The assembler reports failure through ok and error rather than by throwing.
        ASSERT_TRUE(assembled.ok) << assembled.error;
        ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(assembled.tokens.data()), &shader,
                                            UINT(assembled.tokens.size())),
                  D3D_OK);
        ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    }
    // Stage 1 passes the colour on unchanged but combines the current alpha with vertex alpha
    // using the row's op, so rows can change the source alpha after stage 0.
    if (row.stage1 != D3DTOP_DISABLE) {
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAOP, row.stage1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), D3D_OK);
    }
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, row.addressU), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, row.addressV), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, row.border), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, row.filter), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, row.filter), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, row.mipFilter), D3D_OK);
    // Blending is enabled with the row's factors; with shortcuts on, the device may leave it off
    // only where the row allows.
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, row.src), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, row.dst), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, drawn), D3D_OK);
    // The row's quad: inset and off the pixel grid, with texture coordinates past both edges and
    // the row's colour and w.
    quad(0.13f, row.color, -0.25f, 1.25f, row.w);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Statistics are read before ReadPixels, so the readback does not affect them.
    frame.unblended = device->GetCurrentStats().unblendedDraws;
    ASSERT_EQ(device->ReadPixels(nullptr, frame.rgba, nullptr, nullptr), D3D_OK);

    // Unbinds the shader and texture before releasing them.
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    if (shader) shader->Release();
    for (IDirect3DTexture9* t : textures) t->Release();
    declaration->Release();
}

// Each test runs on both GL profiles (the ES cases skipped, with the reason, where SDL makes no
// ES context).
class GpuShortcutTest : public ::testing::TestWithParam<Window::GlContext> {
protected:
    void SetUp() override {
        // An empty string means the profile can be created; otherwise the string gives the reason
        // for skipping.
        if (const std::string skip = test::ProfileUnavailable(GetParam()); !skip.empty()) GTEST_SKIP() << skip;
    }
};

TEST_P(GpuShortcutTest, ShortcutsLeaveEveryPixelAsItIs) {
    for (const SourceAlphaCase& row : test::kSourceAlphaCases) {
        // The ES profile refuses BORDER addressing (GpuProfilesTest checks that).
        if (GetParam() == Window::GlContext::Es30 &&
            (row.addressU == D3DTADDRESS_BORDER || row.addressV == D3DTADDRESS_BORDER))
            continue;
        // Names the row in any failure raised inside the loop body, Draw included.
        SCOPED_TRACE(row.name);
        Frame with, without;
        // Each call builds its own device, so the two frames share no state.
        Draw(row, true, GetParam(), with);
        ASSERT_FALSE(HasFatalFailure());
        Draw(row, false, GetParam(), without);
        ASSERT_FALSE(HasFatalFailure());
        // Checks the size first, so that a short or empty readback cannot pass the comparison
        // below.
        ASSERT_EQ(with.rgba.size(), 64u * 64u * 4u);
        // Exact byte equality with no tolerance: a shortcut must not change even one channel by
        // one step.
        EXPECT_TRUE(with.rgba == without.rgba);
        // Without shortcuts the device must never leave a requested blend off.
        EXPECT_EQ(without.unblended, 0u);
        // The row's quad is the only draw made with blending enabled, so the count is 1 where the
        // table says the blend may be left off and 0 otherwise.
        EXPECT_EQ(with.unblended, test::BlendLeftOff(row) ? 1u : 0u);
    }
}

// Sampling without mip filtering where no texture is minified. A mipmapped sprite texture whose
// every level holds different noise (so that any read from a second level would show) is drawn
// over a noisy background through the engine's pixel projection, once per row, on a device with
// the shortcuts and on one without.
struct SpriteRow {
    const char* name;
    // Screen position in pixels of the sprite's first corner, its size in pixels, and a rotation
    // about that corner.
    float x, y, width, height, degrees;
    DWORD minFilter, maxMipLevel;
    float lodBias;
    bool unmipped;  // the shortcut may be taken
};

// The sprite texture is 16 x 16, so a width of 16 means one texel per pixel. "Minified to 12 x 12"
// squeezes 16 texels into 12 pixels, and a max mip level of 1, a positive bias, or point
// minification would each change which level or filter is used, so those rows must keep mip
// filtering.
const SpriteRow kSpriteRows[] = {
    {"1:1 on the pixel grid", 8, 8, 16, 16, 0, D3DTEXF_LINEAR, 0, 0, true},
    {"1:1 off the grid", 8.3f, 20.6f, 16, 16, 0, D3DTEXF_LINEAR, 0, 0, true},
    {"magnified 2.5 times", 3, 3, 40, 40, 0, D3DTEXF_LINEAR, 0, 0, true},
    {"rotated 30 degrees at 1:1", 30, 10, 16, 16, 30, D3DTEXF_LINEAR, 0, 0, true},
    {"minified to 12 x 12", 8, 8, 12, 12, 0, D3DTEXF_LINEAR, 0, 0, false},
    {"1:1 across, half size down", 8, 8, 16, 8, 0, D3DTEXF_LINEAR, 0, 0, false},
    {"1:1 with the first level left out", 8, 8, 16, 16, 0, D3DTEXF_LINEAR, 1, 0, false},
    {"1:1 with a positive level-of-detail bias", 8, 8, 16, 16, 0, D3DTEXF_LINEAR, 0, 1.5f, false},
    {"1:1 with point minification, linear magnification", 8, 8, 16, 16, 0, D3DTEXF_POINT, 0, 0, false},
};

struct SpriteVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Offsets follow SpriteVertex: position at 0, colour at 12, two texture floats at 16.
constexpr D3DVERTEXELEMENT9 kSpriteElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Reports in unmipped only the draws this sprite pass added to the device's counter.
void DrawSprite(const SpriteRow& row, bool shortcuts, Window::GlContext context, Frame& frame, uint32_t& unmipped) {
    test::BareDevice bare;
    ASSERT_TRUE(bare.Create({.context = context, .shortcuts = shortcuts}));
    IDirect3DDevice9* const device = bare.device;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kSpriteElements, &declaration), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    // Maps pixel coordinates to clip space with y pointing down: x = 0 gives -1 and x = 64 gives
    // 1, while y = 0 gives 1 and y = 64 gives -1.
    D3DMATRIX projection{};
    projection._11 = 2.0f / 64;
    projection._22 = -2.0f / 64;
    projection._33 = 1;
    projection._41 = -1;
    projection._42 = 1;
    projection._44 = 1;
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
    // Clamping keeps linear filtering at the sprite's edges from blending in texels from the
    // opposite side.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP), D3D_OK);

    IDirect3DTexture9* background = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &background, nullptr), D3D_OK);
    IDirect3DTexture9* sprite = nullptr;
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 texels, hence the 5 levels
    // checked below.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sprite, nullptr), D3D_OK);
    ASSERT_EQ(sprite->GetLevelCount(), 5u);
    auto fill = [&](IDirect3DTexture9* t, UINT level, UINT size, uint32_t seed) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = Noise(seed + y * size + x);
        ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    };
    fill(background, 0, 64, 7);
    for (UINT level = 0; level < 5; ++level) fill(sprite, level, 16 >> level, 1000 + 100 * level);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    auto quad = [&](float x, float y, float w, float h, float degrees, D3DCOLOR color) {
        // Degrees are converted to radians; corners are rotated about (x, y).
        const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
        auto at = [&](float dx, float dy, float u, float v) {
            return SpriteVertex{x + dx * c - dy * s, y + dx * s + dy * c, 0, color, u, v};
        };
        // Corner texture coordinates run from 0 to 1; the two triangles share the p1 to p2 edge.
        const SpriteVertex p0 = at(0, 0, 0, 0), p1 = at(w, 0, 1, 0), p2 = at(0, h, 0, 1), p3 = at(w, h, 1, 1);
        const SpriteVertex v[6] = {p0, p1, p2, p2, p1, p3};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SpriteVertex)), D3D_OK);
    };
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The background is single-level and drawn at 1:1 with blending off, so no mip filtering is
    // needed.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, background), D3D_OK);
    quad(0, 0, 64, 64, 0, 0xFFFFFFFF);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    // Linear mip filtering is requested, so any unmipped sampling is the device's own shortcut.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, row.minFilter), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, row.maxMipLevel), D3D_OK);
    DWORD bias = 0;
    // The bias state takes the float's bit pattern, so the bits are copied; a numeric conversion
    // would turn 1.5f into 1.
    std::memcpy(&bias, &row.lodBias, sizeof bias);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, bias), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, sprite), D3D_OK);
    // The counter is read before the sprite draws, so the background quad is not included.
    const uint32_t before = device->GetCurrentStats().unmippedDraws;
    quad(row.x, row.y, row.width, row.height, row.degrees, 0xFFFFFFFF);  // white: one texture fetch
    // Offset by (4, 6) so it overlaps the first quad; a tint with alpha 0xC0 checks the modulated
    // path as well.
    quad(row.x + 4, row.y + 6, row.width, row.height, row.degrees, 0xC080FF40);  // tinted: texture x diffuse
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->ReadPixels(nullptr, frame.rgba, nullptr, nullptr), D3D_OK);
    unmipped = device->GetCurrentStats().unmippedDraws - before;

    device->SetTexture(0, nullptr);
    sprite->Release();
    background->Release();
    declaration->Release();
}

TEST_P(GpuShortcutTest, UnmippedSamplingLeavesEveryPixelAsItIs) {
    for (const SpriteRow& row : kSpriteRows) {
        SCOPED_TRACE(row.name);
        Frame with, without;
        uint32_t unmippedWith = 0, unmippedWithout = 0;
        DrawSprite(row, true, GetParam(), with, unmippedWith);
        ASSERT_FALSE(HasFatalFailure());
        DrawSprite(row, false, GetParam(), without, unmippedWithout);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(with.rgba.size(), 64u * 64u * 4u);
        EXPECT_TRUE(with.rgba == without.rgba);
        EXPECT_EQ(unmippedWithout, 0u);
        // Two sprite quads are drawn, so a row that allows the shortcut only requires a count
        // above zero.
        if (row.unmipped)
            EXPECT_GT(unmippedWith, 0u);
        else
            EXPECT_EQ(unmippedWith, 0u);
    }
}

// Test names come from the profile, so each profile's results are reported separately.
INSTANTIATE_TEST_SUITE_P(Profiles, GpuShortcutTest,
                         ::testing::Values(Window::GlContext::Desktop33, Window::GlContext::Es30),
                         [](const auto& info) { return std::string(test::ProfileName(info.param)); });

}  // namespace
}  // namespace wendry
