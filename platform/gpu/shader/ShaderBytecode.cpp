// Opcode and register tables and the structural decoder for Direct3D 9 shader token streams.
// Every read is checked against the word count first: a damaged stream fails with a message
// naming the word where decoding stopped.
#include "platform/gpu/shader/ShaderBytecode.h"

#include <cstdio>

namespace wendry::shader {

std::string MaskLetters(uint8_t mask) {
    std::string s;
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) s += kComponentLetters[k];
    return s;
}

std::string SwizzleLetters(uint8_t swizzle) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += kComponentLetters[(swizzle >> (2 * k)) & 3];
    return s;
}

namespace {

constexpr uint8_t V = kInVs20 | kInVs2x;
constexpr uint8_t P = kInPs20 | kInPs2x;
constexpr uint8_t VX = kInVs2x;
constexpr uint8_t PX = kInPs2x;
constexpr uint8_t T = kTexture;

// Opcodes of shader model 2 and 3 token streams. The profile flags say where the 2_0 and 2_x
// profiles allow them; ShaderValidator adds what 3_0 allows beyond 2_x (texldl, loops in pixel
// shaders).
constexpr OpcodeInfo kOpcodes[] = {
    {"nop", kOpNop, false, 0, 0, V | P, 1},
    {"mov", kOpMov, true, 1, 1, V | P, 1},
    {"add", kOpAdd, true, 2, 2, V | P, 1},
    {"sub", kOpSub, true, 2, 2, V | P, 1},
    {"mad", kOpMad, true, 3, 3, V | P, 1},
    {"mul", kOpMul, true, 2, 2, V | P, 1},
    {"rcp", kOpRcp, true, 1, 1, V | P, 1},
    {"rsq", kOpRsq, true, 1, 1, V | P, 1},
    {"dp3", kOpDp3, true, 2, 2, V | P, 1},
    {"dp4", kOpDp4, true, 2, 2, V | P, 1},
    {"min", kOpMin, true, 2, 2, V | P, 1},
    {"max", kOpMax, true, 2, 2, V | P, 1},
    {"slt", kOpSlt, true, 2, 2, V, 1},
    {"sge", kOpSge, true, 2, 2, V, 1},
    {"exp", kOpExp, true, 1, 1, V | P, 1},
    {"log", kOpLog, true, 1, 1, V | P, 1},
    {"lit", kOpLit, true, 1, 1, V, 3},
    {"dst", kOpDst, true, 2, 2, V, 1},
    {"lrp", kOpLrp, true, 3, 3, V | P, 2},
    {"frc", kOpFrc, true, 1, 1, V | P, 1},
    {"m4x4", kOpM4x4, true, 2, 2, V | P, 4},
    {"m4x3", kOpM4x3, true, 2, 2, V | P, 3},
    {"m3x4", kOpM3x4, true, 2, 2, V | P, 4},
    {"m3x3", kOpM3x3, true, 2, 2, V | P, 3},
    {"m3x2", kOpM3x2, true, 2, 2, V | P, 2},
    {"call", kOpCall, false, 1, 1, V | PX, 2},
    {"callnz", kOpCallNz, false, 2, 2, V | PX, 3},
    {"loop", kOpLoop, false, 2, 2, V, 3},
    {"ret", kOpRet, false, 0, 0, V | PX, 1},
    {"endloop", kOpEndLoop, false, 0, 0, V, 2},
    {"label", kOpLabel, false, 1, 1, V | PX, 0},
    {"dcl", kOpDcl, true, 0, 0, V | P, 0},
    {"pow", kOpPow, true, 2, 2, V | P, 3},
    {"crs", kOpCrs, true, 2, 2, V | P, 2},
    {"sgn", kOpSgn, true, 1, 3, V, 3},
    {"abs", kOpAbs, true, 1, 1, V | P, 1},
    {"nrm", kOpNrm, true, 1, 1, V | P, 3},
    {"sincos", kOpSinCos, true, 1, 3, V | P, 8},
    {"rep", kOpRep, false, 1, 1, V | PX, 3},
    {"endrep", kOpEndRep, false, 0, 0, V | PX, 2},
    {"if", kOpIf, false, 1, 1, V | PX, 3},
    {"if", kOpIfc, false, 2, 2, VX | PX, 3},
    {"else", kOpElse, false, 0, 0, V | PX, 1},
    {"endif", kOpEndIf, false, 0, 0, V | PX, 1},
    {"break", kOpBreak, false, 0, 0, VX | PX, 1},
    {"break", kOpBreakc, false, 2, 2, VX | PX, 3},
    {"mova", kOpMova, true, 1, 1, V, 1},
    {"defb", kOpDefB, true, 0, 0, V | P, 0},
    {"defi", kOpDefI, true, 0, 0, V | PX, 0},
    {"texkill", kOpTexKill, true, 0, 0, P | T, 1},
    {"texld", kOpTex, true, 2, 2, P | T, 1},
    {"expp", kOpExpp, true, 1, 1, V, 1},
    {"logp", kOpLogp, true, 1, 1, V, 1},
    {"def", kOpDef, true, 0, 0, V | P, 0},
    {"cmp", kOpCmp, true, 3, 3, P, 1},
    {"dp2add", kOpDp2Add, true, 3, 3, P, 2},
    {"dsx", kOpDsx, true, 1, 1, PX, 2},
    {"dsy", kOpDsy, true, 1, 1, PX, 2},
    {"texldd", kOpTexLdd, true, 4, 4, PX | T, 3},
    {"setp", kOpSetp, true, 2, 2, VX | PX, 1},
    {"texldl", kOpTexLdl, true, 2, 2, T, 2},
    {"breakp", kOpBreakp, false, 1, 1, VX | PX, 3},
};

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

Operand DecodeParam(uint32_t token, bool isDst) {
    Operand o;
    o.token = token;
    o.type = static_cast<uint8_t>(((token >> 28) & 7) | ((token >> 8) & 0x18));
    o.number = static_cast<uint16_t>(token & 0x7FF);
    o.relative = (token & 0x2000) != 0;
    if (isDst) {
        o.mask = static_cast<uint8_t>((token >> 16) & 0xF);
        o.resultMod = static_cast<uint8_t>((token >> 20) & 0xF);
        o.shift = static_cast<uint8_t>((token >> 24) & 0xF);
    } else {
        o.swizzle = static_cast<uint8_t>((token >> 16) & 0xFF);
        o.srcMod = static_cast<uint8_t>((token >> 24) & 0xF);
    }
    return o;
}

}  // namespace

const OpcodeInfo* FindOpcode(uint16_t opcode) {
    for (const OpcodeInfo& info : kOpcodes)
        if (info.opcode == opcode) return &info;
    return nullptr;
}

const OpcodeInfo* FindOpcodeByName(std::string_view name) {
    for (const OpcodeInfo& info : kOpcodes)
        if (name == info.name) return &info;
    return nullptr;
}

const char* ComparisonName(uint8_t control) {
    static const char* const kNames[] = {nullptr, "gt", "eq", "ge", "lt", "ne", "le", nullptr};
    return kNames[control & 7];
}

const char* UsageName(uint8_t usage) {
    static const char* const kNames[] = {"position", "blendweight", "blendindices", "normal",
                                         "psize", "texcoord", "tangent", "binormal",
                                         "tessfactor", "positiont", "color", "fog", "depth",
                                         "sample"};
    return usage < kUsageCount ? kNames[usage] : nullptr;
}

std::string UsageText(uint8_t usage, uint8_t index) {
    const char* name = UsageName(usage);
    if (name == nullptr) return "usage" + std::to_string(usage) + "_" + std::to_string(index);
    return name + std::to_string(index);
}

std::string RegisterName(Stage stage, uint8_t type, uint16_t number) {
    const std::string n = std::to_string(number);
    switch (type) {
    case kRegTemp: return "r" + n;
    case kRegInput: return "v" + n;
    case kRegConst: return "c" + n;
    case kRegConst2: return "c" + std::to_string(number + 2048);
    case kRegConst3: return "c" + std::to_string(number + 4096);
    case kRegConst4: return "c" + std::to_string(number + 6144);
    case kRegAddr: return stage == Stage::Vertex ? "a" + n : "t" + n;
    case kRegRastOut:
        return number == 0 ? "oPos" : number == 1 ? "oFog" : number == 2 ? "oPts" : "oRast" + n;
    case kRegAttrOut: return "oD" + n;
    case kRegTexCrdOut: return "oT" + n;
    case kRegConstInt: return "i" + n;
    case kRegColorOut: return "oC" + n;
    case kRegDepthOut: return "oDepth";
    case kRegSampler: return "s" + n;
    case kRegConstBool: return "b" + n;
    case kRegLoop: return "aL";
    case kRegMiscType: return number == 0 ? "vPos" : "vFace";
    case kRegLabel: return "l" + n;
    case kRegPredicate: return "p" + n;
    default: return "reg" + std::to_string(type) + "_" + n;
    }
}

namespace {

// The parameter words of one instruction, read in order. Every read is checked against the
// instruction's length; the first problem is kept and later reads give zero.
class OperandReader {
public:
    OperandReader(const uint32_t* words, size_t length) : words_(words), length_(length) {}

    const std::string& Error() const { return error_; }
    // Whether `n` more words are there (a problem of its own when not).
    bool Need(size_t n) {
        if (pos_ + n <= length_) return true;
        Fail("operands do not fit the instruction length");
        return false;
    }
    // A literal word (a def's value).
    uint32_t Literal() { return words_[pos_++]; }
    // A parameter word, which has bit 31 set.
    uint32_t Parameter() {
        const uint32_t t = words_[pos_++];
        if (!(t & 0x80000000u)) Fail("operand token " + Hex(t) + " lacks bit 31");
        return t;
    }
    // A register operand, with the address-register word that follows a relative one.
    Operand Register(bool isDst) {
        Operand o = DecodeParam(Parameter(), isDst);
        if (o.relative && Need(1)) {
            o.relToken = Parameter();
            const Operand r = DecodeParam(o.relToken, false);
            o.relType = r.type;
            o.relComponent = r.swizzle & 3;
            o.relSwizzle = r.swizzle;
        }
        return o;
    }
    bool AtEnd() const { return pos_ >= length_; }
    // Every word read and none left over.
    std::string Finish() {
        if (error_.empty() && pos_ != length_) Fail("instruction length does not match its operands");
        return error_;
    }
    void Fail(const std::string& why) {
        if (error_.empty()) error_ = why;
    }

private:
    const uint32_t* words_;
    size_t length_;
    size_t pos_ = 0;
    std::string error_;
};

// dcl: the usage or sampler-type word, then the register.
void ReadDeclaration(OperandReader& r, Instruction& ins) {
    if (!r.Need(2)) return;
    ins.declToken = r.Parameter();
    ins.dst = DecodeParam(r.Parameter(), true);
}

// def / defi (four values) and defb (one): the register, then the literal words.
void ReadDefinition(OperandReader& r, Instruction& ins, int values) {
    if (!r.Need(1 + size_t(values))) return;
    ins.dst = DecodeParam(r.Parameter(), true);
    for (int k = 0; k < values; ++k) ins.values[k] = r.Literal();
}

// Every other instruction: the destination, the predicate of a predicated one, then up to four
// sources, as many as the opcode takes.
void ReadOperands(OperandReader& r, const OpcodeInfo& info, Instruction& ins) {
    if (info.hasDst && r.Need(1)) ins.dst = r.Register(true);
    if (ins.predicated && r.Need(1)) ins.predicate = DecodeParam(r.Parameter(), false);
    while (r.Error().empty() && !r.AtEnd()) {
        if (ins.srcCount == 4) return r.Fail("too many operands");
        ins.src[ins.srcCount++] = r.Register(false);
    }
    if (r.Error().empty() && (ins.srcCount < info.minSrc || ins.srcCount > info.maxSrc))
        r.Fail(std::string(info.name) + " takes " + std::to_string(info.minSrc) +
               (info.maxSrc != info.minSrc ? "-" + std::to_string(info.maxSrc) : "") + " source operands, found " +
               std::to_string(ins.srcCount));
}

// The version token: the stage and a shader model from 2 to 3.
std::string ReadVersion(uint32_t version, DecodedShader& out) {
    const uint32_t kind = version >> 16;
    if (kind == 0xFFFE) out.stage = Stage::Vertex;
    else if (kind == 0xFFFF) out.stage = Stage::Pixel;
    else return "not a shader version token (" + Hex(version) + ")";
    out.major = static_cast<uint8_t>((version >> 8) & 0xFF);
    out.minor = static_cast<uint8_t>(version & 0xFF);
    if (out.major < 2 || out.major > 3)
        return "unsupported shader model " + std::to_string(out.major) + "." + std::to_string(out.minor);
    return {};
}

// The instruction whose token is words[0], with `available` words from there to the end of the
// stream; `length` receives the number of words after the token that belong to it.
std::string ReadInstruction(const uint32_t* words, size_t available, uint32_t offset, Instruction& ins,
                            size_t& length) {
    const uint32_t tok = words[0];
    const uint16_t op = static_cast<uint16_t>(tok & 0xFFFF);
    if (op == kOpComment) {
        length = (tok >> 16) & 0x7FFF;
        if (length > available - 1) return "comment runs past the end of the stream";
        ins.offset = offset;
        ins.opcode = kOpComment;
        ins.commentWords = static_cast<uint32_t>(length);
        return {};
    }
    const OpcodeInfo* info = FindOpcode(op);
    if (info == nullptr) return "unknown opcode " + std::to_string(op);
    if (tok & 0x20000000u) return "reserved bit set in instruction token";
    if (tok & 0x40000000u) return "co-issue is not allowed from shader model 2 on";
    length = (tok >> 24) & 0xF;
    if (length > available - 1) return "instruction length runs past the end of the stream";
    ins.offset = offset;
    ins.opcode = op;
    ins.control = static_cast<uint8_t>((tok >> 16) & 0xFF);
    ins.predicated = (tok & 0x10000000u) != 0;
    ins.hasDst = info->hasDst;
    OperandReader reader(words + 1, length);
    if (op == kOpDcl) ReadDeclaration(reader, ins);
    else if (op == kOpDef || op == kOpDefI) ReadDefinition(reader, ins, 4);
    else if (op == kOpDefB) ReadDefinition(reader, ins, 1);
    else ReadOperands(reader, *info, ins);
    return reader.Finish();
}

// The instructions from word 1 up to the end token; `at` is left on the word where a problem
// was found.
std::string ReadInstructions(const uint32_t* tokens, size_t count, DecodedShader& out, size_t& at) {
    for (at = 1;;) {
        if (at >= count) return "stream ends without the end token";
        const uint32_t tok = tokens[at];
        if (tok == kEndToken) {
            out.tokenCount = static_cast<uint32_t>(at + 1);
            return {};
        }
        if (tok & 0x80000000u) return "parameter token " + Hex(tok) + " where an instruction was expected";
        Instruction ins;
        size_t length = 0;
        const std::string error = ReadInstruction(tokens + at, count - at, static_cast<uint32_t>(at), ins, length);
        if (!error.empty()) return error;
        out.code.push_back(ins);
        at += 1 + length;
    }
}

}  // namespace

DecodedShader DecodeShader(const uint32_t* tokens, size_t count) {
    DecodedShader out;
    size_t at = 0;
    std::string error = tokens == nullptr || count == 0 ? "empty shader" : ReadVersion(tokens[0], out);
    if (error.empty()) error = ReadInstructions(tokens, count, out, at);
    if (!error.empty()) {
        out.error = "word " + std::to_string(at) + ": " + error;
        out.code.clear();
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace wendry::shader
