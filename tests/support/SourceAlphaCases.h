#pragma once
// The table of draws behind the GL device's "source alpha is provably 1" shortcut, shared by
// the rule's own test (SourceAlphaIsOneTest, no GPU) and the frame comparison on the real
// device (GpuShortcutTest). Every row is one textured quad drawn with blending on over a noisy
// background; texture coordinates run from -0.25 to 1.25 so that the address modes and the
// border colour show, and the quad lies off the pixel grid so that filtered edges do.
//
// The device's stages: stage 0 MODULATEs the texture with the diffuse colour (colour and
// alpha); stage 1, when `stage1` is not DISABLE, keeps the colour and applies `stage1` to alpha
// with CURRENT and DIFFUSE. A row with a pixel shader replaces the stages.
#include "platform/gpu/D3D9.h"

namespace wendry::test {

enum class Texels {
    NoAlpha,          // X8R8G8B8, as every JPEG is loaded
    Opaque,           // A8R8G8B8 with alpha 255 throughout
    Varying,          // A8R8G8B8 with varying alpha
    Relocked,         // uploaded with alpha 255, then locked again and given translucent texels
    SubRectangle,     // uploaded with alpha 255, then a sub-rectangle given translucent texels
    OneTexelInLevel,  // three mip levels of alpha 255 but for one texel of the smallest
    TargetNoAlpha,    // an X8R8G8B8 render target drawn into, then sampled
    TargetAlpha,      // an A8R8G8B8 render target drawn into, then sampled
};

// What the device knows of the texels (GlTexture::AlphaIsOne): only formats without alpha and
// uploads whose every level holds alpha 255 count as opaque; it never reads a target back.
inline bool TexelsCountOpaque(Texels texels) {
    return texels == Texels::NoAlpha || texels == Texels::Opaque || texels == Texels::TargetNoAlpha;
}

// Pixel shaders of the table (assembly text).
// Writes alpha 1 from a def (through a temporary), the colour from the texture.
inline const char* kAlphaOneShader = R"(ps_2_0
def c0, 0.5, 0.25, 0, 1
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov r0.w, c0.w
mov oC0, r0
)";
// Passes the texture's alpha on.
inline const char* kTextureAlphaShader = R"(ps_2_0
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov oC0, r0
)";
// Writes 1 to alpha and then overwrites it with the texture's.
inline const char* kOverwrittenAlphaShader = R"(ps_2_0
def c0, 1, 1, 1, 1
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mov oC0, c0
mov oC0, r0
)";
// A projected lookup (coordinates divided by w), alpha 1 from a def.
inline const char* kProjectedAlphaOneShader = R"(ps_2_0
def c0, 0, 0, 0, 1
dcl t0
dcl_2d s0
texldp r0, t0, s0
mov r0.w, c0.w
mov oC0, r0
)";
// A projected lookup passing the texture's alpha on.
inline const char* kProjectedTextureAlphaShader = R"(ps_2_0
dcl t0
dcl_2d s0
texldp r0, t0, s0
mov oC0, r0
)";

struct SourceAlphaCase {
    const char* name;
    Texels texels;
    DWORD addressU, addressV;
    D3DCOLOR border;
    DWORD filter;      // min and mag filter
    DWORD mipFilter;
    D3DCOLOR color;    // diffuse colour of every vertex
    DWORD stage1;      // alpha operation of stage 1 (D3DTOP_DISABLE: one stage)
    float w;           // fourth texture coordinate (1: coordinates not projected)
    const char* pixelShader;
    DWORD src, dst;    // blend factors
    bool alphaOne;     // the rule's answer: the source alpha is provably 1
};

constexpr DWORD kWrap = D3DTADDRESS_WRAP, kClamp = D3DTADDRESS_CLAMP, kMirror = D3DTADDRESS_MIRROR,
                kBorder = D3DTADDRESS_BORDER, kMirrorOnce = D3DTADDRESS_MIRRORONCE;
constexpr DWORD kLinear = D3DTEXF_LINEAR, kPoint = D3DTEXF_POINT, kNone = D3DTEXF_NONE;
constexpr DWORD kOff = D3DTOP_DISABLE;
constexpr DWORD kSrcA = D3DBLEND_SRCALPHA, kInvSrcA = D3DBLEND_INVSRCALPHA;

inline const SourceAlphaCase kSourceAlphaCases[] = {
    // Address modes and border colours on a texture without alpha. (GL reads the border of a
    // texture stored without alpha as opaque too, so these frames match either way; the rule
    // does not rely on it.)
    {"JPEG, wrap", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, clamp", Texels::NoAlpha,
     kClamp, kClamp, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, mirror", Texels::NoAlpha,
     kMirror, kMirror, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, mirror once", Texels::NoAlpha,
     kMirrorOnce, kMirrorOnce, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, border alpha 0, linear", Texels::NoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"JPEG, border alpha 0, point", Texels::NoAlpha,
     kBorder, kBorder, 0x00FFFFFF, kPoint, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"JPEG, border alpha 254", Texels::NoAlpha,
     kBorder, kBorder, 0xFE336699, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"JPEG, border on v only", Texels::NoAlpha,
     kWrap, kBorder, 0, kPoint, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"JPEG, opaque border", Texels::NoAlpha,
     kBorder, kBorder, 0xFF336699, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, opaque border, point", Texels::NoAlpha,
     kBorder, kClamp, 0xFF000000, kPoint, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    // Vertex alpha.
    {"JPEG, tinted opaque vertices", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFF8040C0, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"JPEG, translucent vertices", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFEFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    // Blending that does not pass the source at alpha 1 is never left off.
    {"JPEG, ONE/ZERO", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, D3DBLEND_ONE, D3DBLEND_ZERO, true},
    {"JPEG, additive", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, D3DBLEND_ONE, true},
    // Texels with alpha, and how the device learns of them.
    {"alpha 255 throughout", Texels::Opaque,
     kClamp, kClamp, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"alpha 255 throughout, border alpha 0", Texels::Opaque,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"varying alpha", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"re-locked with translucent texels", Texels::Relocked,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"sub-rectangle locked with translucent texels", Texels::SubRectangle,
     kWrap, kWrap, 0, kPoint, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"one translucent texel in the smallest level", Texels::OneTexelInLevel,
     kWrap, kWrap, 0, kLinear, kLinear, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"render target without alpha", Texels::TargetNoAlpha,
     kClamp, kClamp, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, true},
    {"render target without alpha, border alpha 0", Texels::TargetNoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    {"render target with alpha", Texels::TargetAlpha,
     kClamp, kClamp, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, nullptr, kSrcA, kInvSrcA, false},
    // Stage chains: 1 plus a value in 0..1 clamps to 1; 1 minus anything is not known.
    {"MODULATE then ADD opaque diffuse", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, D3DTOP_ADD, 1, nullptr, kSrcA, kInvSrcA, true},
    {"MODULATE then ADD translucent diffuse", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0x80FFFFFF, D3DTOP_ADD, 1, nullptr, kSrcA, kInvSrcA, false},
    {"MODULATE then ADD, border alpha 0", Texels::NoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, D3DTOP_ADD, 1, nullptr, kSrcA, kInvSrcA, true},
    {"MODULATE then SUBTRACT", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, D3DTOP_SUBTRACT, 1, nullptr, kSrcA, kInvSrcA, false},
    {"MODULATE then SELECTARG2 translucent diffuse", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0x80FFFFFF, D3DTOP_SELECTARG2, 1, nullptr, kSrcA, kInvSrcA, false},
    // Projected coordinates: the fixed-function stages read u and v as given; a projected
    // shader lookup divides by w and reaches the border.
    {"w 0.5, JPEG, wrap", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 0.5f, nullptr, kSrcA, kInvSrcA, true},
    {"w 0.5, JPEG, border alpha 0", Texels::NoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 0.5f, nullptr, kSrcA, kInvSrcA, false},
    {"projected shader lookup, alpha from a def", Texels::NoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 0.5f, kProjectedAlphaOneShader, kSrcA, kInvSrcA, true},
    {"projected shader lookup, texture alpha", Texels::NoAlpha,
     kBorder, kBorder, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 0.5f, kProjectedTextureAlphaShader, kSrcA, kInvSrcA, false},
    // Pixel shaders: only a constant 1 written last counts, whatever the texture.
    {"shader writing alpha 1", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0x80FFFFFF, kOff, 1, kAlphaOneShader, kSrcA, kInvSrcA, true},
    {"shader passing texture alpha", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, kTextureAlphaShader, kSrcA, kInvSrcA, false},
    {"shader passing a JPEG's alpha", Texels::NoAlpha,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, kTextureAlphaShader, kSrcA, kInvSrcA, false},
    {"shader overwriting alpha 1", Texels::Varying,
     kWrap, kWrap, 0, kLinear, kNone, 0xFFFFFFFF, kOff, 1, kOverwrittenAlphaShader, kSrcA, kInvSrcA, false},
};

// Whether the device may leave blending off for a row: the source alpha is 1 and the blend
// passes the source then.
inline bool BlendLeftOff(const SourceAlphaCase& c) {
    return c.alphaOne && (c.src == D3DBLEND_SRCALPHA || c.src == D3DBLEND_ONE) &&
           (c.dst == D3DBLEND_INVSRCALPHA || c.dst == D3DBLEND_ZERO);
}

}  // namespace wendry::test
