// The "source alpha is provably 1" rule of the GL device (see SourceAlphaIsOne.h).
#include "platform/gpu/SourceAlphaIsOne.h"

#include <cstring>

#include "platform/gpu/GlFixedFunction.h"
#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {

VertexColourTraits ScanDiffuse(const uint8_t* vertices, UINT count, UINT stride, int offset) {
    VertexColourTraits traits;
    if (offset < 0) return traits;
    const uint8_t* colour = vertices + offset;
    uint32_t all = 0xFFFFFFFFu;
    for (UINT i = 0; i < count; ++i, colour += stride) {
        uint32_t value;
        std::memcpy(&value, colour, sizeof value);
        all &= value;
    }
    traits.white = all == 0xFFFFFFFFu;
    traits.opaque = (all & 0xFF000000u) == 0xFF000000u;
    return traits;
}

bool SamplerReadsOnlyTexels(const DWORD* ss) {
    // A 2D texture is addressed by u and v only.
    const bool border = ss[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER || ss[D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER;
    return !border || (ss[D3DSAMP_BORDERCOLOR] >> 24) == 0xFF;
}

bool SourceAlphaIsOne(const SourceAlphaInputs& in) {
    if (in.pixelShader) return in.pixelShaderWritesOne;
    // The fixed-function stages (GenerateFixedPixelShader), followed for alpha: which values
    // are known to be exactly 1, and which known to lie in 0..1. Vertex data colours, texels
    // and factors lie in 0..1, and every stage result is clamped; a vertex shader's colours
    // may lie anywhere.
    const bool diffuseOne = in.verticesOpaque && !in.vertexShader;
    const bool diffuseInRange = !in.vertexShader;
    bool current = diffuseOne, currentInRange = diffuseInRange;
    for (int s = 0; s < 8; ++s) {
        const DWORD* ts = in.stages[s];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        const DWORD op = ts[D3DTSS_ALPHAOP];
        if (op == D3DTOP_DISABLE || op > D3DTOP_LERP) continue;  // alpha passes through
        const StageTexture& texture = in.textures[s];
        if (!texture.bound && GlStageNeedsTexture(op, ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]))
            continue;  // an invalid operation passes the current colour
        const bool textureOne = texture.bound && texture.texelsOpaque && SamplerReadsOnlyTexels(in.samplers[s]);
        auto one = [&](DWORD arg) {
            if (arg & D3DTA_COMPLEMENT) return false;
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE: return diffuseOne;
            case D3DTA_CURRENT: return current;
            case D3DTA_TEXTURE: return textureOne;
            case D3DTA_TFACTOR: return (in.textureFactor >> 24) == 0xFF;
            case D3DTA_CONSTANT: return (ts[D3DTSS_CONSTANT] >> 24) == 0xFF;
            default: return false;
            }
        };
        auto inRange = [&](DWORD arg) {
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE: case D3DTA_SPECULAR: return diffuseInRange;
            case D3DTA_CURRENT: return currentInRange;
            default: return true;  // texels, factors, and the clamped temporary
            }
        };
        const DWORD a1 = ts[D3DTSS_ALPHAARG1], a2 = ts[D3DTSS_ALPHAARG2];
        bool result = false;
        if (op == D3DTOP_SELECTARG1) result = one(a1);
        else if (op == D3DTOP_SELECTARG2) result = one(a2);
        else if (op == D3DTOP_MODULATE) result = one(a1) && one(a2);
        // 1 plus anything not negative clamps to 1.
        else if (op == D3DTOP_ADD) result = (one(a1) && inRange(a2)) || (one(a2) && inRange(a1));
        if (ts[D3DTSS_RESULTARG] != D3DTA_TEMP) {
            current = result;
            currentInRange = true;  // the stage's result is clamped
        }
    }
    return current;
}

bool BlendPassesSourceAtAlphaOne(const DWORD* rs) {
    // At source alpha 1, (SRCALPHA or ONE) x source + (INVSRCALPHA or ZERO) x destination is
    // the source exactly: 8-bit blending multiplies by 255/255 without rounding error.
    auto passes = [](DWORD src, DWORD dst, DWORD op) {
        return (src == D3DBLEND_SRCALPHA || src == D3DBLEND_ONE) && (dst == D3DBLEND_INVSRCALPHA || dst == D3DBLEND_ZERO) &&
               op == D3DBLENDOP_ADD;
    };
    if (!passes(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], rs[D3DRS_BLENDOP])) return false;
    return !rs[D3DRS_SEPARATEALPHABLENDENABLE] ||
           passes(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], rs[D3DRS_BLENDOPALPHA]);
}

bool PixelShaderWritesAlphaOne(const shader::DecodedShader& decoded) {
    using namespace shader;
    if (!decoded.ok || decoded.stage != Stage::Pixel) return false;
    constexpr int kConsts = 256, kTemps = 32;
    bool defined[kConsts] = {};
    uint32_t values[kConsts][4] = {};
    for (const Instruction& ins : decoded.code)
        if (ins.opcode == kOpDef && ins.hasDst && ins.dst.type == kRegConst && ins.dst.number < kConsts) {
            defined[ins.dst.number] = true;
            std::memcpy(values[ins.dst.number], ins.values, sizeof ins.values);
        }
    bool tempOne[kTemps] = {};  // the temporary's w holds exactly 1
    bool written = false, one = false;
    for (const Instruction& ins : decoded.code) {
        switch (ins.opcode) {
        case kOpComment: case kOpDcl: case kOpNop: case kOpDef: case kOpDefI: case kOpDefB: case kOpEnd:
            continue;
        case kOpCall: case kOpCallNz: case kOpLoop: case kOpRet: case kOpEndLoop: case kOpLabel: case kOpRep:
        case kOpEndRep: case kOpIf: case kOpIfc: case kOpElse: case kOpEndIf: case kOpBreak: case kOpBreakc:
        case kOpBreakp:
            return false;
        default: break;
        }
        if (ins.predicated) return false;
        if (!ins.hasDst || !(ins.dst.mask & 8)) continue;
        if (ins.dst.relative) return false;
        bool wOne = false;
        if (ins.opcode == kOpMov && ins.srcCount == 1 && ins.src[0].srcMod == 0 && !ins.src[0].relative) {
            const Operand& src = ins.src[0];
            const int component = (src.swizzle >> 6) & 3;  // the source channel that lands in w
            if (src.type == kRegConst && src.number < kConsts && defined[src.number]) {
                float value = 0;
                std::memcpy(&value, &values[src.number][component], sizeof value);
                wOne = value == 1.0f;
            } else if (src.type == kRegTemp && src.number < kTemps && component == 3) {
                wOne = tempOne[src.number];
            }
        }
        if (ins.dst.type == kRegTemp && ins.dst.number < kTemps) tempOne[ins.dst.number] = wOne;
        if (ins.dst.type == kRegColorOut && ins.dst.number == 0) {
            written = true;
            one = wOne;
        }
    }
    return written && one;
}

}  // namespace wendry::gpu
