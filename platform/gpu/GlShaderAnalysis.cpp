// The pixel-shader analysis of the GL device (see GlShaderAnalysis.h).
#include "platform/gpu/GlShaderAnalysis.h"

#include <cstring>

#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {

// Makes two passes. The first records every def'd float constant; the second walks the code in
// order and tracks which temporaries' w holds exactly 1. The result is what the last oC0 write
// covering w stored.
bool GlWritesAlphaOne(const uint32_t* tokens, size_t count) {
    using namespace shader;
    const DecodedShader decoded = DecodeShader(tokens, count);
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
            // Loops, calls, branches and breaks end the analysis with false.
            return false;
        default: break;
        }
        if (ins.predicated) return false;
        if (!ins.hasDst || !(ins.dst.mask & 8)) continue;
        if (ins.dst.relative) return false;
        bool wOne = false;
        if (ins.opcode == kOpMov && ins.srcCount == 1 && ins.src[0].srcMod == 0 && !ins.src[0].relative) {
            const Operand& src = ins.src[0];
            // Example: mov oC0, c2.wwww gives (0xFF >> 6) & 3 = 3, so c2's w must be exactly 1.0f.
            const int component = (src.swizzle >> 6) & 3;  // the source channel that lands in w
            if (src.type == kRegConst && src.number < kConsts && defined[src.number]) {
                float value = 0;
                std::memcpy(&value, &values[src.number][component], sizeof value);
                wOne = value == 1.0f;
            } else if (src.type == kRegTemp && src.number < kTemps && component == 3) {
                wOne = tempOne[src.number];
            }
        }
        // A temporary whose w is overwritten by anything but a qualifying mov loses its flag.
        if (ins.dst.type == kRegTemp && ins.dst.number < kTemps) tempOne[ins.dst.number] = wOne;
        if (ins.dst.type == kRegColorOut && ins.dst.number == 0) {
            written = true;
            one = wOne;
        }
    }
    // Both must hold: oC0.w was written, and its last write moved a 1.
    return written && one;
}

}  // namespace wendry::gpu
