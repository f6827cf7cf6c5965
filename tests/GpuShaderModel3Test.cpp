// Shader model 3 on the Direct3D 9 device itself, not the bare-GL harness of the translator test:
// the translator's vs_3_0 / ps_3_0 cases (linkage by usage and packing, unclamped colours, loops
// over constants, relative inputs and outputs, vPos, vFace, texkill) drawn through the device with
// values that fit the 8-bit back buffer; texldl on each vertex sampler with its own texture and
// sampler state; pixel constants up to c223 and the integer and boolean ones; the shaders the
// device refuses at creation, and the capabilities it reports. Pixels are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlShaderSupport.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderTranslator.h"
#include "tests/support/BareDevice.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

struct Vertex {
    float x, y, z;
    float u, v;
};

constexpr D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

constexpr int kSize = 64;

using Vec4 = std::array<float, 4>;

std::vector<uint32_t> Asm(const std::string& text) {
    const auto a = shader::AssembleShader(text);
    EXPECT_TRUE(a.ok) << a.error << "\n" << text;
    return a.tokens;
}

// A 64 x 64 device with shaders; the quad covers the target, u and v run 0..1 from the top left.
// Each test runs on both GL profiles (the ES cases skipped, with the reason, where SDL makes no
// ES context).
class GpuShaderModel3 : public ::testing::TestWithParam<Window::GlContext> {
protected:
    void SetUp() override {
        if (const std::string skip = test::ProfileUnavailable(GetParam()); !skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(bare.Create({.size = kSize, .context = GetParam()}));
        device = bare.device;
        d3d = bare.d3d;
        ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    }
    void TearDown() override {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            for (DWORD s = 0; s < 4; ++s) device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + s, nullptr);
            device->SetTexture(0, nullptr);
        }
        for (IDirect3DTexture9* t : textures) t->Release();
        if (declaration) declaration->Release();
        bare.Release();
    }

    // Creates both shaders, binds them and draws the quad over a black target, clockwise on
    // screen (Direct3D's front faces) or not. False (with a test failure) when either is refused.
    bool Draw(const std::string& vs, const std::string& ps, bool clockwise = true) {
        const auto vsTokens = Asm(vs);
        const auto psTokens = Asm(ps);
        IDirect3DVertexShader9* vertex = nullptr;
        IDirect3DPixelShader9* pixel = nullptr;
        EXPECT_EQ(device->CreateVertexShader(vsTokens.data(), &vertex, UINT(vsTokens.size())), D3D_OK) << vs;
        EXPECT_EQ(device->CreatePixelShader(psTokens.data(), &pixel, UINT(psTokens.size())), D3D_OK) << ps;
        bool drawn = vertex && pixel;
        if (drawn) {
            EXPECT_EQ(device->SetVertexShader(vertex), D3D_OK);
            EXPECT_EQ(device->SetPixelShader(pixel), D3D_OK);
            EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            const Vertex front[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
            const Vertex back[4] = {front[1], front[0], front[3], front[2]};
            drawn = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, clockwise ? front : back, sizeof(Vertex)) == D3D_OK;
            EXPECT_TRUE(drawn);
            EXPECT_EQ(device->ReadPixels(nullptr, image, nullptr, nullptr), D3D_OK);
            EXPECT_EQ(device->SetVertexShader(nullptr), D3D_OK);
            EXPECT_EQ(device->SetPixelShader(nullptr), D3D_OK);
        }
        if (vertex) vertex->Release();
        if (pixel) pixel->Release();
        return drawn;
    }

    // The red, green, blue and alpha of (x, y) of the last draw, 0..1.
    Vec4 At(int x, int y) const {
        const uint32_t argb = test::GpuTestRender::Pixel(image, kSize, x, y);
        return {float((argb >> 16) & 0xFF) / 255, float((argb >> 8) & 0xFF) / 255, float(argb & 0xFF) / 255,
                float(argb >> 24) / 255};
    }

    // red, green, blue within 8-bit rounding (the back buffer has no alpha).
    static void ExpectColour(const Vec4& got, const Vec4& want, const std::string& what) {
        for (int k = 0; k < 3; ++k) {
            if (std::isnan(want[k])) continue;
            EXPECT_NEAR(got[k], std::clamp(want[k], 0.0f, 1.0f), 1.5f / 255) << what << " component " << k;
        }
    }

    // A 2 x 1 A8R8G8B8 texture, left texel then right; kept until the test ends.
    IDirect3DTexture9* Texels(uint32_t left, uint32_t right) {
        IDirect3DTexture9* t = test::MakeTexture(device, 2, 1, [&](int x, int) { return x == 0 ? left : right; });
        EXPECT_NE(t, nullptr);
        if (t) textures.push_back(t);
        return t;
    }

    void SetVsConstants(const std::map<unsigned, Vec4>& values) {
        for (auto& [n, v] : values) EXPECT_EQ(device->SetVertexShaderConstantF(n, v.data(), 1), D3D_OK);
    }
    void SetPsConstants(const std::map<unsigned, Vec4>& values) {
        for (auto& [n, v] : values) EXPECT_EQ(device->SetPixelShaderConstantF(n, v.data(), 1), D3D_OK);
    }

    test::BareDevice bare;
    IDirect3D9* d3d = nullptr;            // bare's
    IDirect3DDevice9* device = nullptr;  // bare's
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<IDirect3DTexture9*> textures;
    std::vector<uint8_t> image;
};

const Vec4 kC0 = {0.125f, 0.25f, -0.5f, 0.5f};
const Vec4 kC1 = {0.25f, 0.125f, 0.75f, 0.25f};
const Vec4 kC2 = {0.375f, 0.0625f, 0.625f, -0.25f};
const Vec4 kC3 = {0.0625f, 0.5f, 0.25f, 1.0f};

// The texture coordinate at pixel 32 of 64: Direct3D puts pixel centres on whole coordinates,
// so the quad's u from 0 to 1 reaches pixel n at n / 64.
constexpr float kUv = 32.0f / 64;

Vec4 Add(const Vec4& a, const Vec4& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }

// The translator's shader model 3 cases, on the device: each draws the whole target in one colour
// (sampled at the centre) unless it says otherwise; then vPos, vFace and texkill.
TEST_P(GpuShaderModel3, TranslatorCasesDrawOnTheDevice) {
    const char* kVsTexcoord =
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_texcoord1 o2\n"
        "mov o0, v0\nmov o1, v1\nmov o2, c0.x\n";
    struct Case {
        const char* name;
        std::string vs, ps;
        std::map<unsigned, Vec4> vsConst, psConst;
        Vec4 expected;
    };
    const Case cases[] = {
        {"linked by usage, not register",
         "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord2 o3\ndcl_color1 o5\n"
         "mov o0, v0\nmov o3, c0\nmov_sat o5, c1\n",
         "ps_3_0\ndcl_texcoord2 v1\ndcl_color1 v7\nadd r0, v1, v7\nmov oC0, r0\n",
         {{0, kC0}, {1, kC1}}, {}, Add(kC0, kC1)},
        // The colour is 1.5 in red and the normal -1: only unclamped colours give 0.5.
        {"usages of their own; colours unclamped",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_normal o1\ndcl_texcoord12 o2\ndcl_color0 o3\ndcl_fog o4\n"
         "mov o0, v0\nmov o1, c1\nmov o2, c2\nmov o3, c3\nmov o4, c0\n",
         "ps_3_0\ndcl_normal v0\ndcl_texcoord12 v5\ndcl_color0 v9\ndcl_fog v1\nadd r0, v0, v5\nadd r0, r0, v9\n"
         "add oC0, r0, v1\n",
         {{0, {0, 0.125f, 0, 0}}, {1, {-1, 0.25f, 0.125f, 0}}, {2, {0, 0.125f, 0.25f, 0}}, {3, {1.5f, 0, 0.25f, 1}}},
         {}, {0.5f, 0.5f, 0.625f, NAN}},
        {"packed usages keep their places",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1.xy\ndcl_texcoord1 o1.zw\ndcl_normal o2.xyz\n"
         "dcl_blendweight o2.w\nmov o0, v0\nmov o1, c1\nmov o2, c2\n",
         "ps_3_0\ndcl_texcoord1 v3.w\ndcl_normal v2.y\ndcl_blendweight v2.w\ndcl_texcoord0 v1.xy\nmov r0, c0\n"
         "mov r0.x, v3.w\nmov r0.y, v2.y\nmov r0.z, v1.y\nmov oC0, r0\n",
         {{1, kC1}, {2, kC2}}, {{0, kC0}}, {kC1[3], kC2[1], kC1[1], NAN}},
        {"_abs and a loop over constants", kVsTexcoord,
         "ps_3_0\ndefi i0, 3, 0, 1, 0\nmov r0, -c0_abs\nloop aL, i0\nadd r0, r0, c[aL]\nendloop\nmov oC0, r0\n", {},
         {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}}, {0.625f, 0.1875f, 0.375f, NAN}},
        {"inputs addressed by aL", kVsTexcoord,
         "ps_3_0\ndcl_texcoord0 v2\ndcl_texcoord1 v3\ndcl_color0 v4\ndefi i0, 3, 2, 1, 0\nmov r0, c0\n"
         "loop aL, i0\nadd r0, r0, v[aL]\nendloop\nmov oC0, r0\n",
         {{0, {0.125f, 0, 0, 0}}}, {{0, {0.0625f, 0.125f, 0.25f, 0}}},
         {0.0625f + kUv + 0.125f, 0.125f + kUv + 0.125f, 0.25f + 0.125f, NAN}},
        {"sgn and sincos take one source",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\nsgn r0, c0.zyxw\nsincos r1.xy, c1.z\n"
         "mad r0, r0, c2.x, c2.y\nmov r0.z, r1.x\nmov o1, r0\nmov o0, v0\n",
         "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n", {{0, {0, 1, -1, 0}}, {1, {0, 0, 1, 0}}, {2, {0.25f, 0.5f, 0, 0}}}, {},
         {0.25f, 0.75f, std::cos(1.0f), NAN}},
        {"outputs addressed by aL and a0",
         "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\ndcl_texcoord1 o2\ndefi i0, 2, 1, 1, 0\n"
         "loop aL, i0\nmov o[aL], c[aL + 1]\nendloop\nmova a0.x, c0.w\nmov o[a0.x].x, c3.y\nmov o0, v0\n",
         "ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\nadd oC0, v0, v1\n",
         {{0, {0, 0, 0, 2}}, {2, {0.25f, 0.125f, 0.5f, 0}}, {3, {0.0625f, 0.5f, 0.25f, 0}}}, {}, {0.75f, 0.625f, 0.75f, NAN}},
        {"inputs addressed by a0",
         "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\nmova a0.x, c0.x\n"
         "mov o1, v[a0.x + 1]\nmov o1.z, c0.y\nmov o0, v0\n",
         "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n", {{0, {0, 0.75f, 0, 0}}}, {}, {kUv, kUv, 0.75f, NAN}},
    };
    for (const Case& c : cases) {
        SetVsConstants(c.vsConst);
        SetPsConstants(c.psConst);
        if (!Draw(c.vs, c.ps)) continue;
        ExpectColour(At(32, 32), c.expected, c.name);
    }

    // vPos: the pixel's own coordinates; texkill on an input register.
    SetPsConstants({{0, {1.0f / 64, 0, 0, 0}}});
    if (Draw(kVsTexcoord, "ps_3_0\ndcl vPos.xy\nmul r0, vPos, c0.x\nmov oC0, r0\n")) {
        // Direct3D's vPos is the pixel's integer coordinates, y counted from the top.
        ExpectColour(At(16, 48), {16.0f / 64, 48.0f / 64, NAN, NAN}, "vPos");
        ExpectColour(At(60, 2), {60.0f / 64, 2.0f / 64, NAN, NAN}, "vPos");
    }
    // vFace: positive on front faces, negative on back faces.
    SetPsConstants({{0, {0, 1, 0, 1}}, {1, {1, 0, 0, 1}}});
    for (bool clockwise : {true, false}) {
        if (Draw(kVsTexcoord, "ps_3_0\ndcl vFace\ncmp oC0, vFace, c0, c1\n", clockwise))
            ExpectColour(At(32, 32), clockwise ? Vec4{0, 1, 0, 1} : Vec4{1, 0, 0, 1}, clockwise ? "vFace front" : "vFace back");
    }
    SetPsConstants({{0, {0.5f, 0, 0.75f, 0}}});
    if (Draw(kVsTexcoord, "ps_3_0\ndcl_texcoord0 v0\nadd r1.xy, v0, -c0.x\ntexkill r1\nmov oC0, c0.zzzz\n")) {
        ExpectColour(At(8, 8), {0, 0, 0, NAN}, "texkill left of and above the centre");
        ExpectColour(At(56, 56), {0.75f, 0.75f, 0.75f, NAN}, "texkill keeps the rest");
    }
}

// ps_3_0 reads 224 float registers: c31 and c32 either side of the 2_0 limit, c223 at the end,
// each set through SetPixelShaderConstantF; and its integer and boolean registers.
TEST_P(GpuShaderModel3, PixelConstantsReachTheirLimits) {
    const char* vs = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
    float high[24][4] = {};
    high[23][0] = 0.25f;  // c223
    EXPECT_EQ(device->SetPixelShaderConstantF(200, &high[0][0], 24), D3D_OK);
    SetPsConstants({{31, {0.125f, 0, 0, 0}}, {32, {0, 0.5f, 0, 0}}, {100, {0, 0, 0.75f, 0}}});
    if (Draw(vs, "ps_3_0\nadd r0, c31, c32\nadd r0, r0, c100\nadd oC0, r0, c223\n"))
        ExpectColour(At(32, 32), {0.375f, 0.5f, 0.75f, NAN}, "c31 + c32 + c100 + c223");

    // Relative addressing reaches the high registers too: aL from 220 to 223.
    float ramp[4][4] = {{0.0625f, 0, 0, 0}, {0.0625f, 0.125f, 0, 0}, {0.0625f, 0, 0.25f, 0}, {0.0625f, 0, 0, 0}};
    EXPECT_EQ(device->SetPixelShaderConstantF(220, &ramp[0][0], 4), D3D_OK);
    if (Draw(vs, "ps_3_0\ndefi i0, 4, 220, 1, 0\nmov r0, c0.w\nloop aL, i0\nadd r0, r0, c[aL]\nendloop\nmov oC0, r0\n"))
        ExpectColour(At(32, 32), {0.25f, 0.125f, 0.25f, NAN}, "c[aL] over c220..c223");

    // Integer and boolean registers: a loop count from i15, a branch on b15.
    const int count[4] = {3, 0, 1, 0};
    const BOOL yes = TRUE;
    EXPECT_EQ(device->SetPixelShaderConstantI(15, count, 1), D3D_OK);
    EXPECT_EQ(device->SetPixelShaderConstantB(15, &yes, 1), D3D_OK);
    SetPsConstants({{0, {0.125f, 0, 0, 0}}, {1, {0, 0, 0.5f, 0}}});
    if (Draw(vs, "ps_3_0\nmov r0, c2\nrep i15\nadd r0, r0, c0\nendrep\nif b15\nadd r0, r0, c1\nendif\nmov oC0, r0\n"))
        ExpectColour(At(32, 32), {0.375f, 0, 0.5f, NAN}, "i15 and b15");

    // Past the last register is an error, and the registers below are left as they were.
    const float one[4] = {1, 1, 1, 1};
    EXPECT_EQ(device->SetPixelShaderConstantF(224, one, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(223, one, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantI(16, count, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantB(16, &yes, 1), D3DERR_INVALIDCALL);
    if (Draw(vs, "ps_3_0\nmov oC0, c223\n")) ExpectColour(At(32, 32), {0.0625f, 0, 0, NAN}, "c223 unchanged");
}

// texldl reads the vertex samplers D3DVERTEXTEXTURESAMPLER0-3, each with its own texture and
// sampler state, none of them the pixel stages' unit 0 (which holds a texture of its own).
TEST_P(GpuShaderModel3, VertexSamplersHaveTheirOwnTexturesAndStates) {
    IDirect3DTexture9* stage0 = Texels(0xFFFF0000, 0xFFFF0000);
    ASSERT_NE(stage0, nullptr);
    ASSERT_EQ(device->SetTexture(0, stage0), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    const uint32_t left[4] = {0xFF204060, 0xFF402010, 0xFF608020, 0xFF10C040};
    const uint32_t right[4] = {0xFF80A0C0, 0xFFC0A080, 0xFF20F0D0, 0xFFF02080};
    for (DWORD n = 0; n < 4; ++n) {
        IDirect3DTexture9* t = Texels(left[n], right[n]);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + n, t), D3D_OK);
        IDirect3DBaseTexture9* got = nullptr;
        ASSERT_EQ(device->GetTexture(D3DVERTEXTEXTURESAMPLER0 + n, &got), D3D_OK);
        EXPECT_EQ(got, t);
        if (got) got->Release();
    }
    auto colour = [](uint32_t argb) {
        return Vec4{float((argb >> 16) & 0xFF) / 255, float((argb >> 8) & 0xFF) / 255, float(argb & 0xFF) / 255, 1};
    };
    auto mix = [](const Vec4& a, const Vec4& b) { return Vec4{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 1}; };
    struct Case {
        const char* name;
        DWORD addressU, filter;
        float u;  // the fetch coordinate
        int texel;  // 0 left, 1 right, 2 the mean of both
    };
    const Case cases[] = {
        {"wrap at u = 1.25 reads the left texel", D3DTADDRESS_WRAP, D3DTEXF_POINT, 1.25f, 0},
        {"clamp at u = 1.25 reads the right texel", D3DTADDRESS_CLAMP, D3DTEXF_POINT, 1.25f, 1},
        {"mirror at u = 1.25 reads the right texel", D3DTADDRESS_MIRROR, D3DTEXF_POINT, 1.25f, 1},
        {"linear between the texel centres", D3DTADDRESS_CLAMP, D3DTEXF_LINEAR, 0.5f, 2},
    };
    for (DWORD n = 0; n < 4; ++n) {
        const std::string vs = "vs_3_0\ndcl_position v0\ndcl_2d s" + std::to_string(n) +
                               "\ndcl_position o0\ndcl_color0 o1\nmov r0, c0\ntexldl r1, r0, s" + std::to_string(n) +
                               "\nmov o1, r1\nmov o0, v0\n";
        for (const Case& c : cases) {
            // Every vertex sampler gets the case's states, then the one under test is checked;
            // the others keep theirs, which the next sampler's draw must not see.
            const DWORD sampler = D3DVERTEXTEXTURESAMPLER0 + n;
            ASSERT_EQ(device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, c.addressU), D3D_OK);
            ASSERT_EQ(device->SetSamplerState(sampler, D3DSAMP_MINFILTER, c.filter), D3D_OK);
            ASSERT_EQ(device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, c.filter), D3D_OK);
            DWORD value = 0;
            ASSERT_EQ(device->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value), D3D_OK);
            EXPECT_EQ(value, c.addressU);
            SetVsConstants({{0, {c.u, 0.5f, 0, 0}}});
            if (!Draw(vs, "ps_3_0\ndcl_color0 v0\nmov oC0, v0\n")) continue;
            const Vec4 want = c.texel == 0 ? colour(left[n]) : c.texel == 1 ? colour(right[n]) : mix(colour(left[n]), colour(right[n]));
            ExpectColour(At(32, 32), want, "s" + std::to_string(n) + ": " + c.name);
        }
    }
    // The pixel stage's sampler state is its own: stage 0 still clamps, and still reads red.
    DWORD stageAddress = 0;
    ASSERT_EQ(device->GetSamplerState(0, D3DSAMP_ADDRESSU, &stageAddress), D3D_OK);
    EXPECT_EQ(stageAddress, DWORD(D3DTADDRESS_CLAMP));
    if (Draw("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, v0\nmov o1, v1\n",
             "ps_3_0\ndcl_texcoord0 v0\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0\n"))
        ExpectColour(At(32, 32), {1, 0, 0, NAN}, "pixel stage 0");
    // Sampler numbers between the pixel and the vertex samplers, and past the last, are errors.
    for (DWORD bad : {DWORD(8), DWORD(D3DDMAPSAMPLER), DWORD(D3DVERTEXTEXTURESAMPLER3 + 1)}) {
        EXPECT_EQ(device->SetTexture(bad, nullptr), D3DERR_INVALIDCALL) << bad;
        EXPECT_EQ(device->SetSamplerState(bad, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3DERR_INVALIDCALL) << bad;
    }
}

// What the device cannot draw as Direct3D would is refused at creation with its reason, and a
// refused shader leaves the previous one drawing.
TEST_P(GpuShaderModel3, UnsupportedShadersAreRefusedAtCreation) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"ps_3_0\ndcl_cube s0\ndcl_texcoord0 v0\ntexld r0, v0, s0\nmov oC0, r0\n", "sampler s0 is a cube sampler"},
        {"ps_2_0\ndcl t0\ndcl_volume s1\ntexld r0, t0, s1\nmov oC0, r0\n", "sampler s1 is a volume sampler"},
        {"ps_2_0\ndcl t0\ndcl_2d s8\ntexld r0, t0, s8\nmov oC0, r0\n", "sampler s8 is beyond the eight texture stages"},
        {"vs_3_0\ndcl_position v0\ndcl_cube s3\ndcl_position o0\ntexldl r0, v0, s3\nmov o0, r0\n",
         "sampler s3 is a cube sampler"},
    };
    // A green pixel shader drawn first stays bound after each refusal.
    IDirect3DPixelShader9* green = nullptr;
    const auto greenTokens = Asm("ps_2_0\nmov oC0, c0\n");
    ASSERT_EQ(device->CreatePixelShader(greenTokens.data(), &green, UINT(greenTokens.size())), D3D_OK);
    const float g[4] = {0, 1, 0, 1};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, g, 1), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(green), D3D_OK);
    for (const Case& c : cases) {
        const auto tokens = Asm(c.text);
        const shader::TranslatedShader translated = shader::TranslateShader(tokens.data(), tokens.size());
        ASSERT_TRUE(translated.ok) << c.text << translated.error;
        EXPECT_NE(gpu::GlShaderRefusal(translated).find(c.reason), std::string::npos)
            << c.text << " gave: " << gpu::GlShaderRefusal(translated);
        HRESULT result = D3D_OK;
        if (translated.stage == shader::Stage::Pixel) {
            IDirect3DPixelShader9* pixel = reinterpret_cast<IDirect3DPixelShader9*>(1);
            result = device->CreatePixelShader(tokens.data(), &pixel, UINT(tokens.size()));
            EXPECT_EQ(pixel, nullptr) << c.text;
        } else {
            IDirect3DVertexShader9* vertex = reinterpret_cast<IDirect3DVertexShader9*>(1);
            result = device->CreateVertexShader(tokens.data(), &vertex, UINT(tokens.size()));
            EXPECT_EQ(vertex, nullptr) << c.text;
        }
        EXPECT_EQ(result, D3DERR_INVALIDCALL) << c.text;
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        const Vertex v[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(device->ReadPixels(nullptr, image, nullptr, nullptr), D3D_OK);
        ExpectColour(At(32, 32), {0, 1, 0, NAN}, std::string("after refusing ") + c.text);
    }
    // What the device does run is not refused: 2D samplers, s7, the four vertex samplers.
    const char* accepted[] = {
        "ps_3_0\ndcl_2d s7\ndcl_texcoord0 v0\ntexld r0, v0, s7\nmov oC0, r0\n",
        "vs_3_0\ndcl_position v0\ndcl_2d s0\ndcl_2d s1\ndcl_2d s2\ndcl_2d s3\ndcl_position o0\ntexldl r0, v0, s3\n"
        "mov o0, r0\n",
    };
    for (const char* text : accepted) {
        const auto tokens = Asm(text);
        const shader::TranslatedShader translated = shader::TranslateShader(tokens.data(), tokens.size());
        ASSERT_TRUE(translated.ok) << text << translated.error;
        EXPECT_EQ(gpu::GlShaderRefusal(translated), "") << text;
    }
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    green->Release();
}

// The device reports shader model 3 and the constant registers of vs_3_0; the Direct3D object
// reports the same before a device exists.
TEST_P(GpuShaderModel3, CapsReportShaderModel3) {
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    D3DCAPS9 adapter{};
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &adapter), D3D_OK);
    EXPECT_EQ(adapter.VertexShaderVersion, caps.VertexShaderVersion);
    EXPECT_EQ(adapter.PixelShaderVersion, caps.PixelShaderVersion);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GpuShaderModel3,
                         ::testing::Values(Window::GlContext::Desktop33, Window::GlContext::Es30),
                         [](const auto& info) { return std::string(test::ProfileName(info.param)); });

}  // namespace
}  // namespace wendry
