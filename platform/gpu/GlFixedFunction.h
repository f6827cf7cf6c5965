#pragma once
// The fixed-function pipeline as generated GLSL (internal to platform/gpu). The vertex program
// transforms positions by world x view x projection and passes colours and texture coordinates
// through under the varying names the shader translator uses (v_Color0, v_Color1, v_Tex0..7,
// v_Fog), so either kind of stage can be paired with a translated shader of the other kind.
// The pixel program is generated per combination of texture-stage states (GlPixelKey).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::gpu {

struct GlStageKey {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t texCoord;  // texture coordinate set the stage samples
    uint8_t toTemp;    // RESULTARG is D3DTA_TEMP
    uint8_t textured;  // a texture is bound to the stage
    uint8_t unused;
};

// The stages up to the first disabled one, plus the alpha test. Zero-filled beyond stageCount
// so that keys compare and hash as plain bytes.
struct GlPixelKey {
    GlStageKey stages[8];
    uint8_t stageCount;
    uint8_t alphaFunc;  // D3DCMPFUNC, 0 when alpha testing is off
    // Every vertex of the draw has the diffuse colour 0xFFFFFFFF (and no vertex shader writes
    // it): the program reads white instead of the interpolated colour. Products with 1.0 are
    // exact, so the pixels stay as they are, and a plain textured quad becomes a plain texture
    // fetch, which llvmpipe draws on its fast path.
    uint8_t whiteDiffuse;
    // The diffuse and specular colours come from vertex data (no vertex shader), so they lie
    // in 0..1 like every other argument, and a stage whose operation cannot leave 0..1 needs
    // no clamp.
    uint8_t colorsInRange;

    bool operator==(const GlPixelKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

struct GlPixelKeyHash {
    size_t operator()(const GlPixelKey& key) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
        return static_cast<size_t>(hash);
    }
};

// Whether a stage operation reads its stage's texture (an argument selecting it, or blending by
// its alpha). Such an operation on a stage without a texture passes the current colour through.
bool GlStageNeedsTexture(unsigned op, unsigned arg0, unsigned arg1, unsigned arg2);

// Uniforms: u_Transform (mat4, the Direct3D row-vector matrix uploaded as is), u_PosFixup.
std::string GenerateFixedVertexShader(shader::GlslDialect dialect = shader::GlslDialect::Glsl330);
// Uniforms: s0..s7 (only stages with a texture), u_TFactor, u_StageConstant[8], u_AlphaRef.
std::string GenerateFixedPixelShader(const GlPixelKey& key,
                                     shader::GlslDialect dialect = shader::GlslDialect::Glsl330);

}  // namespace wendry::gpu
