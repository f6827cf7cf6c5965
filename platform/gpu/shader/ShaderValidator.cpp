// Validation of decoded shader token streams (see ShaderValidator.h). Two passes: declarations
// and definitions first, as they may stand anywhere before their use; then every executable
// instruction with the block structure and the subroutines; then the limits and the call graph.
#include "platform/gpu/shader/ShaderValidator.h"

#include <functional>

namespace wendry::shader {
namespace {

// Only comparison codes 1 to 6 pass; 0 and any value of 7 or more are refused by ifc, breakc and
// setp.
bool ValidComparison(uint8_t control) { return control >= 1 && control <= 6; }

// Pixel-shader swizzles that ps_2_0 accepts: identity, the three rotations it lists and the
// four replicates.
bool Ps20Swizzle(uint8_t swz) {
    // Any swizzle outside this list fails CheckSrcGeneral, but only in ps_2_0.
    switch (swz) {
    case 0xE4: case 0xC9: case 0xD2: case 0x1B: case 0x00: case 0x55: case 0xAA: case 0xFF:
        return true;
    default:
        return false;
    }
}

// CheckAddress accepts only these four values as the a0 swizzle of a relative operand.
bool Replicate(uint8_t swz) { return swz == 0x00 || swz == 0x55 || swz == 0xAA || swz == 0xFF; }

// The kinds held on the block stack. else turns If into Else, so a second else in the same block
// no longer finds an If and fails.
enum class Block : uint8_t { If, Else, Rep, Loop };

class Validator {
public:
    // The description is reset before it is filled, so nothing from an earlier use survives.
    // `decoded` points at `d`, which has to outlive the description. Traced: ps_2_x gets 32
    // temporaries and 32 constants, and ps_3_0 gets 32 and 224.
    Validator(const DecodedShader& d, ShaderDescription& desc) : d_(d), desc_(desc) {
        desc_ = ShaderDescription{};
        desc_.decoded = &d;
        desc_.stage = d.stage;
        vs_ = desc_.vertex = d.stage == Stage::Vertex;
        sm3_ = desc_.sm3 = d.major == 3;
        // These flags are set before CheckVersion runs, so a stream whose version is later refused
        // still gets them here.
        x_ = desc_.extended = d.minor != 0 || sm3_;
        desc_.tempCount = x_ ? 32 : 12;
        desc_.constCount = vs_ ? 256 : sm3_ ? 224 : 32;
    }

    bool Run(std::string& error) {
        // The order matters. Declarations come first, so a register read earlier than its dcl
        // still counts as declared. The limits need the slots summed in pass 2, and CheckCalls
        // needs the labels pass 2 records. The chain stops at the first failing check.
        const bool ok = CheckVersion() && CollectDeclarations() && CheckInstructions() && CheckLimits() && CheckCalls();
        // `error` is written only on failure and receives the message of the first failure.
        if (!ok) error = error_;
        return ok;
    }

private:
    const DecodedShader& d_;
    ShaderDescription& desc_;
    bool vs_ = true, sm3_ = false, x_ = false;
    std::string error_;

    // Pass 2 state.
    std::vector<Block> blocks_;
    // Counts the open rep and loop blocks and ignores if blocks; OpenLoop and the end-loop cases
    // keep it in step with `blocks_`.
    int loopDepth_ = 0;
    bool inLoop_ = false;  // inside a `loop` (aL defined)
    // `slots_` sums the table's slot counts over all executable instructions, and `texSlots_`
    // holds the part that comes from texture opcodes.
    unsigned slots_ = 0, texSlots_ = 0;
    std::map<int, size_t> labelSub_;                 // label number -> index in subs
    std::vector<std::pair<size_t, int>> calls_;      // (calling sub index, label)

    // Traced: a failure of an add at word 12 gives "word 12 (add): why". It returns false so that
    // checks can end with `return Fail(...)`.
    bool Fail(const Instruction& ins, const std::string& why) {
        const OpcodeInfo* info = FindOpcode(ins.opcode);
        error_ = "word " + std::to_string(ins.offset) + " (" + (info ? info->name : "?") + "): " + why;
        return false;
    }
    // For failures that belong to no single instruction, such as the limits and the call graph.
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

    std::string Name(const Operand& o) const {
        // vs_3_0 outputs are decoded with the kRegTexCrdOut type, so messages name them o# and not
        // oT#.
        if (vs_ && sm3_ && o.type == kRegTexCrdOut) return "o" + std::to_string(o.number);  // oT# in 2_x
        return RegisterName(d_.stage, o.type, o.number);
    }
    // A minor version alone gives "_2_x" and major 3 gives "_3_0", which makes ps_2_x print as
    // "ps_2_x".
    std::string Profile() const { return std::string(vs_ ? "vs" : "ps") + (sm3_ ? "_3_0" : x_ ? "_2_x" : "_2_0"); }

    bool CheckVersion() {
        // Only versions 2.0, 2.1 (spelled 2_x) and 3.0 pass.
        if ((d_.major == 2 && d_.minor <= 1) || (d_.major == 3 && d_.minor == 0)) return true;
        return Fail(std::string(vs_ ? "vs" : "ps") + "_" + std::to_string(d_.major) + "_" + std::to_string(d_.minor) +
                    " is not supported (2_0, 2_x and 3_0 are)");
    }

    // ---- pass 1: declarations and definitions -------------------------------------------------

    bool CollectDeclarations() {
        // Every instruction is scanned, whatever its position, before pass 2 checks any read
        // against the declarations.
        for (const Instruction& ins : d_.code) {
            if (ins.opcode == kOpDcl) {
                if (!Declare(ins)) return false;
            } else if (ins.opcode == kOpDef || ins.opcode == kOpDefI || ins.opcode == kOpDefB) {
                if (!Define(ins)) return false;
            }
        }
        return true;
    }

    // A usage-carrying declaration: vertex inputs, vs_3_0 outputs, ps_3_0 inputs. `packed`: the
    // register may carry several usages in disjoint components (shader model 3 linkage).
    bool DeclareSemantic(const Instruction& ins, std::multimap<unsigned, Semantic>& table, unsigned count, bool packed) {
        const Operand& o = ins.dst;
        if ((ins.declToken & 0x7FF0FFE0u) != 0) return Fail(ins, "bad usage token");
        const Semantic sem{DeclUsage(ins.declToken), DeclUsageIndex(ins.declToken), o.mask};
        if (sem.usage >= kUsageCount) return Fail(ins, "unknown usage " + std::to_string(sem.usage));
        // `count` is 16 for vertex inputs, 12 for vs_3_0 outputs and 10 for ps_3_0 inputs.
        if (o.number >= count) return Fail(ins, Name(o) + " out of range");
        // In packed tables the mask is what keeps usages apart, so an empty mask cannot be placed.
        if (packed && sem.mask == 0) return Fail(ins, "empty declaration mask");
        // Unpacked tables refuse any second declaration of a register, while packed ones refuse
        // only overlapping masks. Traced: masks 7 and 8 on v0 share no bit, so both are stored; a
        // later mask 1 overlaps 7 and fails.
        for (auto [it, end] = table.equal_range(o.number); it != end; ++it)
            if (!packed || (it->second.mask & sem.mask)) return Fail(ins, Name(o) + " declared twice");
        // A usage and index pair must be unique across the whole table, whatever the register:
        // texcoord0 declared on both o1 and o2 is refused.
        for (auto& [reg, other] : table)
            if (other.usage == sem.usage && other.index == sem.index)
                return Fail(ins, "usage " + UsageText(sem.usage, sem.index) + " declared twice");
        // The multimap keeps one entry per usage, so a packed register may hold several.
        table.emplace(o.number, sem);
        return true;
    }

    bool Declare(const Instruction& ins) {
        const Operand& o = ins.dst;
        // No profile allows a declaration to have an address, a shift or saturation.
        if (o.relative || o.shift || (o.resultMod & kResultSaturate)) return Fail(ins, "bad declaration modifiers");
        if (vs_ && (o.resultMod & (kResultPartialPrecision | kResultCentroid)))
            return Fail(ins, "_pp and _centroid are pixel-shader declaration modifiers");
        if (o.type == kRegSampler) {
            // Vertex samplers are s0 to s3 and exist only in vs_3_0; pixel samplers are s0 to s15.
            const unsigned count = vs_ ? ShaderDescription::kVs3Samplers : ShaderDescription::kPsSamplers;
            if (vs_ && !sm3_) return Fail(ins, "vertex shaders sample textures from vs_3_0 on");
            if (o.number >= count) return Fail(ins, "sampler out of range");
            if ((ins.declToken & 0x87FFFFFFu) != 0x80000000u) return Fail(ins, "bad sampler declaration");
            const uint8_t type = DeclSamplerType(ins.declToken);
            if (type > kSamplerVolume) return Fail(ins, "unknown sampler type");
            // `number` is below 16 here, so the shifted bit fits the 16-bit field.
            if (desc_.samplersDeclared & (1u << o.number)) return Fail(ins, Name(o) + " declared twice");
            desc_.samplersDeclared = static_cast<uint16_t>(desc_.samplersDeclared | (1u << o.number));
            desc_.samplerType[o.number] = type;
            return true;
        }
        if (vs_) {
            // vs_3_0 outputs may be packed, but each vertex input register carries exactly one
            // usage among 16 registers.
            if (sm3_ && o.type == kRegTexCrdOut) return DeclareSemantic(ins, desc_.outputs, ShaderDescription::kVs3Outputs, true);
            if (o.type != kRegInput) return Fail(ins, "cannot declare " + Name(o));
            return DeclareSemantic(ins, desc_.inputs, 16, false);
        }
        if (sm3_) {
            // ps_3_0 inputs may be packed across 10 registers. vPos is number 0 and vFace number
            // 1, each one bit in miscInputs.
            if (o.type == kRegInput) return DeclareSemantic(ins, desc_.inputs, ShaderDescription::kPs3Inputs, true);
            if (o.type == kRegMiscType) {
                if (o.number > 1 || ins.declToken != 0x80000000u) return Fail(ins, "bad vPos/vFace declaration");
                desc_.miscInputs = static_cast<uint8_t>(desc_.miscInputs | (1 << o.number));
                return true;
            }
            return Fail(ins, "cannot declare " + Name(o) + " in ps_3_0");
        }
        // In ps_2_0 and ps_2_x a t# register arrives with the kRegAddr type, and v# holds the two
        // colour inputs. Both take the bare declaration token.
        if (o.type == kRegAddr || o.type == kRegInput) {
            if (ins.declToken != 0x80000000u) return Fail(ins, "bad declaration token");
            if (o.type == kRegAddr) {
                if (o.number > 7) return Fail(ins, "texture coordinate out of range");
                // Bit n stands for tn, with n from 0 to 7.
                desc_.texInputs = static_cast<uint8_t>(desc_.texInputs | (1 << o.number));
            } else {
                if (o.number > 1) return Fail(ins, "colour input out of range");
                desc_.colorInputs = static_cast<uint8_t>(desc_.colorInputs | (1 << o.number));
            }
            return true;
        }
        return Fail(ins, "cannot declare " + Name(o));
    }

    bool Define(const Instruction& ins) {
        const Operand& o = ins.dst;
        // Definitions take no modifiers. Defining the same register again replaces the earlier
        // value in the map, so the last definition wins.
        if (o.relative || o.resultMod || o.shift) return Fail(ins, "bad definition");
        if (ins.opcode == kOpDef) {
            // Float constants are bounded by constCount: c31 passes in ps_2_0 and c32 fails.
            if (o.type != kRegConst || o.number >= desc_.constCount) return Fail(ins, "constant out of range");
            desc_.defF[o.number] = {ins.values[0], ins.values[1], ins.values[2], ins.values[3]};
        } else if (ins.opcode == kOpDefI) {
            if (o.type != kRegConstInt || o.number > 15) return Fail(ins, "integer constant out of range");
            desc_.defI[o.number] = {ins.values[0], ins.values[1], ins.values[2], ins.values[3]};
        } else {
            if (o.type != kRegConstBool || o.number > 15) return Fail(ins, "boolean constant out of range");
            desc_.defB[o.number] = ins.values[0] != 0;
        }
        return true;
    }

    // ---- operands -----------------------------------------------------------------------------

    // The address token of a relative operand: a0 with one component, or aL inside a loop.
    bool CheckAddress(const Instruction& ins, const Operand& o, bool a0Allowed, bool aLAllowed) {
        // Bits 24 to 27 of the address token must be zero, as must its low 11 bits and bit 13, for
        // both a0 and aL.
        const uint32_t modBits = (o.relToken >> 24) & 0xF;
        if (o.relType == kRegAddr) {
            if (!a0Allowed) return Fail(ins, Name(o) + " cannot be addressed by a0 here");
            if ((o.relToken & 0x7FF) != 0 || (o.relToken & 0x2000) || modBits) return Fail(ins, "bad address register");
            if (!Replicate(o.relSwizzle)) return Fail(ins, "the address register needs one component (a0.x)");
            return true;
        }
        if (o.relType == kRegLoop) {
            if (!aLAllowed) return Fail(ins, Name(o) + " cannot be addressed by aL here");
            if ((o.relToken & 0x7FF) != 0 || (o.relToken & 0x2000) || modBits) return Fail(ins, "bad address register");
            // `inLoop_` describes the blocks open before this instruction, which is how an aL
            // outside any loop is caught.
            if (!inLoop_) return Fail(ins, "aL used outside a loop");
            return true;
        }
        return Fail(ins, "relative address must be a0 or aL");
    }

    bool CheckDstGeneral(const Instruction& ins) {
        const Operand& o = ins.dst;
        if (o.shift) return Fail(ins, "result shift is a ps_1_x modifier");
        if (o.mask == 0) return Fail(ins, "empty write mask");
        if (o.resultMod & kResultCentroid) return Fail(ins, "centroid only applies to declarations");
        if (vs_ && (o.resultMod & kResultPartialPrecision)) return Fail(ins, "_pp is a pixel-shader modifier");
        // In vs_2_0 and vs_2_x no result modifier is allowed. _pp was already refused above, so
        // this catches _sat.
        if (vs_ && !sm3_ && o.resultMod) return Fail(ins, "_sat needs vs_3_0 in vertex shaders");
        if (o.relative) {
            // vs_3_0 outputs are the only registers written through an address.
            if (!(vs_ && sm3_ && o.type == kRegTexCrdOut))
                return Fail(ins, "only vs_3_0 outputs can be written relatively");
            // Both a0 and aL may address an output. Only the base offset is checked against the 12
            // outputs.
            if (!CheckAddress(ins, o, true, true)) return false;
            if (o.number >= ShaderDescription::kVs3Outputs) return Fail(ins, "output offset out of range");
            // Tells the writer that some output is written through an address.
            desc_.indexesOutputs = true;
            return true;
        }
        switch (o.type) {
        case kRegTemp:
            if (o.number >= desc_.tempCount) return Fail(ins, Name(o) + " beyond the temporary registers");
            return true;
        // In vs_2_0 and vs_2_x, numbers 0 to 2 of this type pass; vs_3_0 writes everything through
        // o#.
        case kRegRastOut:
            if (!vs_ || sm3_ || o.number > 2) break;
            return true;
        // Numbers 0 and 1 of this type pass, in vs_2_0 and vs_2_x only.
        case kRegAttrOut:
            if (!vs_ || sm3_ || o.number > 1) break;
            return true;
        case kRegTexCrdOut:
            if (!vs_) break;
            if (sm3_) {
                // A vs_3_0 output must be declared, but the dcl may stand anywhere, since pass 1
                // has already collected it.
                if (!desc_.outputs.count(o.number)) return Fail(ins, Name(o) + " written without dcl");
                return true;
            }
            if (o.number > 7) break;
            return true;
        case kRegColorOut:
            if (vs_ || o.number > 3) break;
            // Pixel colour outputs 0 to 3 are recorded, so the writer knows which of them to emit.
            desc_.writesColor[o.number] = true;
            return true;
        case kRegDepthOut:
            if (vs_ || o.number != 0) break;
            desc_.writesDepth = true;
            return true;
        default:
            break;
        }
        // Every `break` above lands here, as does any register type not listed.
        return Fail(ins, "cannot write " + Name(o));
    }

    // A source read by an arithmetic or texture-coordinate operand; `span` registers from it
    // (matrix operands).
    bool CheckSrcGeneral(const Instruction& ins, const Operand& o, unsigned span = 1) {
        const bool abs = o.srcMod == kSrcAbs || o.srcMod == kSrcAbsNegate;
        // Negation is allowed in every profile, abs only in shader model 3, and every other
        // modifier nowhere.
        if (o.srcMod != kSrcNone && o.srcMod != kSrcNegate && !(sm3_ && abs))
            return Fail(ins, "source modifier " + std::to_string(o.srcMod) + " is not allowed here");
        if (!vs_ && !x_ && !Ps20Swizzle(o.swizzle))
            return Fail(ins, "swizzle ." + SwizzleLetters(o.swizzle) + " is not allowed in ps_2_0");
        if (o.relative) {
            if (o.type == kRegConst) {
                // Vertex shaders address constants by a0 or aL, ps_3_0 by aL.
                if (!vs_ && !sm3_) return Fail(ins, "pixel shaders address only constants by aL, in ps_3_0");
                // Non-3_0 pixel shaders were refused above, so in pixel shaders only aL remains,
                // and only in ps_3_0; vertex shaders may use either register.
                if (!CheckAddress(ins, o, vs_, vs_ || sm3_)) return false;
                // Only the base offset is checked: in a vertex shader c[a0.x + 255] passes and
                // c[a0.x + 256] fails.
                if (o.number >= desc_.constCount) return Fail(ins, "constant offset out of range");
                return true;
            }
            if (o.type == kRegInput && sm3_) {
                // vs_3_0 inputs by a0 or aL, ps_3_0 inputs by aL; a register beyond the
                // declared ones reads zero.
                if (!CheckAddress(ins, o, vs_, true)) return false;
                // The base plus the span must fit. Traced in ps_3_0: v[aL + 9] gives 9 + 1 = 10,
                // which passes, and v[aL + 10] fails.
                if (o.number + span > (vs_ ? 16u : ShaderDescription::kPs3Inputs))
                    return Fail(ins, "input offset out of range");
                desc_.indexesInputs = true;
                return true;
            }
            return Fail(ins, sm3_ ? "only constants and inputs can be addressed relatively"
                                  : "only constants can be addressed relatively");
        }
        switch (o.type) {
        case kRegTemp:
            // `span` covers matrix reads. Traced: m4x4 with c252 in a vertex shader reads up to
            // 252 + 4 = 256 and passes, while c253 gives 257 and fails.
            if (o.number + span > desc_.tempCount) return Fail(ins, Name(o) + " beyond the temporary registers");
            return true;
        case kRegConst:
            if (o.number + span > desc_.constCount) return Fail(ins, "constant " + Name(o) + " out of range");
            return true;
        case kRegInput:
            if (vs_) {
                if (o.number + span > 16) break;
                // Every register a vertex matrix read spans must be declared, so m4x4 from v2
                // needs v2, v3, v4 and v5.
                for (unsigned k = 0; k < span; ++k)
                    if (!desc_.inputs.count(o.number + k)) return Fail(ins, "v" + std::to_string(o.number + k) + " read without dcl");
            } else if (sm3_) {
                // ps_3_0 inputs take no matrix span, and the register must have been declared.
                if (span != 1 || !desc_.inputs.count(o.number)) return Fail(ins, Name(o) + " read without dcl");
            } else {
                // In ps_2_0 and ps_2_x, v0 and v1 are the only colour inputs, each read only after
                // its dcl.
                if (span != 1 || o.number > 1) break;
                if (!(desc_.colorInputs & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
            }
            return true;
        case kRegMiscType:
            // vPos and vFace are read only in ps_3_0, one register at a time, after their dcl.
            if (vs_ || !sm3_ || span != 1 || o.number > 1) break;
            if (!(desc_.miscInputs & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
            return true;
        case kRegAddr:
            // The t# registers (kRegAddr in pixel shaders) are readable only in ps_2_0 and ps_2_x.
            if (vs_ || sm3_) break;
            if (span != 1 || o.number > 7) break;
            if (!(desc_.texInputs & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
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
        // The swizzle is not checked here; only the modifier is limited to none or !.
        if (o.srcMod != kSrcNone && o.srcMod != kSrcNot) return Fail(ins, "a predicate takes only the ! modifier");
        return true;
    }

    // A boolean condition: b# in every profile, p0 in 2_x and 3_0.
    bool CheckBoolSrc(const Instruction& ins, const Operand& o) {
        // A p0 condition goes through CheckPredicate and so needs a 2_x or 3_0 profile.
        if (o.type == kRegPredicate) return CheckPredicate(ins, o);
        if (o.type != kRegConstBool || o.number > 15 || o.relative)
            return Fail(ins, "needs a boolean constant b0..b15, found " + Name(o));
        if (o.srcMod != kSrcNone && o.srcMod != kSrcNot) return Fail(ins, "a boolean takes only the ! modifier");
        return true;
    }

    bool CheckIntSrc(const Instruction& ins, const Operand& o) {
        // An integer operand takes no modifier of any kind.
        if (o.type != kRegConstInt || o.number > 15 || o.relative || o.srcMod)
            return Fail(ins, "needs an integer constant i0..i15, found " + Name(o));
        return true;
    }

    bool CheckLabel(const Instruction& ins, const Operand& o) {
        if (o.type != kRegLabel || o.relative || o.srcMod) return Fail(ins, "needs a label, found " + Name(o));
        return true;
    }

    // ---- pass 2: instructions -----------------------------------------------------------------

    bool Available(const OpcodeInfo& info) const {
        // Each opcode's flags name the stages and profiles it exists in. 3_0 shares the 2_x flags
        // and adds the exceptions below.
        const uint8_t need = vs_ ? (x_ ? kInVs2x : kInVs20) : (x_ ? kInPs2x : kInPs20);
        if (info.flags & need) return true;
        // What 3_0 has beyond 2_x: texldl in both stages, loop / endloop in pixel shaders.
        if (!sm3_) return false;
        return info.opcode == kOpTexLdl || (!vs_ && (info.opcode == kOpLoop || info.opcode == kOpEndLoop));
    }

    bool CheckInstructions() {
        // The main program runs up to the first ret that stands outside a subroutine. After it
        // only label ... ret bodies may follow, tracked by `inSub` and `mainDone`.
        bool inSub = false, mainDone = false;
        Subroutine cur;
        for (size_t idx = 0; idx < d_.code.size(); ++idx) {
            const Instruction& ins = d_.code[idx];
            const uint16_t op = ins.opcode;
            // Comment blocks take no slots and are not checked.
            if (op == kOpComment) continue;
            const OpcodeInfo* info = FindOpcode(op);
            if (op == kOpDcl || op == kOpDef || op == kOpDefI || op == kOpDefB) {
                // Pass 1 already checked the operands of declarations and definitions, so only
                // their availability is tested here.
                if (!Available(*info)) return Fail(ins, "not available in this shader model");
                continue;
            }
            if (!Available(*info)) return Fail(ins, "not available in " + Profile());
            if (ins.predicated) {
                // Predication applies to instructions that write a register through a mask.
                if (!info->hasDst || op == kOpMova || op == kOpTexKill || op == kOpSetp)
                    return Fail(ins, "cannot be predicated");
                if (!CheckPredicate(ins, ins.predicate)) return false;
            }

            if (op == kOpLabel) {
                if (!blocks_.empty()) return Fail(ins, "label inside a block");
                if (!mainDone) return Fail(ins, "label before the main program's ret");
                if (inSub) return Fail(ins, "label inside a subroutine (missing ret)");
                if (!CheckLabel(ins, ins.src[0])) return false;
                if (labelSub_.count(ins.src[0].number)) return Fail(ins, "label defined twice");
                cur = Subroutine{};
                // A body runs from just after its label up to its ret, with `last` being the ret's
                // index and not included.
                cur.first = idx + 1;
                cur.label = ins.src[0].number;
                inSub = true;
                continue;
            }
            // Once the main program has returned, any instruction must stand inside a label ...
            // ret body.
            if (mainDone && !inSub) return Fail(ins, "instruction outside any subroutine");
            if (op == kOpRet) {
                if (!blocks_.empty()) return Fail(ins, "ret inside a block");
                cur.last = idx;
                if (inSub) {
                    // The subroutine's index is the list's size before the push below.
                    labelSub_[cur.label] = desc_.subs.size();
                    inSub = false;
                } else {
                    mainDone = true;
                }
                // The main program's ret comes before any label, so subs[0] is always the main
                // program, with label -1 as the default holds.
                desc_.subs.push_back(cur);
                continue;
            }

            // Slots are counted before the checks; a failing instruction stops the run anyway.
            slots_ += info->slots;
            if (info->flags & kTexture) texSlots_ += info->slots;
            if (!CheckInstruction(ins, *info)) return false;
            inLoop_ = false;
            // Recomputed from the whole stack after each instruction, so aL stays valid after an
            // inner rep closes inside an outer loop.
            for (Block b : blocks_) inLoop_ |= b == Block::Loop;
        }
        if (!blocks_.empty()) return Fail("a block is not closed at the end of the program");
        if (inSub) return Fail("the last subroutine lacks its ret");
        if (!mainDone) {
            // A main program that ends without ret ends at the end of the code, its `last` one
            // past the final instruction.
            cur.last = d_.code.size();
            desc_.subs.push_back(cur);
        }
        return true;
    }

    bool CheckInstruction(const Instruction& ins, const OpcodeInfo& info) {
        const uint16_t op = ins.opcode;
        switch (op) {
        case kOpIf:
            if (!CheckBoolSrc(ins, ins.src[0])) return false;
            // A boolean constant condition may not carry !, but a p0 condition may.
            if (ins.src[0].srcMod && ins.src[0].type != kRegPredicate) return Fail(ins, "if takes a boolean without modifier");
            blocks_.push_back(Block::If);
            return true;
        case kOpIfc:
            if (!ValidComparison(ins.control)) return Fail(ins, "bad comparison");
            if (!CheckSrcGeneral(ins, ins.src[0]) || !CheckSrcGeneral(ins, ins.src[1])) return false;
            blocks_.push_back(Block::If);
            return true;
        case kOpElse:
            if (blocks_.empty() || blocks_.back() != Block::If) return Fail(ins, "else without if");
            // The block becomes Else, so a second else in it fails and endif still closes it.
            blocks_.back() = Block::Else;
            return true;
        case kOpEndIf:
            if (blocks_.empty() || (blocks_.back() != Block::If && blocks_.back() != Block::Else))
                return Fail(ins, "endif without if");
            blocks_.pop_back();
            return true;
        case kOpRep:
            if (!CheckIntSrc(ins, ins.src[0])) return false;
            return OpenLoop(ins, Block::Rep);
        case kOpLoop:
            // loop counts in aL, register type kRegLoop number 0; its integer constant comes
            // second.
            if (ins.src[0].type != kRegLoop || ins.src[0].number != 0 || ins.src[0].relative)
                return Fail(ins, "loop counts in aL");
            if (!CheckIntSrc(ins, ins.src[1])) return false;
            return OpenLoop(ins, Block::Loop);
        case kOpEndRep:
        case kOpEndLoop: {
            const Block want = op == kOpEndRep ? Block::Rep : Block::Loop;
            if (blocks_.empty() || blocks_.back() != want) return Fail(ins, "end of a loop that is not open");
            blocks_.pop_back();
            // Only loop ends lower the depth, so `break` checks see every rep and loop still open,
            // with any if blocks between them.
            --loopDepth_;
            return true;
        }
        case kOpBreak:
            if (loopDepth_ == 0) return Fail(ins, "break outside a loop");
            return true;
        case kOpBreakc:
            if (loopDepth_ == 0) return Fail(ins, "break outside a loop");
            if (!ValidComparison(ins.control)) return Fail(ins, "bad comparison");
            return CheckSrcGeneral(ins, ins.src[0]) && CheckSrcGeneral(ins, ins.src[1]);
        case kOpBreakp:
            if (loopDepth_ == 0) return Fail(ins, "break outside a loop");
            return CheckPredicate(ins, ins.src[0]);
        case kOpSetp:
            if (!ValidComparison(ins.control)) return Fail(ins, "bad comparison");
            // setp writes only p0, through a non-empty mask, with no modifiers.
            if (ins.dst.type != kRegPredicate || ins.dst.number != 0 || ins.dst.relative || ins.dst.mask == 0 ||
                ins.dst.resultMod || ins.dst.shift)
                return Fail(ins, "setp writes p0");
            return CheckSrcGeneral(ins, ins.src[0]) && CheckSrcGeneral(ins, ins.src[1]);
        case kOpCall:
            if (!CheckLabel(ins, ins.src[0])) return false;
            // `desc_.subs.size()` is the index the current body will get at its ret. Traced: a
            // call from the main program records 0, and one from the second label body records 2.
            calls_.push_back({desc_.subs.size(), ins.src[0].number});
            return true;
        case kOpCallNz:
            if (!CheckLabel(ins, ins.src[0]) || !CheckBoolSrc(ins, ins.src[1])) return false;
            calls_.push_back({desc_.subs.size(), ins.src[0].number});
            return true;
        case kOpNop:
            return true;
        case kOpTexKill:
            return CheckTexKill(ins);
        case kOpTex:
        case kOpTexLdl:
        case kOpTexLdd:
            return CheckTextureLoad(ins);
        case kOpMova:
            // vs_3_0 allows _sat here as on its other instructions: a0 gets the saturated value.
            if (ins.dst.type != kRegAddr || ins.dst.number != 0 || ins.dst.relative || ins.dst.mask == 0 || ins.dst.shift ||
                (ins.dst.resultMod & ~(sm3_ ? kResultSaturate : 0)))
                return Fail(ins, "mova writes a0" + std::string(sm3_ ? " (with _sat at most)" : ""));
            return CheckSrcGeneral(ins, ins.src[0]);
        default:
            return CheckArithmetic(ins, info);
        }
    }

    bool OpenLoop(const Instruction& ins, Block kind) {
        blocks_.push_back(kind);
        // The fifth nested rep or loop fails; if blocks do not count towards this depth.
        if (++loopDepth_ > 4) return Fail(ins, "loops nested too deeply");
        return true;
    }

    bool CheckTexKill(const Instruction& ins) {
        const Operand& o = ins.dst;
        if (o.relative || o.resultMod || o.shift || o.mask == 0) return Fail(ins, "bad texkill operand");
        if (o.type == kRegTemp) {
            if (o.number >= desc_.tempCount) return Fail(ins, "temporary out of range");
            return true;
        }
        if (sm3_) {
            // ps_3_0 has its texture coordinates in the input registers.
            if (o.type != kRegInput) return Fail(ins, "texkill takes r# or v#");
            // In ps_3_0 the v# read by texkill must have been declared.
            if (!desc_.inputs.count(o.number)) return Fail(ins, Name(o) + " read without dcl");
            return true;
        }
        if (o.type != kRegAddr) return Fail(ins, "texkill takes r# or t#");
        if (o.number > 7 || !(desc_.texInputs & (1 << o.number))) return Fail(ins, Name(o) + " read without dcl");
        return true;
    }

    bool CheckTextureLoad(const Instruction& ins) {
        const uint16_t op = ins.opcode;
        if (!CheckDstGeneral(ins)) return false;
        if (ins.dst.type != kRegTemp || ins.dst.relative) return Fail(ins, "texld writes a temporary register");
        if (ins.dst.resultMod & kResultSaturate) return Fail(ins, "texld cannot saturate");
        // texld's control 0, 1 or 2 selects the forms the disassembler prints as texld, texldp and
        // texldb; texldl and texldd take only 0.
        if (op == kOpTex && ins.control > 2) return Fail(ins, "bad texld flags");
        if (op != kOpTex && ins.control) return Fail(ins, "bad texldd/texldl flags");
        if (!CheckSrcGeneral(ins, ins.src[0])) return false;
        const Operand& s = ins.src[1];
        // Numbers up to 15 pass here even in vertex shaders. The declaration test below holds
        // vs_3_0 to s0 to s3, because only those can be declared.
        if (s.type != kRegSampler || s.number > 15 || s.relative || s.srcMod) return Fail(ins, "needs a sampler s0..s15");
        if (!(desc_.samplersDeclared & (1u << s.number))) return Fail(ins, Name(s) + " used without dcl");
        // texldd reads two more general sources after the sampler.
        if (op == kOpTexLdd && (!CheckSrcGeneral(ins, ins.src[2]) || !CheckSrcGeneral(ins, ins.src[3]))) return false;
        return true;
    }

    bool CheckArithmetic(const Instruction& ins, const OpcodeInfo& info) {
        const uint16_t op = ins.opcode;
        if (!info.hasDst) return Fail(ins, "unexpected instruction");
        if (!CheckDstGeneral(ins)) return false;
        // vs_3_0 saturates any result but these.
        if (vs_ && (ins.dst.resultMod & kResultSaturate) && (op == kOpFrc || op == kOpSinCos))
            return Fail(ins, std::string(info.name) + " cannot saturate in vs_3_0");
        unsigned span1 = 1;
        uint8_t allowed = 0xF;
        // `span1` applies only to the second source. `allowed` bounds the write mask: a mask of
        // 0xF on m4x3 sets bit 8, which lies outside 7, and fails.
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
        const bool scratch = op == kOpSgn || op == kOpSinCos;
        if (scratch) {
            // Shader model 2 spells these with two extra operands (scratch temporaries for sgn,
            // the sincos constants); shader model 3 drops them.
            if (sm3_ && ins.srcCount != 1) return Fail(ins, "takes one source in shader model 3");
            if (!sm3_ && ins.srcCount != 3) return Fail(ins, "needs its two scratch/constant operands in shader model 2");
        }
        // sgn and sincos check only their first source as a general read; sgn's two scratch
        // operands are checked below.
        const unsigned srcUsed = scratch ? 1 : ins.srcCount;
        for (unsigned k = 0; k < srcUsed; ++k)
            if (!CheckSrcGeneral(ins, ins.src[k], k == 1 ? span1 : 1)) return false;
        // The matrix operand must carry the swizzle 0xE4 and no modifier.
        if (span1 > 1 && (ins.src[1].swizzle != 0xE4 || ins.src[1].srcMod))
            return Fail(ins, "matrix operand takes no swizzle or modifier");
        if (op == kOpSgn && !sm3_)
            for (int k = 1; k < 3; ++k)
                if (ins.src[k].type != kRegTemp || ins.src[k].number >= desc_.tempCount)
                    return Fail(ins, "sgn scratch operands must be temporaries");
        return true;
    }

    // ---- limits and calls ---------------------------------------------------------------------

    bool CheckLimits() {
        // Vertex shaders get 256 slots, or 512 in vs_3_0.
        if (vs_ && slots_ > (sm3_ ? 512u : 256u)) return Fail("too many instructions (" + std::to_string(slots_) + " slots)");
        // ps_2_0 limits arithmetic and texture slots apart, to 64 and 32. texSlots_ is part of
        // slots_, so the subtraction cannot wrap.
        if (!vs_ && !x_ && (slots_ - texSlots_ > 64 || texSlots_ > 32))
            return Fail("too many instructions for ps_2_0 (" + std::to_string(slots_ - texSlots_) + " arithmetic, " +
                        std::to_string(texSlots_) + " texture)");
        // ps_2_x and ps_3_0 share one limit of 512 slots.
        if (!vs_ && x_ && slots_ > 512) return Fail("too many instructions");
        return true;
    }

    // Calls must reach a label and must not recurse (GLSL has no recursion).
    bool CheckCalls() {
        const size_t n = desc_.subs.size();
        std::vector<std::vector<size_t>> edges(n);
        for (auto& [from, label] : calls_) {
            auto it = labelSub_.find(label);
            // A call to any label that no body defines fails, even from a body that is never
            // called.
            if (it == labelSub_.end()) return Fail("call to undefined label l" + std::to_string(label));
            edges[from].push_back(it->second);
        }
        std::vector<int> state(n, 0);
        // A depth-first walk: state 0 is unseen, 1 is on the current path and 2 is done. Meeting
        // state 1 again means recursion. The main program starts at depth 0, so a chain of eight
        // nested calls passes and a ninth fails.
        std::function<bool(size_t, int)> visit = [&](size_t s, int depth) {
            if (state[s] == 1 || depth > 8) return false;
            if (state[s] == 2) return true;
            state[s] = 1;
            for (size_t m : edges[s])
                if (!visit(m, depth + 1)) return false;
            state[s] = 2;
            return true;
        };
        // Every body is walked, including ones the main program never reaches, so recursion
        // anywhere is refused.
        for (size_t s = 0; s < n; ++s)
            if (!visit(s, 0)) return Fail("subroutine calls recurse or nest too deeply");
        return true;
    }
};

}  // namespace

// The description is filled as validation proceeds; after a failure it holds only what was
// gathered before it.
bool ValidateShader(const DecodedShader& decoded, ShaderDescription& description, std::string& error) {
    Validator v(decoded, description);
    return v.Run(error);
}

}  // namespace wendry::shader
