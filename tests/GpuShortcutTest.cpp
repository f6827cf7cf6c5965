// The GL device's shortcuts that depend on pixel values (blending left off where the source
// alpha is provably 1, white vertex colours read as a constant, clamps of values already in
// 0..1) must leave every pixel as it is. Each scene is drawn on a device with the shortcuts and
// on one without, over the same noisy background, and the frames must match exactly; the
// device's count of unblended draws shows whether the shortcut was taken where it may be and
// refused where it may not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/window/Window.h"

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

uint32_t Noise(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Writes alpha 1 from a def (through a temporary), the colour from the texture.
const char* kAlphaOneShader = R"(ps_2_0
def c0, 0.5, 0.25, 0, 1
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov r0.w, c0.w
mov oC0, r0
)";
// Passes the texture's alpha on.
const char* kTextureAlphaShader = R"(ps_2_0
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov oC0, r0
)";
// Writes 1 to alpha and then overwrites it with the texture's.
const char* kOverwrittenAlphaShader = R"(ps_2_0
def c0, 1, 1, 1, 1
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov oC0, c0
mov oC0, r0
)";

struct Scene {
    const char* name;
    int alphaTexture;       // 0: X8R8G8B8; 1: A8R8G8B8 with varying alpha; 2: with alpha 255
    D3DCOLOR color;         // vertex colour of the drawn quad
    DWORD src, dst;         // blend factors (blending on)
    const char* pixelShader;
    bool unblended;         // the shortcut may be taken
};

const Scene kScenes[] = {
    {"opaque texture, white vertices", 0, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, nullptr, true},
    {"opaque texture, tinted vertices", 0, 0xFF8040C0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, nullptr, true},
    {"opaque texture, ONE/ZERO", 0, 0xFFFFFFFF, D3DBLEND_ONE, D3DBLEND_ZERO, nullptr, true},
    {"opaque texture, translucent vertices", 0, 0xFEFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, nullptr,
     false},
    {"A8R8G8B8 texture with alpha 255 throughout", 2, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, nullptr,
     true},
    {"texture with alpha, white vertices", 1, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, nullptr, false},
    {"opaque texture, additive", 0, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_ONE, nullptr, false},
    {"shader writing alpha 1", 1, 0x80FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kAlphaOneShader, true},
    {"shader passing texture alpha", 1, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kTextureAlphaShader,
     false},
    {"shader overwriting alpha 1", 1, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
     kOverwrittenAlphaShader, false},
};

// Draws a scene on a fresh 64 x 64 device: the frame and the unblended draw count. Every set-up
// call must succeed, the scene's pixel shader included (the translator is always built in).
struct Frame {
    std::vector<uint8_t> rgba;
    uint32_t unblended = 0;
};

void Draw(const Scene& scene, bool shortcuts, Frame& frame) {
    D3DWENDRY_OPTIONS options;
    options.vsync = false;
    options.shortcuts = shortcuts;
    SetWendryDeviceOptions(options);
    Window::Options windowOptions;
    windowOptions.width = windowOptions.height = 64;
    windowOptions.visible = false;
    auto window = Window::Create(windowOptions);
    ASSERT_NE(window, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.hDeviceWindow = window.get();
    params.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    const HRESULT created =
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
    SetWendryDeviceOptions(D3DWENDRY_OPTIONS{});
    ASSERT_EQ(created, D3D_OK);
    ASSERT_NE(device, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    ASSERT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u) << "the device reports no pixel shaders";
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);

    auto texture = [&](int alpha, uint32_t seed, IDirect3DTexture9*& t) {
        ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t,
                                        nullptr),
                  D3D_OK);
        const uint32_t opaque = alpha == 2 ? 0xFF000000u : 0u;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = Noise(seed + y * 64 + x) | opaque;
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    };
    // A quad slightly off the pixel grid and smaller than the frame: filtered texels, edges.
    auto quad = [&](float inset, D3DCOLOR color) {
        const float a = -1 + inset, b = 1 - inset;
        const Vertex v[6] = {{a, b, 0, color, 0, 0}, {b, b, 0, color, 1, 0}, {a, a, 0, color, 0, 1},
                             {a, a, 0, color, 0, 1}, {b, b, 0, color, 1, 0}, {b, a, 0, color, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex)), D3D_OK);
    };

    IDirect3DTexture9* background = nullptr;
    IDirect3DTexture9* drawn = nullptr;
    texture(0, 7, background);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    texture(scene.alphaTexture, 1000, drawn);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, background), D3D_OK);
    quad(0, 0xFFFFFFFF);
    IDirect3DPixelShader9* shader = nullptr;
    if (scene.pixelShader) {
        const auto assembled = shader::AssembleShader(scene.pixelShader);
        ASSERT_TRUE(assembled.ok) << assembled.error;
        ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(assembled.tokens.data()), &shader,
                                            UINT(assembled.tokens.size())),
                  D3D_OK);
        ASSERT_EQ(device->SetPixelShader(shader), D3D_OK);
    }
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, scene.src), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, scene.dst), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, drawn), D3D_OK);
    quad(0.13f, scene.color);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    frame.unblended = device->GetCurrentStats().unblendedDraws;
    ASSERT_EQ(device->ReadPixels(nullptr, frame.rgba, nullptr, nullptr), D3D_OK);

    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    if (shader) shader->Release();
    drawn->Release();
    background->Release();
    declaration->Release();
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

TEST(GpuShortcutTest, ShortcutsLeaveEveryPixelAsItIs) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        Frame with, without;
        Draw(scene, true, with);
        ASSERT_FALSE(HasFatalFailure());
        Draw(scene, false, without);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(with.rgba.size(), 64u * 64u * 4u);
        EXPECT_TRUE(with.rgba == without.rgba);
        EXPECT_EQ(without.unblended, 0u);
        EXPECT_EQ(with.unblended, scene.unblended ? 1u : 0u);
    }
}

}  // namespace
}  // namespace wendry
