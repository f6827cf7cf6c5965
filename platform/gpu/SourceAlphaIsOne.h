#pragma once
// The rule behind the GL device's one shortcut that depends on pixel values: blending whose
// result at source alpha 1 is the source itself is left off when every pixel of the draw
// provably leaves the pixel stage with alpha 1 (llvmpipe draws unblended quads on a much faster
// path, and the pixels are the same). Everything that decides it lives here, free of GL, so
// that it can be checked as a table: the vertex colours, the texture stages with their samplers
// and textures, and a pixel shader's code. The device only gathers the inputs.
#include <cstdint>

#include "platform/gpu/D3D9.h"

namespace wendry::shader {
struct DecodedShader;
}

namespace wendry::gpu {

// What the diffuse colours of a draw's vertices allow: every one white, every alpha 255.
struct VertexColourTraits {
    bool white = true, opaque = true;
};

// Scans the D3DCOLOR diffuse colour at byte `offset` of each vertex (offset < 0: the draw has
// none, and the fixed-function default is opaque white).
VertexColourTraits ScanDiffuse(const uint8_t* vertices, UINT count, UINT stride, int offset);

// What a texture stage can sample.
struct StageTexture {
    bool bound = false;
    // Every texel of every level holds alpha 1 (GlTexture::AlphaIsOne): a format without alpha,
    // a render target without alpha, or a managed texture whose levels were all uploaded with
    // alpha 255. Filtering and mipmaps of such texels keep alpha 1.
    bool texelsOpaque = false;
};

// The Direct3D state a draw is made with, as far as the alpha leaving the pixel stage goes.
struct SourceAlphaInputs {
    const DWORD (*stages)[33] = nullptr;    // D3DTSS_* of the 8 texture stages
    const DWORD (*samplers)[12] = nullptr;  // D3DSAMP_* of the 8 samplers
    DWORD textureFactor = 0xFFFFFFFF;       // D3DRS_TEXTUREFACTOR
    StageTexture textures[8];
    bool vertexShader = false;     // a translated vertex shader writes the diffuse colour
    bool verticesOpaque = false;   // every vertex's diffuse alpha is 255 (ScanDiffuse)
    bool pixelShader = false;      // a translated pixel shader replaces the stages...
    bool pixelShaderWritesOne = false;  // ...and provably writes alpha 1 (PixelShaderWritesAlphaOne)
};

// Whether every pixel of the draw leaves the pixel stage with alpha exactly 1.
bool SourceAlphaIsOne(const SourceAlphaInputs& inputs);

// Whether a sampler with these D3DSAMP_* states reads only the texture's texels: BORDER
// addressing reads the border colour outside 0..1 (and blends it in at the edges when
// filtering), so it counts only with an opaque border.
bool SamplerReadsOnlyTexels(const DWORD* samplerStates);

// Whether the blending in D3DRS_* gives the source colour exactly when the source alpha is 1.
bool BlendPassesSourceAtAlphaOne(const DWORD* renderStates);

// Whether a pixel shader provably writes 1 to oC0's alpha: straight-line code (no flow control
// or predication) whose last write to oC0.w moves a constant 1 there from a def, directly or
// through temporaries (the game's bloom and shockwave passes).
bool PixelShaderWritesAlphaOne(const shader::DecodedShader& decoded);

}  // namespace wendry::gpu
