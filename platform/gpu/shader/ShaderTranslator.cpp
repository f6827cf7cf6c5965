// Direct3D 9 shader token streams (vs_2_0 / ps_2_0 and the 2_x flow-control additions) to GLSL
// 3.30: validation against the shader model's register files, opcodes and limits, then code
// generation. The naming contract with the GL device is in ShaderTranslator.h. Every register a
// generated program names has been range-checked here, so a stream that passes validation
// always yields GLSL that compiles; anything else fails with a message and no GLSL.
#include "platform/gpu/shader/ShaderTranslator.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::shader {
namespace {

const char kComp[] = "xyzw";

std::string MaskLetters(uint8_t mask) {
    std::string s;
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) s += kComp[k];
    return s;
}

std::string SwizzleLetters(uint8_t swz) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += kComp[(swz >> (2 * k)) & 3];
    return s;
}

std::string FloatLiteral(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    char buf[64];
    if (!std::isfinite(f)) {
        std::snprintf(buf, sizeof buf, "uintBitsToFloat(0x%08Xu)", bits);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

const char* CompareOp(uint8_t control) {
    switch (control & 7) {
    case 1: return ">";
    case 2: return "==";
    case 3: return ">=";
    case 4: return "<";
    case 5: return "!=";
    case 6: return "<=";
    default: return nullptr;
    }
}

// Pixel-shader swizzles that ps_2_0 accepts: identity, the three rotations it lists and the
// four replicates.
bool Ps20Swizzle(uint8_t swz) {
    switch (swz) {
    case 0xE4: case 0xC9: case 0xD2: case 0x1B: case 0x00: case 0x55: case 0xAA: case 0xFF:
        return true;
    default:
        return false;
    }
}

enum class Block : uint8_t { If, Else, Rep, Loop };

class Translator {
public:
    explicit Translator(const DecodedShader& d) : d_(d) {
        vs_ = d.stage == Stage::Vertex;
        sm3_ = d.major == 3;
        x_ = d.minor != 0 || sm3_;  // 3_0 has everything 2_x has
        maxTemp_ = x_ ? 32 : 12;
        maxConst_ = vs_ ? 256 : sm3_ ? 224 : 32;
    }

    bool Run(TranslatedShader& out) {
        if (!Validate()) {
            out.error = error_;
            return false;
        }
        Generate(out);
        return true;
    }

private:
    struct Sub {
        size_t first = 0, last = 0;  // instruction indices of the body (label excluded, ret excluded)
        int label = -1;              // -1 = main
    };

    const DecodedShader& d_;
    bool vs_ = true;
    bool x_ = false;
    bool sm3_ = false;
    unsigned maxTemp_ = 12, maxConst_ = 256;
    std::string error_;

    std::map<unsigned, std::array<uint32_t, 4>> defF_;
    std::map<unsigned, std::array<uint32_t, 4>> defI_;
    std::map<unsigned, bool> defB_;
    struct VsInput { uint8_t usage, index; };
    std::map<unsigned, VsInput> vsInputs_;
    std::map<unsigned, VsInput> sm3Outputs_;  // vs_3_0: o# by usage
    std::map<unsigned, VsInput> sm3Inputs_;   // ps_3_0: v# by usage
    uint8_t miscDecl_ = 0;                    // ps_3_0: bit 0 vPos, bit 1 vFace
    uint8_t psTexDecl_ = 0;   // bit per t#
    uint8_t psColorDecl_ = 0; // bit per v#
    int samplerType_[16];     // -1 undeclared, else dcl texture type
    bool writesColor_[4] = {};
    bool writesDepth_ = false;
    bool writesFog_ = false;
    std::vector<Sub> subs_;
    std::map<int, size_t> labelSub_;  // label number -> index in subs_

    // generation state
    std::string body_;
    int indent_ = 1;
    int loopSerial_ = 0;
    std::vector<int> loopIds_;  // open `loop` blocks of the function being generated

    bool Fail(const Instruction& ins, const std::string& why) {
        const OpcodeInfo* info = FindOpcode(ins.opcode);
        error_ = "word " + std::to_string(ins.offset) + " (" + (info ? info->name : "?") + "): " + why;
        return false;
    }

    std::string Name(const Operand& o) const { return RegisterName(d_.stage, o.type, o.number); }

    // ---- validation ---------------------------------------------------------------------------

    bool CheckDstGeneral(const Instruction& ins) {
        const Operand& o = ins.dst;
        if (o.relative) return Fail(ins, "relative addressing of a destination needs shader model 3");
        if (o.shift) return Fail(ins, "result shift is a ps_1_x modifier");
        if (o.mask == 0) return Fail(ins, "empty write mask");
        if (o.resultMod & ~3u) return Fail(ins, "centroid only applies to declarations");
        if (vs_ && (o.resultMod & 2)) return Fail(ins, "_pp is a pixel-shader modifier");
        if (vs_ && !sm3_ && o.resultMod) return Fail(ins, "_sat needs vs_3_0 in vertex shaders");
        switch (o.type) {
        case kRegTemp:
            if (o.number >= maxTemp_) return Fail(ins, Name(o) + " beyond the temporary registers");
            return true;
        case kRegRastOut:
            if (!vs_ || sm3_ || o.number > 2) break;
            if (o.number == 1) writesFog_ = true;
            return true;
        case kRegAttrOut:
            if (!vs_ || sm3_ || o.number > 1) break;
            return true;
        case kRegTexCrdOut:
            if (!vs_) break;
            if (sm3_) {
                if (!sm3Outputs_.count(o.number)) return Fail(ins, "o" + std::to_string(o.number) + " written without dcl");
                return true;
            }
            if (o.number > 7) break;
            return true;
        case kRegColorOut:
            if (vs_ || o.number > 3) break;
            writesColor_[o.number] = true;
            return true;
        case kRegDepthOut:
            if (vs_ || o.number != 0) break;
            writesDepth_ = true;
            return true;
        default:
            break;
        }
        return Fail(ins, "cannot write " + Name(o));
    }

    // A source read by an arithmetic or texture-coordinate operand.
    bool CheckSrcGeneral(const Instruction& ins, const Operand& o, unsigned span = 1) {
        if (o.srcMod > 1 && !(sm3_ && (o.srcMod == 11 || o.srcMod == 12)))
            return Fail(ins, "source modifier " + std::to_string(o.srcMod) + " is not allowed here");
        if (!vs_ && !x_ && !Ps20Swizzle(o.swizzle))
            return Fail(ins, "swizzle ." + SwizzleLetters(o.swizzle) + " is not allowed in ps_2_0");
        if (o.relative) {
            if (!vs_ && !(sm3_ && o.relType == kRegLoop)) return Fail(ins, "pixel shaders address only constants by aL, in ps_3_0");
            if (o.type != kRegConst) return Fail(ins, "only constants can be addressed relatively");
            if (o.relType == kRegAddr) {
                if ((o.relToken & 0x7FF) != 0) return Fail(ins, "bad address register");
            } else if (o.relType == kRegLoop) {
                if (!inLoop_) return Fail(ins, "aL used outside a loop");
            } else {
                return Fail(ins, "relative address must be a0 or aL");
            }
            if (o.number >= maxConst_) return Fail(ins, "constant offset out of range");
            return true;
        }
        switch (o.type) {
        case kRegTemp:
            if (o.number + span > maxTemp_) return Fail(ins, Name(o) + " beyond the temporary registers");
            return true;
        case kRegConst:
            if (o.number + span > maxConst_) return Fail(ins, "constant " + Name(o) + " out of range");
            return true;
        case kRegInput:
            if (vs_) {
                if (o.number + span > 16) break;
                for (unsigned k = 0; k < span; ++k)
                    if (!vsInputs_.count(o.number + k)) return Fail(ins, "v" + std::to_string(o.number + k) + " read without dcl");
            } else if (sm3_) {
                if (span != 1 || !sm3Inputs_.count(o.number)) return Fail(ins, Name(o) + " read without dcl");
            } else {
                if (span != 1 || o.number > 1) break;
                if (!(psColorDecl_ & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
            }
            return true;
        case kRegMiscType:
            if (vs_ || !sm3_ || span != 1 || o.number > 1) break;
            if (!(miscDecl_ & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
            return true;
        case kRegAddr:
            if (vs_ || sm3_) break;
            if (span != 1 || o.number > 7) break;
            if (!(psTexDecl_ & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
            return true;
        default:
            break;
        }
        return Fail(ins, "cannot read " + Name(o) + " here");
    }

    // The predicate register p0 of the 2_x profiles, read whole or through a swizzle, maybe negated.
    bool CheckPredicate(const Instruction& ins, const Operand& o) {
        if (!x_) return Fail(ins, "the predicate register needs a 2_x profile");
        if (o.type != kRegPredicate || o.number != 0 || o.relative) return Fail(ins, "needs p0, found " + Name(o));
        if (o.srcMod != 0 && o.srcMod != 13) return Fail(ins, "a predicate takes only the ! modifier");
        return true;
    }

    // A boolean condition: b# in both profiles, p0 in 2_x.
    bool CheckBoolSrc(const Instruction& ins, const Operand& o) {
        if (o.type == kRegPredicate) return CheckPredicate(ins, o);
        if (o.type != kRegConstBool || o.number > 15 || o.relative)
            return Fail(ins, "needs a boolean constant b0..b15, found " + Name(o));
        if (o.srcMod != 0 && o.srcMod != 13) return Fail(ins, "a boolean takes only the ! modifier");
        return true;
    }

    bool CheckIntSrc(const Instruction& ins, const Operand& o) {
        if (o.type != kRegConstInt || o.number > 15 || o.relative || o.srcMod)
            return Fail(ins, "needs an integer constant i0..i15, found " + Name(o));
        return true;
    }

    bool CheckLabel(const Instruction& ins, const Operand& o) {
        if (o.type != kRegLabel || o.relative || o.srcMod) return Fail(ins, "needs a label, found " + Name(o));
        return true;
    }

    bool inLoop_ = false;

    bool Validate() {
        const Stage stage = d_.stage;
        if (!((d_.major == 2 && d_.minor <= 1) || (d_.major == 3 && d_.minor == 0)))
            return (error_ = std::string(vs_ ? "vs" : "ps") + "_" + std::to_string(d_.major) + "_" +
                             std::to_string(d_.minor) + " is not supported (2_0, 2_x and 3_0 are)",
                    false);
        for (int& s : samplerType_) s = -1;

        // Pass 1: declarations and definitions, which may stand anywhere before their use.
        for (const Instruction& ins : d_.code) {
            if (ins.opcode == kOpDcl) {
                const Operand& o = ins.dst;
                if (o.relative || o.shift || (o.resultMod & 1)) return Fail(ins, "bad declaration modifiers");
                if (sm3_ && ((vs_ && o.type == kRegTexCrdOut) || (!vs_ && o.type == kRegInput))) {
                    // Shader model 3 links the stages by usage: only what the fixed varyings carry.
                    if ((ins.declToken & 0x7FF0FFE0u) != 0) return Fail(ins, "bad usage token");
                    const uint8_t usage = ins.declToken & 0x1F, index = (ins.declToken >> 16) & 0xF;
                    const bool ok = (usage == 5 && index < 8) || (usage == 10 && index < 2) ||
                                    (vs_ && ((usage == 0 && index == 0) || usage == 11 || usage == 4));
                    if (!ok) return Fail(ins, "usage " + std::to_string(usage) + std::to_string(index) + " has no varying");
                    auto& table = vs_ ? sm3Outputs_ : sm3Inputs_;
                    if (o.number > (vs_ ? 11u : 9u) || table.count(o.number)) return Fail(ins, Name(o) + " declared twice or out of range");
                    for (auto& [reg, io] : table)
                        if (io.usage == usage && io.index == index) return Fail(ins, "usage declared twice");
                    table[o.number] = {usage, index};
                } else if (!vs_ && sm3_ && o.type == kRegMiscType) {
                    if (o.number > 1 || ins.declToken != 0x80000000u) return Fail(ins, "bad vPos/vFace declaration");
                    miscDecl_ |= static_cast<uint8_t>(1 << o.number);
                } else if (vs_) {
                    if (o.type != kRegInput || o.number > 15) return Fail(ins, "vertex shaders declare inputs v0..v15");
                    if ((ins.declToken & 0x7FF0FFE0u) != 0) return Fail(ins, "bad usage token");
                    const uint8_t usage = ins.declToken & 0x1F, index = (ins.declToken >> 16) & 0xF;
                    if (usage > 13) return Fail(ins, "unknown usage " + std::to_string(usage));
                    if (vsInputs_.count(o.number)) return Fail(ins, Name(o) + " declared twice");
                    for (auto& [reg, in] : vsInputs_)
                        if (in.usage == usage && in.index == index) return Fail(ins, "usage declared twice");
                    vsInputs_[o.number] = {usage, index};
                } else if (o.type == kRegSampler) {
                    if (o.number > 15) return Fail(ins, "sampler out of range");
                    if ((ins.declToken & 0x87FFFFFFu) != 0x80000000u) return Fail(ins, "bad sampler declaration");
                    const int type = (ins.declToken >> 27) & 0xF;
                    if (type > 4) return Fail(ins, "unknown sampler type");
                    if (samplerType_[o.number] >= 0) return Fail(ins, Name(o) + " declared twice");
                    samplerType_[o.number] = type;
                } else if (!sm3_ && (o.type == kRegAddr || o.type == kRegInput)) {
                    if (ins.declToken != 0x80000000u) return Fail(ins, "bad declaration token");
                    if (o.type == kRegAddr) {
                        if (o.number > 7) return Fail(ins, "texture coordinate out of range");
                        psTexDecl_ |= 1 << o.number;
                    } else {
                        if (o.number > 1) return Fail(ins, "colour input out of range");
                        psColorDecl_ |= 1 << o.number;
                    }
                } else {
                    return Fail(ins, "cannot declare " + Name(o));
                }
            } else if (ins.opcode == kOpDef || ins.opcode == kOpDefI || ins.opcode == kOpDefB) {
                const Operand& o = ins.dst;
                if (o.relative || o.resultMod || o.shift) return Fail(ins, "bad definition");
                if (ins.opcode == kOpDef) {
                    if (o.type != kRegConst || o.number >= maxConst_) return Fail(ins, "constant out of range");
                    defF_[o.number] = {ins.values[0], ins.values[1], ins.values[2], ins.values[3]};
                } else if (ins.opcode == kOpDefI) {
                    if (o.type != kRegConstInt || o.number > 15) return Fail(ins, "integer constant out of range");
                    defI_[o.number] = {ins.values[0], ins.values[1], ins.values[2], ins.values[3]};
                } else {
                    if (o.type != kRegConstBool || o.number > 15) return Fail(ins, "boolean constant out of range");
                    defB_[o.number] = ins.values[0] != 0;
                }
            }
        }

        // Pass 2: every executable instruction, block structure and subroutines.
        std::vector<Block> blocks;
        int loopDepth = 0;
        unsigned slots = 0, texSlots = 0;
        bool inSub = false, mainDone = false;
        Sub cur;
        cur.first = 0;
        std::vector<std::pair<size_t, int>> calls;  // (sub index, label)
        for (size_t idx = 0; idx < d_.code.size(); ++idx) {
            const Instruction& ins = d_.code[idx];
            const uint16_t op = ins.opcode;
            if (op == kOpComment || op == kOpDcl || op == kOpDef || op == kOpDefI || op == kOpDefB) {
                if (op != kOpComment) {
                    const OpcodeInfo* info = FindOpcode(op);
                    const uint8_t need = vs_ ? (x_ ? kInVs2x : kInVs20) : (x_ ? kInPs2x : kInPs20);
                    if (!(info->flags & need)) return Fail(ins, "not available in this shader model");
                }
                continue;
            }
            const OpcodeInfo* info = FindOpcode(op);
            const uint8_t need = vs_ ? (x_ ? kInVs2x : kInVs20) : (x_ ? kInPs2x : kInPs20);
            const bool ps3Extra = sm3_ && !vs_ && (op == kOpLoop || op == kOpEndLoop || op == kOpTexLdl);
            if (!(info->flags & need) && !ps3Extra)
                return Fail(ins, std::string("not available in ") + (vs_ ? "vs" : "ps") + (sm3_ ? "_3_0" : x_ ? "_2_x" : "_2_0"));
            if (ins.predicated) {
                // Predication applies to instructions that write a register through a mask.
                if (!info->hasDst || op == kOpMova || op == kOpTexKill || op == kOpSetp)
                    return Fail(ins, "cannot be predicated");
                if (!CheckPredicate(ins, ins.predicate)) return false;
            }

            if (op == kOpLabel) {
                if (!blocks.empty()) return Fail(ins, "label inside a block");
                if (!mainDone) return Fail(ins, "label before the main program's ret");
                if (inSub) return Fail(ins, "label inside a subroutine (missing ret)");
                if (!CheckLabel(ins, ins.src[0])) return false;
                if (labelSub_.count(ins.src[0].number)) return Fail(ins, "label defined twice");
                cur = Sub{};
                cur.first = idx + 1;
                cur.label = ins.src[0].number;
                inSub = true;
                continue;
            }
            if (mainDone && !inSub) return Fail(ins, "instruction outside any subroutine");
            if (op == kOpRet) {
                if (!blocks.empty()) return Fail(ins, "ret inside a block");
                cur.last = idx;
                if (inSub) {
                    labelSub_[cur.label] = subs_.size();
                    inSub = false;
                } else {
                    mainDone = true;
                }
                subs_.push_back(cur);
                continue;
            }

            slots += info->slots;
            if (info->flags & kTexture) texSlots += info->slots;

            switch (op) {
            case kOpIf:
                if (!CheckBoolSrc(ins, ins.src[0])) return false;
                if (ins.src[0].srcMod && ins.src[0].type != kRegPredicate)
                    return Fail(ins, "if takes a boolean without modifier");
                blocks.push_back(Block::If);
                break;
            case kOpSetp:
                if (!CompareOp(ins.control)) return Fail(ins, "bad comparison");
                if (ins.dst.type != kRegPredicate || ins.dst.number != 0 || ins.dst.relative || ins.dst.mask == 0 ||
                    ins.dst.resultMod || ins.dst.shift)
                    return Fail(ins, "setp writes p0");
                if (!CheckSrcGeneral(ins, ins.src[0]) || !CheckSrcGeneral(ins, ins.src[1])) return false;
                break;
            case kOpBreakp:
                if (loopDepth == 0) return Fail(ins, "break outside a loop");
                if (!CheckPredicate(ins, ins.src[0])) return false;
                break;
            case kOpIfc:
                if (!CompareOp(ins.control)) return Fail(ins, "bad comparison");
                if (!CheckSrcGeneral(ins, ins.src[0]) || !CheckSrcGeneral(ins, ins.src[1])) return false;
                blocks.push_back(Block::If);
                break;
            case kOpElse:
                if (blocks.empty() || blocks.back() != Block::If) return Fail(ins, "else without if");
                blocks.back() = Block::Else;
                break;
            case kOpEndIf:
                if (blocks.empty() || (blocks.back() != Block::If && blocks.back() != Block::Else))
                    return Fail(ins, "endif without if");
                blocks.pop_back();
                break;
            case kOpRep:
                if (!CheckIntSrc(ins, ins.src[0])) return false;
                blocks.push_back(Block::Rep);
                if (++loopDepth > 4) return Fail(ins, "loops nested too deeply");
                break;
            case kOpLoop:
                if (ins.src[0].type != kRegLoop || ins.src[0].number != 0 || ins.src[0].relative)
                    return Fail(ins, "loop counts in aL");
                if (!CheckIntSrc(ins, ins.src[1])) return false;
                blocks.push_back(Block::Loop);
                if (++loopDepth > 4) return Fail(ins, "loops nested too deeply");
                break;
            case kOpEndRep:
            case kOpEndLoop: {
                const Block want = op == kOpEndRep ? Block::Rep : Block::Loop;
                if (blocks.empty() || blocks.back() != want) return Fail(ins, "end of a loop that is not open");
                blocks.pop_back();
                --loopDepth;
                break;
            }
            case kOpBreak:
                if (loopDepth == 0) return Fail(ins, "break outside a loop");
                break;
            case kOpBreakc:
                if (loopDepth == 0) return Fail(ins, "break outside a loop");
                if (!CompareOp(ins.control)) return Fail(ins, "bad comparison");
                if (!CheckSrcGeneral(ins, ins.src[0]) || !CheckSrcGeneral(ins, ins.src[1])) return false;
                break;
            case kOpCall:
                if (!CheckLabel(ins, ins.src[0])) return false;
                calls.push_back({subs_.size(), ins.src[0].number});
                break;
            case kOpCallNz:
                if (!CheckLabel(ins, ins.src[0]) || !CheckBoolSrc(ins, ins.src[1])) return false;
                calls.push_back({subs_.size(), ins.src[0].number});
                break;
            case kOpNop:
                break;
            case kOpTexKill: {
                const Operand& o = ins.dst;
                if (o.relative || o.resultMod || o.shift || o.mask == 0) return Fail(ins, "bad texkill operand");
                if (o.type == kRegTemp) {
                    if (o.number >= maxTemp_) return Fail(ins, "temporary out of range");
                } else if (o.type == kRegAddr) {
                    if (o.number > 7 || !(psTexDecl_ & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
                } else {
                    return Fail(ins, "texkill takes r# or t#");
                }
                break;
            }
            case kOpTex:
            case kOpTexLdl:
            case kOpTexLdd: {
                if (!CheckDstGeneral(ins)) return false;
                if (ins.dst.type != kRegTemp) return Fail(ins, "texld writes a temporary register");
                if (ins.dst.resultMod & 1) return Fail(ins, "texld cannot saturate");
                if (op == kOpTex && ins.control > 2) return Fail(ins, "bad texld flags");
                if (op != kOpTex && ins.control) return Fail(ins, "bad texldd/texldl flags");
                if (!CheckSrcGeneral(ins, ins.src[0])) return false;
                const Operand& s = ins.src[1];
                if (s.type != kRegSampler || s.number > 15 || s.relative || s.srcMod)
                    return Fail(ins, "needs a sampler s0..s15");
                if (samplerType_[s.number] < 0) return Fail(ins, Name(s) + " used without dcl");
                if (op == kOpTexLdd && (!CheckSrcGeneral(ins, ins.src[2]) || !CheckSrcGeneral(ins, ins.src[3])))
                    return false;
                break;
            }
            case kOpMova:
                if (ins.dst.type != kRegAddr || ins.dst.number != 0 || ins.dst.relative || ins.dst.mask == 0 ||
                    ins.dst.resultMod || ins.dst.shift)
                    return Fail(ins, "mova writes a0");
                if (!CheckSrcGeneral(ins, ins.src[0])) return false;
                break;
            default: {
                if (!info->hasDst) return Fail(ins, "unexpected instruction");
                if (!CheckDstGeneral(ins)) return false;
                unsigned span1 = 1;
                uint8_t allowed = 0xF;
                switch (op) {
                case kOpM4x4: span1 = 4; break;
                case kOpM4x3: span1 = 3; allowed = 7; break;
                case kOpM3x4: span1 = 4; break;
                case kOpM3x3: span1 = 3; allowed = 7; break;
                case kOpM3x2: span1 = 2; allowed = 3; break;
                case kOpCrs: allowed = 7; break;
                case kOpSinCos: allowed = 3; break;
                default: break;
                }
                if (ins.dst.mask & ~allowed) return Fail(ins, "write mask ." + MaskLetters(ins.dst.mask) + " not allowed");
                if ((op == kOpSgn || op == kOpSinCos) && ins.srcCount != 3)
                    return Fail(ins, "needs its two scratch/constant operands in shader model 2");
                const unsigned srcUsed = (op == kOpSgn || op == kOpSinCos) ? 1 : ins.srcCount;
                for (unsigned k = 0; k < srcUsed; ++k)
                    if (!CheckSrcGeneral(ins, ins.src[k], k == 1 ? span1 : 1)) return false;
                if (span1 > 1 && (ins.src[1].swizzle != 0xE4 || ins.src[1].srcMod))
                    return Fail(ins, "matrix operand takes no swizzle or modifier");
                if (op == kOpSgn)
                    for (int k = 1; k < 3; ++k)
                        if (ins.src[k].type != kRegTemp || ins.src[k].number >= maxTemp_)
                            return Fail(ins, "sgn scratch operands must be temporaries");
                break;
            }
            }
            inLoop_ = false;
            for (Block b : blocks) inLoop_ |= b == Block::Loop;
        }
        if (!blocks.empty()) return (error_ = "a block is not closed at the end of the program", false);
        if (inSub) return (error_ = "the last subroutine lacks its ret", false);
        if (!mainDone) {
            cur.last = d_.code.size();
            subs_.push_back(cur);
        }
        if (vs_ && slots > 256) return (error_ = "too many instructions (" + std::to_string(slots) + " slots)", false);
        if (!vs_ && !x_ && (slots - texSlots > 64 || texSlots > 32))
            return (error_ = "too many instructions for ps_2_0 (" + std::to_string(slots - texSlots) +
                             " arithmetic, " + std::to_string(texSlots) + " texture)",
                    false);
        if (!vs_ && x_ && slots > 512) return (error_ = "too many instructions", false);

        // Calls must reach a label and must not recurse (GLSL has no recursion).
        std::vector<std::vector<size_t>> edges(subs_.size());
        for (auto& [from, label] : calls) {
            auto it = labelSub_.find(label);
            if (it == labelSub_.end()) return (error_ = "call to undefined label l" + std::to_string(label), false);
            edges[from].push_back(it->second);
        }
        std::vector<int> state(subs_.size(), 0);
        std::function<bool(size_t, int)> visit = [&](size_t n, int depth) {
            if (state[n] == 1 || depth > 8) return false;
            if (state[n] == 2) return true;
            state[n] = 1;
            for (size_t m : edges[n])
                if (!visit(m, depth + 1)) return false;
            state[n] = 2;
            return true;
        };
        for (size_t n = 0; n < subs_.size(); ++n)
            if (!visit(n, 0)) return (error_ = "subroutine calls recurse or nest too deeply", false);
        (void)stage;
        return true;
    }

    // ---- generation ---------------------------------------------------------------------------

    void Line(const std::string& s) {
        body_.append(static_cast<size_t>(indent_) * 4, ' ');
        body_ += s;
        body_ += '\n';
    }

    std::string RelIndex(const Operand& o) const {
        if (o.relType == kRegLoop) return "aL" + std::to_string(loopIds_.empty() ? 0 : loopIds_.back());
        return std::string("a0.") + kComp[o.relComponent];
    }

    // The register as a vec4 expression, `offset` registers further on (matrix operands).
    std::string RegExpr(const Operand& o, unsigned offset = 0) const {
        const unsigned n = o.number + offset;
        const std::string num = std::to_string(n);
        switch (o.type) {
        case kRegTemp: return "r" + num;
        case kRegInput:
            if (vs_) return "a_" + num;
            if (sm3_) {
                const VsInput& in = sm3Inputs_.at(n);
                return (in.usage == 10 ? "v_Color" : "v_Tex") + std::to_string(in.index);
            }
            return "v_Color" + num;
        case kRegMiscType:
            // Direct3D's vPos has integer pixel centres; the device's targets are stored top row
            // first, so GL's y already grows downwards like Direct3D's.
            return n == 0 ? "vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0)" : "vec4(gl_FrontFacing ? 1.0 : -1.0)";
        case kRegAddr: return "v_Tex" + num;
        case kRegConst:
            if (o.relative) return "wendry_C(" + RelIndex(o) + " + " + num + ")";
            if (defF_.count(n)) return "k_c" + num;
            return "c[" + num + "]";
        default: return "vec4(0.0)";
        }
    }

    std::string Src(const Operand& o, unsigned offset = 0) const {
        std::string e = RegExpr(o, offset);
        if (o.swizzle != 0xE4) e += "." + SwizzleLetters(o.swizzle);
        if (o.srcMod == 1) e = "(-" + e + ")";
        if (o.srcMod == 11) e = "abs(" + e + ")";
        if (o.srcMod == 12) e = "(-abs(" + e + "))";
        return e;
    }

    std::string Scalar(const Operand& o) const {
        std::string e = RegExpr(o) + "." + kComp[o.swizzle & 3];
        if (o.srcMod == 1) e = "(-" + e + ")";
        if (o.srcMod == 11) e = "abs(" + e + ")";
        if (o.srcMod == 12) e = "(-abs(" + e + "))";
        return e;
    }

    // One component of p0 (the swizzle's first), maybe negated.
    std::string PredScalar(const Operand& o) const {
        const std::string e = std::string("p0.") + kComp[o.swizzle & 3];
        return o.srcMod == 13 ? "!" + e : e;
    }

    std::string BoolExpr(const Operand& o) const {
        if (o.type == kRegPredicate) return PredScalar(o);
        std::string e = defB_.count(o.number) ? (defB_.at(o.number) ? "true" : "false") : "cb[" + std::to_string(o.number) + "]";
        return o.srcMod == 13 ? "!" + e : e;
    }

    std::string IntExpr(const Operand& o) const {
        auto it = defI_.find(o.number);
        if (it == defI_.end()) return "ci[" + std::to_string(o.number) + "]";
        const auto& v = it->second;
        return "ivec4(" + std::to_string(static_cast<int32_t>(v[0])) + ", " + std::to_string(static_cast<int32_t>(v[1])) +
               ", " + std::to_string(static_cast<int32_t>(v[2])) + ", " + std::to_string(static_cast<int32_t>(v[3])) + ")";
    }

    std::string DstName(const Operand& o) const {
        const std::string num = std::to_string(o.number);
        switch (o.type) {
        case kRegTemp: return "r" + num;
        case kRegRastOut: return o.number == 0 ? "oPos" : o.number == 1 ? "oFog" : "oPts";
        case kRegAttrOut: return "oD" + num;
        case kRegTexCrdOut: return (sm3_ ? "o" : "oT") + num;
        case kRegColorOut: return "o_Color" + num;
        case kRegDepthOut: return "oDepth";
        case kRegAddr: return "a0";
        default: return "wendry_sink";
        }
    }

    void Assign(const Operand& dst, std::string value) {
        if (dst.resultMod & 1) value = "clamp(" + value + ", 0.0, 1.0)";
        const std::string name = DstName(dst);
        if (cur_ && cur_->predicated) {
            // Each written component keeps its old value where its predicate channel is false.
            const Operand& p = cur_->predicate;
            std::string pred = "p0";
            if (p.swizzle != 0xE4) pred += "." + SwizzleLetters(p.swizzle);
            if (p.srcMod == 13) pred = "not(" + pred + ")";
            const std::string m = MaskLetters(dst.mask);
            Line(name + "." + m + " = mix(" + name + "." + m + ", (" + value + ")." + m + ", " + pred + "." + m + ");");
            return;
        }
        if (dst.mask == 0xF) {
            Line(name + " = " + value + ";");
        } else {
            const std::string m = MaskLetters(dst.mask);
            Line(name + "." + m + " = (" + value + ")." + m + ";");
        }
    }

    std::string Cond(const Instruction& ins) const {
        return Scalar(ins.src[0]) + " " + CompareOp(ins.control) + " " + Scalar(ins.src[1]);
    }

    const Instruction* cur_ = nullptr;  // the instruction being generated

    void Emit(const Instruction& ins) {
        cur_ = &ins;
        const Operand* s = ins.src;
        auto A = [&] { return Src(s[0]); };
        auto B = [&] { return Src(s[1]); };
        auto C = [&] { return Src(s[2]); };
        switch (ins.opcode) {
        case kOpComment: case kOpDcl: case kOpDef: case kOpDefI: case kOpDefB: case kOpNop:
        case kOpLabel: case kOpRet:
            return;
        case kOpMov: return Assign(ins.dst, A());
        case kOpAdd: return Assign(ins.dst, A() + " + " + B());
        case kOpSub: return Assign(ins.dst, A() + " - " + B());
        case kOpMad: return Assign(ins.dst, A() + " * " + B() + " + " + C());
        case kOpMul: return Assign(ins.dst, A() + " * " + B());
        case kOpRcp: return Assign(ins.dst, "vec4(wendry_rcp(" + Scalar(s[0]) + "))");
        case kOpRsq: return Assign(ins.dst, "vec4(wendry_rsq(" + Scalar(s[0]) + "))");
        case kOpDp3: return Assign(ins.dst, "vec4(dot(" + A() + ".xyz, " + B() + ".xyz))");
        case kOpDp4: return Assign(ins.dst, "vec4(dot(" + A() + ", " + B() + "))");
        case kOpMin: return Assign(ins.dst, "min(" + A() + ", " + B() + ")");
        case kOpMax: return Assign(ins.dst, "max(" + A() + ", " + B() + ")");
        case kOpSlt: return Assign(ins.dst, "vec4(lessThan(" + A() + ", " + B() + "))");
        case kOpSge: return Assign(ins.dst, "vec4(greaterThanEqual(" + A() + ", " + B() + "))");
        case kOpExp: case kOpExpp: return Assign(ins.dst, "vec4(exp2(" + Scalar(s[0]) + "))");
        case kOpLog: case kOpLogp: return Assign(ins.dst, "vec4(wendry_log(" + Scalar(s[0]) + "))");
        case kOpLit: return Assign(ins.dst, "wendry_lit(" + A() + ")");
        case kOpDst: return Assign(ins.dst, "vec4(1.0, " + A() + ".y * " + B() + ".y, " + A() + ".z, " + B() + ".w)");
        case kOpLrp: return Assign(ins.dst, "mix(" + C() + ", " + B() + ", " + A() + ")");
        case kOpFrc: return Assign(ins.dst, "fract(" + A() + ")");
        case kOpM4x4: case kOpM4x3: case kOpM3x4: case kOpM3x3: case kOpM3x2: {
            const bool four = ins.opcode == kOpM4x4 || ins.opcode == kOpM4x3;
            const unsigned rows = ins.opcode == kOpM4x4 || ins.opcode == kOpM3x4 ? 4 : ins.opcode == kOpM3x2 ? 2 : 3;
            std::string e = "vec4(";
            for (unsigned k = 0; k < 4; ++k) {
                if (k) e += ", ";
                if (k >= rows) {
                    e += "0.0";
                } else if (four) {
                    e += "dot(" + A() + ", " + Src(s[1], k) + ")";
                } else {
                    e += "dot(" + A() + ".xyz, " + Src(s[1], k) + ".xyz)";
                }
            }
            return Assign(ins.dst, e + ")");
        }
        case kOpPow: return Assign(ins.dst, "vec4(wendry_pow(" + Scalar(s[0]) + ", " + Scalar(s[1]) + "))");
        case kOpCrs: return Assign(ins.dst, "vec4(cross(" + A() + ".xyz, " + B() + ".xyz), 0.0)");
        case kOpSgn: return Assign(ins.dst, "sign(" + A() + ")");
        case kOpAbs: return Assign(ins.dst, "abs(" + A() + ")");
        case kOpNrm: return Assign(ins.dst, "wendry_nrm(" + A() + ")");
        case kOpSinCos: {
            const std::string f = Scalar(s[0]);
            return Assign(ins.dst, "vec4(cos(" + f + "), sin(" + f + "), 0.0, 0.0)");
        }
        case kOpMova: {
            const std::string m = MaskLetters(ins.dst.mask);
            Line("a0." + m + " = wendry_round(" + A() + ")." + m + ";");
            return;
        }
        case kOpCmp: return Assign(ins.dst, "mix(" + C() + ", " + B() + ", greaterThanEqual(" + A() + ", vec4(0.0)))");
        case kOpDp2Add:
            return Assign(ins.dst, "vec4(" + A() + ".x * " + B() + ".x + " + A() + ".y * " + B() + ".y + " + Scalar(s[2]) + ")");
        case kOpDsx: return Assign(ins.dst, "dFdx(" + A() + ")");
        case kOpDsy: return Assign(ins.dst, "(-dFdy(" + A() + "))");  // D3D's y grows downwards
        case kOpTex: case kOpTexLdd: case kOpTexLdl: {
            const unsigned n = s[1].number;
            const int type = samplerType_[n];
            const bool twoD = type != 3 && type != 4;
            const std::string sampler = "s" + std::to_string(n);
            const std::string coord = A();
            const std::string c = twoD ? coord + ".xy" : coord + ".xyz";
            std::string e;
            if (ins.opcode == kOpTexLdl) {
                e = "textureLod(" + sampler + ", " + c + ", " + coord + ".w)";
            } else if (ins.opcode == kOpTexLdd) {
                const std::string g = twoD ? ".xy" : ".xyz";
                e = "textureGrad(" + sampler + ", " + c + ", " + C() + g + ", " + Src(s[3]) + g + ")";
            } else if (ins.control == 1) {
                e = twoD ? "texture(" + sampler + ", " + coord + ".xy / " + coord + ".w)"
                         : "texture(" + sampler + ", " + coord + ".xyz / " + coord + ".w)";
            } else if (ins.control == 2) {
                e = "texture(" + sampler + ", " + c + ", " + coord + ".w)";
            } else {
                e = "texture(" + sampler + ", " + c + ")";
            }
            return Assign(ins.dst, e);
        }
        case kOpTexKill: {
            std::string v = RegExpr(ins.dst);
            const std::string m = MaskLetters(ins.dst.mask);
            if (m.size() == 1) {
                Line("if (" + v + "." + m + " < 0.0) discard;");
            } else {
                const std::string t = "vec" + std::to_string(m.size());
                Line("if (any(lessThan(" + v + "." + m + ", " + t + "(0.0)))) discard;");
            }
            return;
        }
        case kOpIf: Line("if (" + BoolExpr(s[0]) + ") {"); ++indent_; return;
        case kOpIfc: Line("if (" + Cond(ins) + ") {"); ++indent_; return;
        case kOpElse: --indent_; Line("} else {"); ++indent_; return;
        case kOpEndIf: --indent_; Line("}"); return;
        case kOpRep: {
            const std::string v = "rep" + std::to_string(loopSerial_++);
            Line("for (int " + v + " = 0; " + v + " < clamp(" + IntExpr(s[0]) + ".x, 0, 255); ++" + v + ") {");
            ++indent_;
            return;
        }
        case kOpEndRep: --indent_; Line("}"); return;
        case kOpLoop: {
            const int id = loopSerial_++;
            const std::string n = std::to_string(id);
            Line("{");
            ++indent_;
            Line("ivec4 lp" + n + " = " + IntExpr(s[1]) + ";");
            Line("int aL" + n + " = lp" + n + ".y;");
            Line("for (int k" + n + " = 0; k" + n + " < clamp(lp" + n + ".x, 0, 255); ++k" + n + ", aL" + n + " += lp" + n + ".z) {");
            ++indent_;
            loopIds_.push_back(id);
            return;
        }
        case kOpEndLoop:
            loopIds_.pop_back();
            --indent_;
            Line("}");
            --indent_;
            Line("}");
            return;
        case kOpBreak: Line("break;"); return;
        case kOpBreakp: Line("if (" + PredScalar(s[0]) + ") break;"); return;
        case kOpSetp: {
            static const char* const kFn[] = {"", "greaterThan", "equal", "greaterThanEqual", "lessThan", "notEqual",
                                              "lessThanEqual"};
            const std::string m = MaskLetters(ins.dst.mask);
            Line("p0." + m + " = " + kFn[ins.control & 7] + "(" + A() + ", " + B() + ")." + m + ";");
            return;
        }
        case kOpBreakc: Line("if (" + Cond(ins) + ") break;"); return;
        case kOpCall: Line("sub_" + std::to_string(s[0].number) + "();"); return;
        case kOpCallNz: Line("if (" + BoolExpr(s[1]) + ") sub_" + std::to_string(s[0].number) + "();"); return;
        default: return;
        }
    }

    void EmitBody(const Sub& sub) {
        for (size_t i = sub.first; i < sub.last && i < d_.code.size(); ++i) Emit(d_.code[i]);
    }

    void Generate(TranslatedShader& out) {
        std::string g = "#version 330 core\n";
        g += vs_ ? "// translated from vs_" : "// translated from ps_";
        g += sm3_ ? "3_0\n" : x_ ? "2_x\n" : "2_0\n";
        g += "uniform vec4 c[" + std::to_string(maxConst_) + "];\n";
        g += "uniform ivec4 ci[16];\nuniform bool cb[16];\n";
        if (vs_) {
            g += "uniform vec4 u_PosFixup;\n";
            for (auto& [reg, in] : vsInputs_) {
                g += "in vec4 a_" + std::to_string(reg) + ";\n";
                out.inputs.push_back({in.usage, in.index, static_cast<uint8_t>(reg), "a_" + std::to_string(reg)});
            }
            g += "out vec4 v_Color0;\nout vec4 v_Color1;\n";
            for (int k = 0; k < 8; ++k) g += "out vec4 v_Tex" + std::to_string(k) + ";\n";
            g += "out float v_Fog;\n";
            g += "vec4 oPos = vec4(0.0);\nvec4 oFog = vec4(0.0);\nvec4 oPts = vec4(0.0);\n";
            g += "vec4 oD0 = vec4(0.0);\nvec4 oD1 = vec4(0.0);\n";
            for (int k = 0; k < 8; ++k) g += "vec4 oT" + std::to_string(k) + " = vec4(0.0);\n";
            for (auto& [reg, io] : sm3Outputs_) g += "vec4 o" + std::to_string(reg) + " = vec4(0.0);\n";
            g += "ivec4 a0 = ivec4(0);\n";
        }
        if (x_) g += "bvec4 p0 = bvec4(false);\n";
        if (!vs_) {
            for (auto& [reg, in] : sm3Inputs_) {
                if (in.usage == 10) psColorDecl_ |= static_cast<uint8_t>(1 << in.index);
                else psTexDecl_ |= static_cast<uint8_t>(1 << in.index);
            }
            for (int k = 0; k < 2; ++k)
                if (psColorDecl_ & (1 << k)) g += "in vec4 v_Color" + std::to_string(k) + ";\n";
            for (int k = 0; k < 8; ++k)
                if (psTexDecl_ & (1 << k)) g += "in vec4 v_Tex" + std::to_string(k) + ";\n";
            for (int k = 0; k < 16; ++k) {
                if (samplerType_[k] < 0) continue;
                const char* type = samplerType_[k] == 3 ? "samplerCube" : samplerType_[k] == 4 ? "sampler3D" : "sampler2D";
                g += std::string("uniform ") + type + " s" + std::to_string(k) + ";\n";
                out.samplers.push_back(static_cast<uint8_t>(k));
            }
            g += "layout(location = 0) out vec4 o_Color0;\n";
            for (int k = 1; k < 4; ++k)
                if (writesColor_[k])
                    g += "layout(location = " + std::to_string(k) + ") out vec4 o_Color" + std::to_string(k) + ";\n";
            g += "vec4 oDepth = vec4(0.0);\n";
        }
        g += "vec4 wendry_sink;\n";
        for (unsigned k = 0; k < maxTemp_; ++k) g += "vec4 r" + std::to_string(k) + " = vec4(0.0);\n";
        for (auto& [n, v] : defF_)
            g += "const vec4 k_c" + std::to_string(n) + " = vec4(" + FloatLiteral(v[0]) + ", " + FloatLiteral(v[1]) +
                 ", " + FloatLiteral(v[2]) + ", " + FloatLiteral(v[3]) + ");\n";

        // Helpers carrying the Direct3D rules GLSL's built-ins do not follow exactly.
        g += "const float wendry_inf = uintBitsToFloat(0x7F800000u);\n"
             "float wendry_rcp(float f) { return f == 1.0 ? 1.0 : (f == 0.0 ? wendry_inf : 1.0 / f); }\n"
             "float wendry_rsq(float f) { float a = abs(f); return a == 1.0 ? 1.0 : (a == 0.0 ? wendry_inf : inversesqrt(a)); }\n"
             "float wendry_log(float f) { float a = abs(f); return a == 0.0 ? -3.40282347e38 : log2(a); }\n"
             "float wendry_pow(float x, float y) { float a = abs(x); if (y == 0.0) return 1.0;"
             " if (a == 0.0) return y > 0.0 ? 0.0 : wendry_inf; return exp2(y * log2(a)); }\n"
             "vec4 wendry_nrm(vec4 v) { float l = dot(v.xyz, v.xyz); return v * (l == 0.0 ? 3.40282347e38 : inversesqrt(l)); }\n"
             "vec4 wendry_lit(vec4 s) { vec4 d = vec4(1.0, 0.0, 0.0, 1.0); float p = clamp(s.w, -127.9961, 127.9961);"
             " if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0) d.z = wendry_pow(s.y, p); } return d; }\n"
             "ivec4 wendry_round(vec4 v) { return ivec4(sign(v) * floor(abs(v) + 0.5)); }\n";
        if (vs_ || sm3_) {
            // Out-of-range relative reads give zero; def'd registers override the uniforms.
            g += "vec4 wendry_C(int i) {\n";
            for (auto& [n, v] : defF_) g += "    if (i == " + std::to_string(n) + ") return k_c" + std::to_string(n) + ";\n";
            g += "    if (i < 0 || i >= " + std::to_string(maxConst_) + ") return vec4(0.0);\n    return c[i];\n}\n";
        }
        if (vs_) {
            // D3D clip space to GL, the same mapping as the device's fixed-function vertex
            // program: y times the sign in u_PosFixup.z (-1 when targets are stored top row
            // first), then the half-pixel shift that puts Direct3D's integer pixel centres on
            // GL's (+0.5), then depth 0..w to -w..w.
            g += "vec4 wendry_FixPosition(vec4 p) {\n"
                 "    p.y *= u_PosFixup.z;\n"
                 "    p.x += p.w * u_PosFixup.x * 0.5;\n"
                 "    p.y += p.w * u_PosFixup.y * 0.5;\n"
                 "    p.z = 2.0 * p.z - p.w;\n"
                 "    return p;\n}\n";
        }
        for (const Sub& sub : subs_)
            if (sub.label >= 0) g += "void sub_" + std::to_string(sub.label) + "();\n";

        body_.clear();
        indent_ = 1;
        if (vs_) {
            Line("v_Color0 = vec4(0.0); v_Color1 = vec4(0.0);");
        } else {
            Line("o_Color0 = vec4(0.0);");
            for (int k = 1; k < 4; ++k)
                if (writesColor_[k]) Line("o_Color" + std::to_string(k) + " = vec4(0.0);");
            if (writesDepth_) Line("oDepth = vec4(gl_FragCoord.z);");
        }
        EmitBody(subs_.front());
        if (vs_) {
            // vs_3_0 outputs go to the varyings of their usage.
            for (auto& [reg, io] : sm3Outputs_) {
                const std::string o = "o" + std::to_string(reg), i = std::to_string(io.index);
                if (io.usage == 0) Line("oPos = " + o + ";");
                else if (io.usage == 10) Line("oD" + i + " = " + o + ";");
                else if (io.usage == 5) Line("oT" + i + " = " + o + ";");
                else if (io.usage == 11) Line("oFog = " + o + ";");
                else Line("oPts = " + o + ";");
            }
            Line("v_Color0 = clamp(oD0, 0.0, 1.0);");
            Line("v_Color1 = clamp(oD1, 0.0, 1.0);");
            for (int k = 0; k < 8; ++k) Line("v_Tex" + std::to_string(k) + " = oT" + std::to_string(k) + ";");
            Line("v_Fog = oFog.x;");
            Line("gl_Position = wendry_FixPosition(oPos);");
        } else if (writesDepth_) {
            Line("gl_FragDepth = clamp(oDepth.x, 0.0, 1.0);");
        }
        g += "void main() {\n" + body_ + "}\n";
        for (const Sub& sub : subs_) {
            if (sub.label < 0) continue;
            body_.clear();
            indent_ = 1;
            EmitBody(sub);
            g += "void sub_" + std::to_string(sub.label) + "() {\n" + body_ + "}\n";
        }
        out.glsl = std::move(g);
    }
};

}  // namespace

TranslatedShader TranslateShader(const uint32_t* tokens, size_t count) {
    TranslatedShader out;
    DecodedShader d = DecodeShader(tokens, count);
    out.stage = d.stage;
    out.major = d.major;
    out.minor = d.minor;
    if (!d.ok) {
        out.error = d.error;
        return out;
    }
    out.tokenCount = d.tokenCount;
    Translator t(d);
    if (!t.Run(out)) {
        out.inputs.clear();
        out.samplers.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace wendry::shader
