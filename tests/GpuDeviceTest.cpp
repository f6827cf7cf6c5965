// The Direct3D 9 device on OpenGL, called directly: argument checking, the no-shader device,
// depth mapping, winding, vertex colours, samplers, translated shaders, statistics, reference
// counts, and the vertex stream ring when GL's fences or mappings fail. Pixels are read back
// from the off-screen back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlStreamRing.h"
#include "platform/gpu/Letterbox.h"
#include "tests/support/BareDevice.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

constexpr D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// A 64 x 64 device made the way the engine makes it; positions are given in clip space
// (every transform is identity). Each test runs on both profiles: desktop OpenGL 3.3 and
// OpenGL ES 3.0 (skipped, with the reason, where SDL makes no ES context).
class GpuDeviceTest : public ::testing::TestWithParam<Window::GlContext> {
protected:
    void Create(DWORD flags) {
        if (const std::string skip = test::ProfileUnavailable(GetParam()); !skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(bare.Create({.context = GetParam(), .flags = flags, .depthBuffer = true}));
        device = bare.device;
        ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    }
    void SetUp() override { Create(D3DCREATE_SOFTWARE_VERTEXPROCESSING); }
    void TearDown() override {
        if (declaration) declaration->Release();
        declaration = nullptr;
        device = nullptr;
        bare.Release();
    }
    // A quad from (x1, y1) to (x2, y2) in clip space at depth z, two triangles.
    HRESULT Quad(float x1, float y1, float x2, float y2, float z, D3DCOLOR color, float u2 = 1, float v2 = 1) {
        const Vertex v[6] = {{x1, y1, z, color, 0, 0}, {x2, y1, z, color, u2, 0}, {x1, y2, z, color, 0, v2},
                             {x1, y2, z, color, 0, v2}, {x2, y1, z, color, u2, 0}, {x2, y2, z, color, u2, v2}};
        return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
    }
    uint32_t At(int x, int y) {
        std::vector<uint8_t> rgba;
        EXPECT_EQ(device->ReadPixels(nullptr, rgba, nullptr, nullptr), D3D_OK);
        return test::GpuTestRender::Pixel(rgba, 64, x, y);
    }

    test::BareDevice bare;
    IDirect3DDevice9* device = nullptr;  // bare's
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The device runs on the context the window asked for: the ES cases really are ES.
TEST_P(GpuDeviceTest, TheContextIsOfTheProfileAsked) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);  // makes it current
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(!epoxy_is_desktop_gl(), GetParam() == Window::GlContext::Es30) << version;
}

// The caps say what the profile has: BORDER addressing and the level-of-detail bias only on
// desktop OpenGL; the rest alike.
TEST_P(GpuDeviceTest, CapsFollowTheProfile) {
    const bool es = GetParam() == Window::GlContext::Es30;
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ((caps.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) != 0, !es);
    EXPECT_EQ((caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0, !es);
    const DWORD both = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    EXPECT_EQ(caps.TextureAddressCaps & both, both);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_LE(caps.MaxTextureWidth, 8192u);
}

TEST_P(GpuDeviceTest, InvalidArgumentsAreRejectedWithAnError) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    IDirect3DTexture9* out = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    DWORD value = 0;
    float constants[8] = {};
    const std::pair<const char*, std::function<HRESULT()>> cases[] = {
        {"stage 8", [&] { return device->SetTexture(8, nullptr); }},
        {"sampler 8", [&] { return device->SetSamplerState(8, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); }},
        {"unknown render state", [&] { return device->SetRenderState(D3DRENDERSTATETYPE(5), 1); }},
        {"unknown stage state", [&] { return device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(99), 1); }},
        {"unknown sampler state", [&] { return device->SetSamplerState(0, D3DSAMPLERSTATETYPE(40), 1); }},
        {"null state out", [&] { return device->GetRenderState(D3DRS_ZENABLE, nullptr); }},
        {"size 0", [&] { return device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &out); }},
        {"unsupported format", [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &out); }},
        {"managed target", [&] {
             return device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &out);
         }},
        {"null texture out", [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr); }},
        {"lock a locked level", [&] { return texture->LockRect(0, &locked, nullptr, 0); }},
        {"level out of range", [&] { return texture->LockRect(3, &locked, nullptr, 0); }},
        {"unlock an unlocked level", [&] { return texture->UnlockRect(1); }},
        {"surface of a managed texture", [&] {
             IDirect3DSurface9* surface = nullptr;
             return texture->GetSurfaceLevel(0, &surface);
         }},
        {"null render target", [&] { return device->SetRenderTarget(0, nullptr); }},
        {"render target 1", [&] {
             IDirect3DSurface9* surface = nullptr;
             EXPECT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
             if (!surface) return D3D_OK;  // fails the case as well
             const HRESULT result = device->SetRenderTarget(1, surface);
             surface->Release();
             return result;
         }},
        {"vertex buffer size 0", [&] { return device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &buffer); }},
        {"draw without a stream", [&] { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }},
        {"draw null vertices", [&] { return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 24); }},
        {"stride below the declaration", [&] {
             const float v[9] = {};
             return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12);
         }},
        {"unknown primitive type", [&] {
             const Vertex v[3] = {};
             return device->DrawPrimitiveUP(D3DPRIMITIVETYPE(9), 1, v, sizeof(Vertex));
         }},
        {"vertex constants past 256", [&] { return device->SetVertexShaderConstantF(255, constants, 2); }},
        {"pixel constants past 224", [&] { return device->SetPixelShaderConstantF(223, constants, 2); }},
        {"null constants", [&] { return device->SetVertexShaderConstantF(0, nullptr, 1); }},
        {"bad declaration", [&] {
             const D3DVERTEXELEMENT9 bad[] = {{0, 0, 99, 0, 0, 0}, D3DDECL_END()};
             IDirect3DVertexDeclaration9* d = nullptr;
             return device->CreateVertexDeclaration(bad, &d);
         }},
        {"null shader code", [&] {
             IDirect3DPixelShader9* shader = nullptr;
             return device->CreatePixelShader(nullptr, &shader);
         }},
        {"present with rectangles", [&] {
             const RECT rect{0, 0, 1, 1};
             return device->Present(&rect, nullptr, nullptr, nullptr);
         }},
        {"second BeginScene", [&] {
             EXPECT_EQ(device->BeginScene(), D3D_OK);
             const HRESULT result = device->BeginScene();
             EXPECT_EQ(device->EndScene(), D3D_OK);
             return result;
         }},
    };
    for (const auto& [name, call] : cases) EXPECT_EQ(call(), D3DERR_INVALIDCALL) << name;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    texture->Release();
}

TEST_P(GpuDeviceTest, NoShaderDeviceReportsNoShadersAndRefusesThem) {
    TearDown();
    Create(D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_WENDRY_NOSHADERS);
    ASSERT_FALSE(HasFatalFailure());
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 0u);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 0u);
    const DWORD ps[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_TRUE(FAILED(device->CreatePixelShader(ps, &shader, 5)));
    EXPECT_EQ(shader, nullptr);
}

TEST_P(GpuDeviceTest, VertexColoursAreBgraAndATexturelessStagePassesTheCurrentColour) {
    // Stage 0 modulates TEXTURE with DIFFUSE, stage 1 too; neither has a texture.
    for (DWORD s = 0; s < 2; ++s) {
        ASSERT_EQ(device->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
    }
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0.5f, 0xFF112233), D3D_OK);
    EXPECT_EQ(At(32, 32), 0xFF112233u);
}

TEST_P(GpuDeviceTest, DepthRangeIsZeroToOneAsInDirect3D) {
    struct Case {
        float z;
        bool drawn;
    };
    ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);  // clipping only
    for (const Case& c : {Case{-0.1f, false}, Case{0.0f, true}, Case{0.5f, true}, Case{1.1f, false}}) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(Quad(-1, 1, 1, -1, c.z, 0xFFFFFFFF), D3D_OK);
        EXPECT_EQ(At(32, 32) == 0xFFFFFFFFu, c.drawn) << "z " << c.z;
    }
    // With depth testing, the nearer quad wins whatever the order.
    ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0.25f, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0.75f, 0xFF00FF00), D3D_OK);
    EXPECT_EQ(At(32, 32), 0xFFFF0000u);
}

TEST_P(GpuDeviceTest, CullModesFollowScreenWinding) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    const Vertex clockwise[3] = {{-1, 1, 0, 0xFFFFFFFF, 0, 0}, {1, 1, 0, 0xFFFFFFFF, 0, 0}, {-1, -1, 0, 0xFFFFFFFF, 0, 0}};
    const Vertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        D3DCULL mode;
        bool clockwiseDrawn, counterDrawn;
    };
    for (const Case& c : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.mode), D3D_OK);
        for (const bool cw : {true, false}) {
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw ? clockwise : counter, sizeof(Vertex)), D3D_OK);
            EXPECT_EQ(At(10, 10) == 0xFFFFFFFFu, cw ? c.clockwiseDrawn : c.counterDrawn)
                << "cull " << c.mode << (cw ? " clockwise" : " counter-clockwise");
        }
    }
}

TEST_P(GpuDeviceTest, SamplerAddressModesWrapOrClamp) {
    IDirect3DTexture9* texture = test::MakeTexture(device, 2, 1, [](int x, int) { return x ? 0xFF0000FFu : 0xFFFF0000u; });
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // Four texels across the quad with u from 0 to 2: red, blue, then red, blue again or blue, blue.
    struct Case {
        D3DTEXTUREADDRESS mode;
        uint32_t third;
    };
    for (const Case& c : {Case{D3DTADDRESS_WRAP, 0xFFFF0000u}, Case{D3DTADDRESS_CLAMP, 0xFF0000FFu}}) {
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode), D3D_OK);
        ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF, 2, 1), D3D_OK);
        EXPECT_EQ(At(8, 32), 0xFFFF0000u);
        EXPECT_EQ(At(24, 32), 0xFF0000FFu);
        EXPECT_EQ(At(40, 32), c.third) << "mode " << c.mode;
    }
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_P(GpuDeviceTest, StatisticsCountPerFrameAndBoundObjectsStayAlive) {
    IDirect3DTexture9* texture = test::MakeTexture(device, 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(device->GetCurrentStats().textureUploads, 1u);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // the binding keeps it alive
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    ASSERT_EQ(bound, texture);
    EXPECT_EQ(bound->Release(), 0u);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);  // ends the merged draw and frees the texture
    const D3DWENDRY_STATS stats = device->GetCurrentStats();
    EXPECT_EQ(stats.drawPrimitiveCalls, 2u);
    EXPECT_EQ(stats.glDrawCalls, 1u);
    EXPECT_EQ(stats.vertices, 12u);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->GetLastFrameStats().glDrawCalls, 1u);
    EXPECT_EQ(device->GetCurrentStats().glDrawCalls, 0u);
}

TEST_P(GpuDeviceTest, AutoGeneratedMipmapsAverageAndTargetsWithoutAlphaReadOpaque) {
    // Alternating black and white columns, drawn at an eighth of their size: the generated
    // mip levels give grey where level 0 alone would alias to black or white.
    IDirect3DTexture9* stripes = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stripes), D3D_OK);
    EXPECT_EQ(stripes->GetLevelCount(), 1u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(stripes->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = x & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    ASSERT_EQ(stripes->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, stripes), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    for (const D3DSAMPLERSTATETYPE filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        ASSERT_EQ(device->SetSamplerState(0, filter, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, -0.75f, 0.75f, 0, 0xFFFFFFFF), D3D_OK);  // 8 x 8 pixels
    const uint32_t grey = At(4, 4);
    EXPECT_NEAR(int(grey & 0xFF), 128, 8);

    // An X8R8G8B8 target stores no alpha: drawn with alpha 0, it still reads alpha 1.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IDirect3DSurface9* surface = nullptr, *back = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0x0000FF00), D3D_OK);
    std::vector<uint8_t> rgba;
    ASSERT_EQ(device->ReadPixels(surface, rgba, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(test::GpuTestRender::Pixel(rgba, 64, 10, 10), 0xFF00FF00u);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    // Sampled with alpha blending, the target's texels are opaque.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, target), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(At(32, 32), 0xFF00FF00u);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    surface->Release();
    back->Release();
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(stripes->Release(), 0u);
}

TEST_P(GpuDeviceTest, AlternatingTexturesAndAStageReadingTheTargetKeepEveryUnitsTexture) {
    auto solid = [&](D3DFORMAT format, uint32_t argb, IDirect3DTexture9*& t) {
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<uint32_t*>(locked.pBits) = argb;
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    };
    IDirect3DTexture9 *red = nullptr, *green = nullptr, *clear = nullptr;
    solid(D3DFMT_X8R8G8B8, 0xFFFF0000, red);
    solid(D3DFMT_X8R8G8B8, 0xFF00FF00, green);
    solid(D3DFMT_A8R8G8B8, 0x00000000, clear);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    // Quarters drawn with textures swapped between draws, the last one transparent: only the
    // binding changes between the first three, the blending with the fourth.
    const struct {
        IDirect3DTexture9* texture;
        float x1, y1;
        uint32_t expected;
        int px, py;
    } quarters[] = {{red, -1, 1, 0xFFFF0000, 16, 16}, {green, 0, 1, 0xFF00FF00, 48, 16},
                    {red, -1, 0, 0xFFFF0000, 16, 48}, {clear, 0, 0, 0xFF000000, 48, 48}};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    for (const auto& q : quarters) {
        ASSERT_EQ(device->SetTexture(0, q.texture), D3D_OK);
        ASSERT_EQ(Quad(q.x1, q.y1, q.x1 + 1, q.y1 - 1, 0, 0xFFFFFFFF), D3D_OK);
    }
    for (const auto& q : quarters) EXPECT_EQ(At(q.px, q.py), q.expected) << q.px << ", " << q.py;

    // Stage 0 samples an ordinary texture, stage 1 the target being drawn into (through the
    // copy the device takes): red + blue, each unit keeping its own texture.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IDirect3DSurface9* surface = nullptr, *back = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, red), D3D_OK);
    ASSERT_EQ(device->SetTexture(1, target), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF), D3D_OK);
    std::vector<uint8_t> rgba;
    ASSERT_EQ(device->ReadPixels(surface, rgba, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(test::GpuTestRender::Pixel(rgba, 64, 32, 32), 0xFFFF00FFu);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(1, nullptr), D3D_OK);
    surface->Release();
    back->Release();
    EXPECT_EQ(target->Release(), 0u);
    for (IDirect3DTexture9* t : {red, green, clear}) EXPECT_EQ(t->Release(), 0u);
}

// The shader translator is always built in: a pixel shader writing c0, and a
// vertex shader passing clip positions through, behind the fixed-function stages.
TEST_P(GpuDeviceTest, TranslatedShadersDrawWithTheirConstants) {
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    ASSERT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u) << "the device reports no pixel shaders";
    const DWORD ps[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    const DWORD vs[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
    IDirect3DPixelShader9* pixel = nullptr;
    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps, &pixel, 5), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(vs, &vertex, 8), D3D_OK);
    const float c0[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, c0, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixel), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 1, -1, 0, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(At(32, 32), 0xFF4080BFu);
    // The vertex shader's positions, with the fixed-function colour stage behind it.
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(vertex), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF336699), D3D_OK);
    ASSERT_EQ(Quad(-1, 1, 0, -1, 0, 0xFFFFFFFF), D3D_OK);  // left half only
    EXPECT_EQ(At(16, 32), 0xFF336699u);
    EXPECT_EQ(At(48, 32), 0xFF000000u);
    ASSERT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    pixel->Release();
    vertex->Release();
}

// Where Present puts the 1024 x 768 picture: the largest 4:3 rectangle, centred, bars around.
TEST(Letterbox, LargestCentredRectangleOfThePicturesShape) {
    struct Case { int areaWidth, areaHeight; gpu::LetterboxRect expected; };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},         // the game's windows are 4:3: no bars
        {1024, 768, {0, 0, 1024, 768}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},   // 16:9: bars left and right
        {1280, 720, {160, 0, 960, 720}},
        {1366, 768, {171, 0, 1024, 768}},     // odd leftover: the extra pixel on the right
        {1280, 1024, {0, 32, 1280, 960}},     // 5:4: bars above and below
        {1920, 1200, {160, 0, 1600, 1200}},   // 16:10
        {768, 1024, {0, 224, 768, 576}},      // a portrait screen
        {1001, 751, {0, 0, 1001, 751}},       // 750.75 rounds to the whole height
        {3, 1000, {0, 499, 3, 2}},            // 2.25 rounds down
        {1, 1, {0, 0, 1, 1}},
        {0, 480, {0, 0, 0, 480}},             // nothing to fit into: the area as it is
        {-5, 480, {0, 0, 0, 480}},
    };
    for (const Case& c : cases) {
        const gpu::LetterboxRect got = gpu::Letterbox(1024, 768, c.areaWidth, c.areaHeight);
        EXPECT_EQ(got, c.expected) << c.areaWidth << "x" << c.areaHeight << " gave " << got.x << "," << got.y << " "
                                   << got.width << "x" << got.height;
    }
    EXPECT_EQ(gpu::Letterbox(0, 768, 1920, 1080), (gpu::LetterboxRect{0, 0, 1920, 1080}));
}

namespace ring {

// Stand-ins for the GL calls the stream ring trusts: GL's own, a fence that could not be made,
// a wait that fails, and an unmap that reports the buffer's contents lost (after scribbling
// over the mapped range, as a lost mapping may leave it).
int finishes = 0;
int lostMappings = 0;
GLsync GlFence() { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }
GLsync NullFence() { return nullptr; }
GLenum GlWait(GLsync fence, GLbitfield flags, GLuint64 timeout) { return glClientWaitSync(fence, flags, timeout); }
GLenum FailedWait(GLsync, GLbitfield, GLuint64) { return GL_WAIT_FAILED; }
GLboolean GlUnmap() { return glUnmapBuffer(GL_ARRAY_BUFFER); }
GLboolean LostUnmap() {
    void* mapped = nullptr;
    GLint64 length = 0;
    glGetBufferPointerv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER, &mapped);
    glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_MAP_LENGTH, &length);
    if (mapped) std::memset(mapped, 0x7F, size_t(length));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    ++lostMappings;
    return GL_FALSE;
}
void CountedFinish() {
    ++finishes;
    glFinish();
}

struct SyncGuard {
    explicit SyncGuard(const gpu::GlStreamSync* sync) { gpu::GlStreamRing::SetSync(sync); }
    ~SyncGuard() { gpu::GlStreamRing::SetSync(nullptr); }
};

}  // namespace ring

// Sixteen draws of 1.5 MB each go round the ring's buffers twice. Whatever GL says about its
// fences and mappings, every draw must show its own vertices: when a fence cannot be trusted
// the ring waits for the GPU (glFinish) before reusing a buffer, and a lost mapping is written
// again.
TEST_P(GpuDeviceTest, StreamRingStaysCorrectWhenFencesOrMappingsFail) {
    struct Case {
        const char* name;
        gpu::GlStreamSync sync;
        bool finishes;  // the ring must take the glFinish path
        bool lost;      // the unmap reports a loss every time
    } const cases[] = {
        {"GL's own results", {ring::GlFence, ring::GlWait, ring::GlUnmap, ring::CountedFinish}, false, false},
        {"null fences", {ring::NullFence, ring::GlWait, ring::GlUnmap, ring::CountedFinish}, true, false},
        {"failed waits", {ring::GlFence, ring::FailedWait, ring::GlUnmap, ring::CountedFinish}, true, false},
        {"lost mappings", {ring::GlFence, ring::GlWait, ring::LostUnmap, ring::CountedFinish}, false, true},
    };
    constexpr int kDraws = 16;
    constexpr size_t kVertices = 65535;  // 1.5 MB: two fit in one of the ring's buffers
    std::vector<Vertex> vertices(kVertices);
    const auto colour = [](int k) {
        return D3DCOLOR(0xFF000080u | uint32_t(k * 15) << 16 | uint32_t(255 - k * 15) << 8);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ring::finishes = 0;
        ring::lostMappings = 0;
        ring::SyncGuard guard(&c.sync);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        for (int k = 0; k < kDraws; ++k) {
            // Cell k of a 4 x 4 grid; the rest of the vertices are degenerate triangles.
            const float x1 = -1 + (k % 4) * 0.5f, y1 = 1 - (k / 4) * 0.5f, x2 = x1 + 0.5f, y2 = y1 - 0.5f;
            const D3DCOLOR col = colour(k);
            const Vertex quad[6] = {{x1, y1, 0, col, 0, 0}, {x2, y1, 0, col, 0, 0}, {x1, y2, 0, col, 0, 0},
                                    {x1, y2, 0, col, 0, 0}, {x2, y1, 0, col, 0, 0}, {x2, y2, 0, col, 0, 0}};
            std::copy(std::begin(quad), std::end(quad), vertices.begin());
            std::fill(vertices.begin() + 6, vertices.end(), quad[0]);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(kVertices / 3), vertices.data(), sizeof(Vertex)),
                      D3D_OK);
        }
        std::vector<uint8_t> rgba;
        ASSERT_EQ(device->ReadPixels(nullptr, rgba, nullptr, nullptr), D3D_OK);
        for (int k = 0; k < kDraws; ++k)
            EXPECT_EQ(test::GpuTestRender::Pixel(rgba, 64, (k % 4) * 16 + 8, (k / 4) * 16 + 8), 0xFF000000u | colour(k))
                << "draw " << k;
        if (GetParam() == Window::GlContext::Es30) {
            // The ES profile writes with glBufferSubData, which GL orders after the draws that
            // still read a buffer: it never maps, never trusts a fence, never waits for the GPU.
            EXPECT_EQ(ring::finishes, 0);
            EXPECT_EQ(ring::lostMappings, 0);
        } else {
            EXPECT_EQ(ring::finishes > 0, c.finishes);
            if (c.lost) EXPECT_GE(ring::lostMappings, kDraws);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GpuDeviceTest,
                         ::testing::Values(Window::GlContext::Desktop33, Window::GlContext::Es30),
                         [](const auto& info) { return std::string(test::ProfileName(info.param)); });

}  // namespace
}  // namespace wendry
