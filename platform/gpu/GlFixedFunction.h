#pragma once
// The fixed-function pipeline as generated GLSL (internal to platform/gpu). The vertex program
// transforms positions by world x view x projection and passes colours and texture coordinates
// through under the varying names the shader translator uses (v_Color0, v_Color1, v_Tex0..7,
// v_Fog), so either kind of stage can be paired with a translated shader of the other kind.
// The pixel program is generated per combination of texture-stage states (GlPixelKey).
#include <cstdint>
#include <cstring>
#include <string>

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
    uint8_t pad[2];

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

// Uniforms: u_Transform (mat4, the Direct3D row-vector matrix uploaded as is), u_PosFixup.
std::string GenerateFixedVertexShader();
// Uniforms: s0..s7 (only stages with a texture), u_TFactor, u_StageConstant[8], u_AlphaRef.
std::string GenerateFixedPixelShader(const GlPixelKey& key);

}  // namespace wendry::gpu
