// The shader disassembler: token stream to the assembly text the assembler reads, so that
// disassembling and assembling again reproduces the stream (comment blocks aside). Each line is
// checked by assembling it again; a word that no text reproduces makes the disassembly fail.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::shader {
namespace {

// A mask of 0xF prints no suffix at all; any other mask prints a dot followed by the letters
// MaskLetters gives for it.
std::string MaskText(uint8_t mask) { return mask == 0xF ? "" : "." + MaskLetters(mask); }

std::string SwizzleText(uint8_t swz) {
    // The swizzle value 0xE4 prints no suffix, so the operand shows as a bare register.
    if (swz == 0xE4) return "";
    std::string s = "." + SwizzleLetters(swz);
    // Trailing repeats of the last letter are implied.
    while (s.size() > 2 && s[s.size() - 1] == s[s.size() - 2]) s.pop_back();
    return s;
}

std::string FloatText(uint32_t bits) {
    float f;
    // The bits are copied into a float rather than converted, so the def line shows the value
    // those exact bits hold.
    std::memcpy(&f, &bits, 4);
    char buf[48];
    // Nine significant digits are enough to bring any float back to the same bits, which the
    // reassembly check of each def line depends on.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

// `sm3`: vertex shader 3_0, whose output registers are o# rather than oT#.
std::string RegText(Stage stage, bool sm3, const Operand& o) {
    if (o.relative) {
        // What the address token says; a token this text does not reproduce (a whole swizzle
        // on a0, stray bits) is caught by the check in DisassembleShader.
        std::string addr = o.relType == kRegLoop ? "aL" : std::string("a0.") + kComponentLetters[o.relComponent];
        // Only constants and inputs have a bare letter here. Any other type takes RegisterName's
        // text for register 0 as its base, and the reassembly check decides whether that text
        // stands.
        std::string base = o.type == kRegConst ? "c" : o.type == kRegInput ? "v" : RegisterName(stage, o.type, 0);
        // vs_3_0 outputs arrive with the kRegTexCrdOut type, so they are renamed to o here.
        if (o.type == kRegTexCrdOut && sm3) base = "o";
        std::string s = base + "[" + addr;
        // A zero offset is left out. Traced: a constant at offset 5 through aL prints "c[aL + 5]",
        // and at offset 0 it prints "c[aL]".
        if (o.number) s += " + " + std::to_string(o.number);
        return s + "]";
    }
    // The non-relative vs_3_0 output gets the same renaming, as in o3.
    if (o.type == kRegTexCrdOut && sm3) return "o" + std::to_string(o.number);
    return RegisterName(stage, o.type, o.number);
}

std::string SrcText(Stage stage, bool sm3, const Operand& o) {
    std::string prefix, suffix;
    // Negation prints as a leading "-" and not as "!". Any other modifier except abs prints a
    // "?modN?" marker with its raw value, so a refused line shows that value.
    if (o.srcMod == kSrcNegate || o.srcMod == kSrcAbsNegate) prefix = "-";
    else if (o.srcMod == kSrcNot) prefix = "!";
    else if (o.srcMod != kSrcNone && o.srcMod != kSrcAbs) prefix = "?mod" + std::to_string(o.srcMod) + "?";
    if (o.srcMod == kSrcAbs || o.srcMod == kSrcAbsNegate) suffix = "_abs";
    // The parts are written in the order sign, register, _abs, swizzle, as in "-c3_abs.x".
    return prefix + RegText(stage, sm3, o) + suffix + SwizzleText(o.swizzle);
}

// The flags are appended in a fixed order, so a result with saturate and partial precision prints
// "_sat_pp".
std::string ResultMods(uint8_t m) {
    std::string s;
    if (m & kResultSaturate) s += "_sat";
    if (m & kResultPartialPrecision) s += "_pp";
    if (m & kResultCentroid) s += "_centroid";
    return s;
}

// True when `line`, assembled on its own after `header`, gives exactly `words`.
bool Reassembles(const std::string& header, const std::string& line, const uint32_t* words, size_t count) {
    // The line is assembled on its own after the version header. It matches only when the result
    // has exactly count + 2 tokens and the words after the first token equal the instruction's
    // words, which leaves one token on each side of them.
    const AssembledShader a = AssembleShader(header + line + "\n", false);
    if (!a.ok || a.tokens.size() != count + 2) return false;
    return std::equal(words, words + count, a.tokens.begin() + 1);
}

}  // namespace

// Decodes the stream, rebuilds its version line, then prints each instruction and checks it by
// reassembly. On failure `error` is set and `text` keeps the lines printed so far.
bool DisassembleShader(const uint32_t* tokens, size_t count, std::string& text, std::string& error) {
    const DecodedShader d = DecodeShader(tokens, count);
    if (!d.ok) {
        error = d.error;
        return false;
    }
    const Stage st = d.stage;
    // Only vertex 3_0 renames its outputs; ps_3_0 operands keep RegisterName's names.
    const bool sm3 = st == Stage::Vertex && d.major == 3;
    // Minor version 1 is spelled "x". Traced: major 2, minor 1 gives "vs_2_x", and major 2, minor
    // 0 gives "ps_2_0".
    const std::string header = std::string(st == Stage::Vertex ? "vs_" : "ps_") + std::to_string(d.major) + "_" +
                               (d.minor == 1 ? std::string("x") : std::to_string(d.minor)) + "\n";
    const AssembledShader version = AssembleShader(header, false);
    if (!version.ok || version.tokens[0] != tokens[0]) {
        error = "word 0: no assembly text reproduces the version token";
        return false;
    }
    text = header;
    for (const Instruction& ins : d.code) {
        std::string line;
        // Comment blocks become a note giving their length, and they skip the reassembly check, so
        // their contents do not reach the text.
        if (ins.opcode == kOpComment) {
            text += "; comment block of " + std::to_string(ins.commentWords) + " words\n";
            continue;
        }
        const OpcodeInfo* info = FindOpcode(ins.opcode);
        if (ins.opcode == kOpDcl) {
            line = "dcl";
            const Operand& o = ins.dst;
            // A sampler type other than 2D, cube or volume prints a bare "dcl" with no type
            // suffix.
            if (o.type == kRegSampler) {
                const unsigned type = DeclSamplerType(ins.declToken);
                line += type == kSampler2D ? "_2d" : type == kSamplerCube ? "_cube" : type == kSamplerVolume ? "_volume" : "";
            } else if (st == Stage::Vertex || ins.declToken != 0x80000000u) {
                const char* usage = UsageName(DeclUsage(ins.declToken));
                line += std::string("_") + (usage ? usage : "unknown");
                const unsigned index = DeclUsageIndex(ins.declToken);
                // Usage index 0 prints no digit, so "dcl_texcoord" stands for index 0 and
                // "dcl_texcoord1" for index 1.
                if (index) line += std::to_string(index);
            }
            line += ResultMods(o.resultMod) + " " + RegText(st, sm3, o) + MaskText(o.mask);
        } else if (ins.opcode == kOpDef) {
            line = "def " + RegText(st, sm3, ins.dst);
            // Each of the four values is printed through FloatText, so that its bits come back
            // unchanged.
            for (uint32_t v : ins.values) line += ", " + FloatText(v);
        } else if (ins.opcode == kOpDefI) {
            line = "defi " + RegText(st, sm3, ins.dst);
            // The values are printed signed, so a negative integer constant reads as a minus
            // number rather than as a large unsigned one.
            for (uint32_t v : ins.values) line += ", " + std::to_string(static_cast<int32_t>(v));
        } else if (ins.opcode == kOpDefB) {
            // Any nonzero first value prints as true.
            line = "defb " + RegText(st, sm3, ins.dst) + (ins.values[0] ? ", true" : ", false");
        } else {
            line = info->name;
            // texld's control value picks the spelling: 1 prints texldp, 2 prints texldb, and any
            // other value keeps the opcode table's name.
            if (ins.opcode == kOpTex && ins.control == 1) line = "texldp";
            else if (ins.opcode == kOpTex && ins.control == 2) line = "texldb";
            else if (ins.opcode == kOpIfc || ins.opcode == kOpBreakc || ins.opcode == kOpSetp) {
                const char* c = ComparisonName(ins.control);
                line += std::string("_") + (c ? c : "??");
            }
            // The predicate goes in front of the name, with its own modifier and swizzle, as in
            // "(!p0) add".
            if (ins.predicated) line = "(" + SrcText(st, sm3, ins.predicate) + ") " + line;
            // Result modifiers attach to the instruction name before the operands, as in "add_sat
            // r0, r1, r2".
            if (ins.hasDst) line += ResultMods(ins.dst.resultMod);
            bool first = true;
            // The first operand is preceded by a space and every later one by a comma and a space.
            auto sep = [&] {
                line += first ? " " : ", ";
                first = false;
            };
            if (ins.hasDst) {
                sep();
                line += RegText(st, sm3, ins.dst) + MaskText(ins.dst.mask);
            }
            for (unsigned k = 0; k < ins.srcCount; ++k) {
                sep();
                line += SrcText(st, sm3, ins.src[k]);
            }
        }
        // Every printed instruction must assemble to its own words, or the stream is refused.
        const size_t words = 1 + ((tokens[ins.offset] >> 24) & 0xF);
        if (!Reassembles(header, line, tokens + ins.offset, words)) {
            error = "word " + std::to_string(ins.offset) + ": no assembly text reproduces this instruction (" + line + ")";
            return false;
        }
        text += line + "\n";
    }
    return true;
}

}  // namespace wendry::shader
