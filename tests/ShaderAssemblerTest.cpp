// The shader assembler and disassembler: known encodings, errors with line numbers, round
// trips (and refusal of words no text reproduces), and the committed data/shader/*.bin being
// exactly what data/shader/src assembles to.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry {
namespace {

using shader::AssembleShader;
using shader::DisassembleShader;

// Body compares only the instruction words of a stream; a stream shorter than two tokens gives an
// empty body instead of building a vector from crossed iterators.
std::vector<uint32_t> Body(const std::vector<uint32_t>& t) {
    // Drops the version and end tokens.
    return t.size() >= 2 ? std::vector<uint32_t>(t.begin() + 1, t.end() - 1) : std::vector<uint32_t>{};
}

// Each case assembles one instruction line under its own version header and compares the words it
// produces, without the header and end token.
TEST(ShaderAssembler, KnownEncodings) {
    struct Case {
        const char* version;
        const char* line;
        std::vector<uint32_t> tokens;
    };
    // The version column matters because one line can assemble differently or be refused depending
    // on it: sincos, for example, takes one source under vs_3_0 and ps_3_0 but needs scratch
    // registers under vs_2_0, as the error test shows.
    const Case cases[] = {
        {"ps_2_0", "dcl_2d s0", {0x0200001F, 0x90000000, 0xA00F0800}},
        {"ps_2_0", "dcl t0.xy", {0x0200001F, 0x80000000, 0xB0030000}},
        {"ps_2_0", "texld r0, t0, s0", {0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800}},
        {"ps_2_0", "texldp r0, t0, s0", {0x03010042, 0x800F0000, 0xB0E40000, 0xA0E40800}},
        {"ps_2_0", "mov oC0, r0", {0x02000001, 0x800F0800, 0x80E40000}},
        {"ps_2_0", "mov_sat_pp oC0, -r0.x", {0x02000001, 0x803F0800, 0x81000000}},
        {"vs_2_0", "dcl_position v0", {0x0200001F, 0x80000000, 0x900F0000}},
        {"vs_2_0", "dcl_texcoord0 v1", {0x0200001F, 0x80000005, 0x900F0001}},
        {"vs_2_0", "dcl_color1 v2", {0x0200001F, 0x8001000A, 0x900F0002}},
        {"vs_2_0", "dp4 oPos.x, v0, c0", {0x03000009, 0xC0010000, 0x90E40000, 0xA0E40000}},
        {"vs_2_0", "mov oT0.xy, v1", {0x02000001, 0xE0030000, 0x90E40001}},
        {"vs_2_0", "def c1, 1.0, 0, 0, 0.5", {0x05000051, 0xA00F0001, 0x3F800000, 0x00000000, 0x00000000, 0x3F000000}},
        {"vs_2_0", "add r0, r1, -c2.x", {0x03000002, 0x800F0000, 0x80E40001, 0xA1000002}},
        {"vs_2_0", "mov r0, c0[a0.x]", {0x03000001, 0x800F0000, 0xA0E42000, 0xB0000000}},
        {"vs_2_0", "mov r0, c[a0.y + 12]", {0x03000001, 0x800F0000, 0xA0E4200C, 0xB0550000}},
        {"vs_2_0", "mov r0, c[aL + 2]", {0x03000001, 0x800F0000, 0xA0E42002, 0xF0E40800}},
        {"vs_2_0", "defi i0, 3, -1, 1, 0", {0x05000030, 0xF00F0000, 3, 0xFFFFFFFF, 1, 0}},
        {"vs_2_0", "defb b2, true", {0x0200002F, 0xE00F0802, 1}},
        {"vs_2_0", "loop aL, i0", {0x0200001B, 0xF0E40800, 0xF0E40000}},
        {"vs_2_0", "callnz l3, !b1", {0x0200001A, 0xA0E41003, 0xEDE40801}},
        {"vs_2_x", "if_ge r0.x, c1.y", {0x02030029, 0x80000000, 0xA0550001}},
        {"vs_2_0", "mova a0.x, r1.w", {0x0200002E, 0xB0010000, 0x80FF0001}},
        {"vs_2_0", "sub oFog, v0.z, c3", {0x03000003, 0xC00F0001, 0x90AA0000, 0xA0E40003}},
        {"ps_2_x", "(p0) add r0, r1, r2", {0x14000002, 0x800F0000, 0xB0E41000, 0x80E40001, 0x80E40002}},
        {"ps_2_x", "(!p0.y) mov r0.x, r1", {0x13000001, 0x80010000, 0xBD551000, 0x80E40001}},
        {"ps_2_x", "setp_gt p0, r0, r1", {0x0301005E, 0xB00F1000, 0x80E40000, 0x80E40001}},
        {"vs_2_x", "breakp p0.x", {0x01000060, 0xB0001000}},
        // Shader model 3: one-source sincos and sgn, mova_sat, texkill on an input, relative
        // outputs and inputs, vertex samplers.
        {"vs_3_0", "sincos r0.xy, r1.x", {0x02000025, 0x80030000, 0x80000001}},
        {"ps_3_0", "sincos r0.xy, r1.x", {0x02000025, 0x80030000, 0x80000001}},
        {"vs_3_0", "sgn r0, r1", {0x02000022, 0x800F0000, 0x80E40001}},
        {"vs_3_0", "mova_sat a0.x, r1.w", {0x0200002E, 0xB0110000, 0x80FF0001}},
        {"ps_3_0", "texkill v0", {0x01000041, 0x900F0000}},
        {"vs_3_0", "mov o[aL + 2], r0", {0x03000001, 0xE00F2002, 0xF0E40800, 0x80E40000}},
        {"vs_3_0", "mov o3[a0.y].xy, r0", {0x03000001, 0xE0032003, 0xB0550000, 0x80E40000}},
        {"ps_3_0", "add r0, r0, v[aL + 1]", {0x04000002, 0x800F0000, 0x80E40000, 0x90E42001, 0xF0E40800}},
        {"vs_3_0", "mov r0, v[a0.w]", {0x03000001, 0x800F0000, 0x90E42000, 0xB0FF0000}},
        {"vs_3_0", "dcl_2d s1", {0x0200001F, 0x90000000, 0xA00F0801}},
        {"vs_3_0", "texldl r0, r1, s1", {0x0300005F, 0x800F0000, 0x80E40001, 0xA0E40801}},
        {"vs_3_0", "dcl_texcoord12 o5.xy", {0x0200001F, 0x800C0005, 0xE0030005}},
        // Spaces after a minus sign in definitions, as in negated sources.
        {"vs_2_0", "def c0, - 1.0, -0, + 0.5, -  2f", {0x05000051, 0xA00F0000, 0xBF800000, 0x80000000, 0x3F000000, 0xC0000000}},
        {"vs_2_0", "defi i1, - 3, -4, + 5, 0", {0x05000030, 0xF00F0001, 0xFFFFFFFD, 0xFFFFFFFC, 5, 0}},
    };
    for (const Case& c : cases) {
        // These single lines use registers they never declare, which the default call rejects with
        // "without dcl" in the error test, so every case here passes false.
        const auto a = AssembleShader(std::string(c.version) + "\n" + c.line + "\n", false);
        // ASSERT leaves the test at the first line that fails, so Body is never applied to the
        // tokens of a failed result.
        ASSERT_TRUE(a.ok) << c.line << ": " << a.error;
        EXPECT_EQ(Body(a.tokens), c.tokens) << c.line;
    }
    // With no instructions at all, the default call yields exactly two words: the header and the
    // end token.
    EXPECT_EQ(AssembleShader("ps_2_0\n").tokens, (std::vector<uint32_t>{0xFFFF0200, 0x0000FFFF}));
    // The dotted version spelling and a trailing // comment are both accepted on the header line,
    // and they give the vertex-shader form of the header.
    EXPECT_EQ(AssembleShader("vs.2.0 // dotted form\n").tokens, (std::vector<uint32_t>{0xFFFE0200, 0x0000FFFF}));
}

// Each case must fail to assemble. The reported line must be the offending one, counted from 1
// with blank and comment lines included. The message must contain the fragment and begin with
// "line N:".
TEST(ShaderAssembler, ErrorsCarryTheLine) {
    struct Case {
        const char* text;
        // This 1-based number is expected both in the line field and in the message prefix.
        int line;
        const char* fragment;  // part of the message
    };
    const Case cases[] = {
        {"mov r0, r1\n", 1, "version"},
        {"ps_2_0\n\nmov r0, q1\n", 3, "unknown register"},
        {"ps_2_0\nfoo r0, r1\n", 2, "unknown instruction"},
        {"ps_2_0\nmov r0.yx, r1\n", 2, "write mask"},
        {"ps_2_0\nmov r0, r1.xyzwx\n", 2, "swizzle"},
        {"ps_2_0\nmov r0, r1.abcd\n", 2, "swizzle"},
        {"ps_2_0\nadd r0, r1\n", 2, "operands"},
        {"ps_2_0\nmov r0, r1_abs\n", 2, "modifier"},
        {"ps_2_0\nmov_x2 r0, r1\n", 2, "modifier"},
        {"ps_2_0\ndef c0, 1, 2, x, 4\n", 2, "number"},
        {"vs_2_0\ndefi i0, 1.5, 0, 0, 0\n", 2, "integer"},
        {"vs_2_0\nmov r0, c[a0 + 1]\n", 2, "component"},
        {"ps_2_0\n; fine\ndcl t0\nmov r0, t1\n", 4, "without dcl"},  // caught by validation
        {"ps_2_0\nmov r12, c0\n", 2, "temporary"},
        {"vs_2_0\ndcl_position v0\nmov oPos, v0\nelse\n", 4, "else without if"},
        {"#include \"x.h\"\n", 1, "preprocessor"},
        {"vs_2_0\ndef c0, 1, - - 2, 0, 0\n", 2, "number"},
        {"vs_2_0\ndef c0, 1, -, 0, 0\n", 2, "number"},
        {"vs_3_0\ndcl_texcoord12 o0\ndcl_texcoord12 o1\n", 3, "usage texcoord12 declared twice"},
        {"vs_3_0\ndcl_position o0\nsincos r0.xy, r1.x, c0, c1\n", 3, "one source"},
        {"vs_2_0\nsincos r0.xy, r1.x\n", 2, "scratch"},
        {"vs_3_0\ndcl_position o0\nfrc_sat r0, r1\n", 3, "cannot saturate"},
        {"vs_2_0\ndcl_texcoord_centroid v0\n", 2, "pixel-shader"},
    };
    for (const Case& c : cases) {
        const auto a = AssembleShader(c.text);
        EXPECT_FALSE(a.ok) << c.text;
        EXPECT_EQ(a.line, c.line) << c.text << " -> " << a.error;
        EXPECT_NE(a.error.find(c.fragment), std::string::npos) << c.text << " -> " << a.error;
        // rfind starting at position 0 works as a prefix test: it returns 0 only when the message
        // starts with "line N:".
        EXPECT_EQ(a.error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << a.error;
    }
}

// Each source is assembled with validation off, disassembled, and assembled again, and both token
// streams must be equal. The printed text therefore has to carry every bit the assembler set, down
// to modifiers, masks and relative addresses.
TEST(ShaderAssembler, DisassemblyAssemblesToTheSameTokens) {
    const char* sources[] = {
        "vs_2_0\ndcl_position v0\ndcl_texcoord3 v4\ndefi i1, 4, 1, 2, 0\ndefb b0, false\ndef c7, -0.5, 1e-05, 3, 1\n"
        "mova a0.xz, v4.yxw\nloop aL, i1\nadd r1, r1, c[aL + 2]\nendloop\nrep i1\nif !b0\nmov r0, -c[a0.z + 7].wzyx\nelse\n"
        "lit r2, r0\nendif\nendrep\ncall l2\nm4x3 oPos.xyz, v0, c0\nmov oPos.w, c7.z\nsgn oT1.xy, r0, r1, r2\nret\n"
        "label l2\nsincos r3.xy, r0.z, c1, c2\nret\n",
        "ps_2_0\ndcl v1.xyz\ndcl_pp t2\ndcl_cube s3\ndcl_volume s4\ntexldb_pp r0, t2, s3\ntexld r1, r0, s4\n"
        "texkill t2.xyz\ncmp_sat r2.yw, -r0, r1.yzxw, c31.z\ndp2add r3, r0, r1, c2.x\nmov oC1, r3\nmov oDepth, r3.x\n",
        "vs_2_x\ndcl_position v0\nif_lt v0.x, c0.y\nbreak_ne c1.x, -c2.z\nendif\nmov oPos, v0\n",
        "ps_2_x\ndcl t0\nsetp_le p0.xz, t0, c1\n(!p0.z) mul_sat r0.xy, t0, c2\nif !p0.x\nmov oC0, r0\nendif\n",
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord3 o4.xy\nmov_sat o0, -v0_abs\nmov o4.xy, v0_abs.yx\n",
        "ps_3_0\ndcl vPos.xy\ndcl vFace\ndcl_texcoord5_centroid v3\ndcl_2d s0\ndefi i0, 2, 0, 1, 0\n"
        "loop aL, i0\nadd r0, r0, c[aL + 3]\nendloop\ntexldl r1, v3, s0\nadd r0, r0, vPos.x\nmul oC0, r0, vFace\n",
        "vs_3_0\ndcl_position v0\ndcl_normal3 v2\ndcl_position o0\ndcl_tangent o1\ndcl_texcoord12 o2.xy\ndcl_fog o2.z\ndcl_cube s3\n"
        "defi i0, 2, 1, 1, 0\nmova_sat a0.yw, v2\nloop aL, i0\nmov o[aL + 0], v[aL]\nendloop\nmov o2.xy, v[a0.w + 1]\n"
        "sincos r0.xy, v2.z\nsgn r1, -v2_abs\ntexldl r2, r1, s3\nmov o0, v0\n",
        "ps_3_0\ndcl_texcoord0 v0\ndcl_color1_pp v1\ndefi i0, 2, 0, 1, 0\nloop aL, i0\nadd r0, r0, v[aL]\nendloop\n"
        "texkill v0.xy\nsincos_pp r0.y, r0.w\ndef c0, -0, -1e-05, 3.5, -1e+30\nmov oC0, r0\n",
    };
    for (const char* src : sources) {
        const auto a = AssembleShader(src, false);
        ASSERT_TRUE(a.ok) << a.error;
        std::string text, error;
        // DisassembleShader takes a pointer and a word count. It fills text or error and returns
        // false on failure.
        ASSERT_TRUE(DisassembleShader(a.tokens.data(), a.tokens.size(), text, error)) << error;
        const auto b = AssembleShader(text, false);
        ASSERT_TRUE(b.ok) << b.error << "\n" << text;
        EXPECT_EQ(a.tokens, b.tokens) << text;
    }
    // A header followed by an instruction word, with neither its operands nor the end token
    // present. The disassembler must refuse it and point at word 1, counting the header as word 0.
    const uint32_t broken[] = {0xFFFF0200, 0x03000042};
    std::string text, error;
    EXPECT_FALSE(DisassembleShader(broken, 2, text, error));
    EXPECT_NE(error.find("word 1"), std::string::npos) << error;
}

// A stream holding a word that no assembly text reproduces is refused, naming the word, rather
// than printed as text that assembles to other tokens.
TEST(ShaderAssembler, DisassemblerRefusesWhatItCannotPrint) {
    struct Case {
        const char* name;
        std::vector<uint32_t> tokens;
        // The index that the error message must start with, counting the header as word 0.
        unsigned word;
    };
    // Each stream is complete, with header and end token, and carries one field the printer cannot
    // express. All of them are refused at word 1 except the unsupported version, which fails on
    // the header itself.
    const Case cases[] = {
        {"a0 address with a whole swizzle", {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42000, 0xB0E40000, 0x0000FFFF}, 1},
        {"a0 address with a modifier", {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42000, 0xB1000000, 0x0000FFFF}, 1},
        {"aL address with a swizzle", {0xFFFE0300, 0x03000001, 0x800F0000, 0xA0E42000, 0xF0000800, 0x0000FFFF}, 1},
        {"address register number", {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42000, 0xB0000001, 0x0000FFFF}, 1},
        {"ps_1_x source modifier", {0xFFFF0200, 0x02000001, 0x800F0800, 0x82E40000, 0x0000FFFF}, 1},
        {"result shift", {0xFFFF0200, 0x02000001, 0x810F0800, 0x80E40000, 0x0000FFFF}, 1},
        {"control bits on mov", {0xFFFF0200, 0x02050001, 0x800F0800, 0x80E40000, 0x0000FFFF}, 1},
        {"reserved operand bits", {0xFFFF0200, 0x02000001, 0x800F4800, 0x80E40000, 0x0000FFFF}, 1},
        {"unknown sampler type", {0xFFFF0200, 0x0200001F, 0x88000000, 0xA00F0800, 0x0000FFFF}, 1},
        {"stray bits in a usage token", {0xFFFE0200, 0x0200001F, 0x80000100, 0x900F0000, 0x0000FFFF}, 1},
        {"version 2_5", {0xFFFF0205, 0x0000FFFF}, 0},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_FALSE(DisassembleShader(c.tokens.data(), c.tokens.size(), text, error)) << c.name << ":\n" << text;
        // As with the assembler's line prefix, rfind at position 0 requires the message to start
        // with "word N:".
        EXPECT_EQ(error.rfind("word " + std::to_string(c.word) + ":", 0), 0u) << c.name << ": " << error;
    }
}

// Whatever the disassembler prints assembles back to the same words: checked for every single
// bit flip of streams covering each register file, modifier and address form.
TEST(ShaderAssembler, EveryDisassemblyReassemblesExactly) {
    // These sources cover relative addressing through a0 and aL, predicates, integer and boolean
    // constants, samplers, labels and calls, and the shader model 3 register forms. Every bit of
    // their assembled streams is then flipped in turn.
    const char* sources[] = {
        "vs_2_x\ndcl_position v0\ndcl_texcoord3 v4\ndefi i1, 4, 1, 2, 0\ndefb b0, true\ndef c7, -0.5, 1e-05, 3, 1\n"
        "mova a0.xz, v4.yxw\nloop aL, i1\nadd r1, r1, c[aL + 2]\nendloop\nif_lt v0.x, c0.y\nmov r0, -c[a0.z + 7].wzyx\n"
        "endif\nsetp_ge p0.xy, r0, c1\n(!p0.y) m4x3 oPos.xyz, v0, c0\nsgn oT1.xy, r0, r1, r2\nmov oD1, c1\n",
        "ps_2_x\ndcl t2.xy\ndcl_pp v1\ndcl_cube s3\ntexldb_pp r0, t2, s3\ntexkill t2.xyz\ncmp_sat r2.yw, -r0, r1.yzxw, c31.z\n"
        "dp2add r3, r0, r1, c2.x\nmov oC1, r3\nmov oDepth, r3.x\ncallnz l1, !b2\nret\nlabel l1\nbreak_ne c1.x, -c2.z\nret\n",
        "vs_3_0\ndcl_position v0\ndcl_normal3 v2\ndcl_position o0\ndcl_texcoord12 o2.xy\ndcl_2d s3\ndefi i0, 2, 1, 1, 0\n"
        "mova_sat a0.yw, v2\nloop aL, i0\nmov o[aL + 1], v[aL]\nendloop\nmov o2.xy, -v[a0.w + 1]_abs\ntexldl r2, r1, s3\n",
        "ps_3_0\ndcl_texcoord0_centroid v0\ndcl vFace\ndefi i0, 2, 0, 1, 0\nloop aL, i0\nadd r0, r0, v[aL]\nendloop\n"
        "texkill v0.xy\nsincos_pp r0.y, r0.w\nif_gt vFace, c0.x\nmov oC0, r0\nendif\n",
    };
    // This counts only the mutants that were printed and reassembled, so the final bound shows the
    // property was actually tested and not passed by refusing everything.
    size_t checked = 0;
    for (const char* src : sources) {
        const auto a = AssembleShader(src, false);
        ASSERT_TRUE(a.ok) << a.error << "\n" << src;
        // The header and end token are flipped too, giving 32 variants per word. Each variant
        // changes exactly one bit of a fresh copy of the original stream.
        for (size_t word = 0; word < a.tokens.size(); ++word) {
            for (int bit = 0; bit < 32; ++bit) {
                std::vector<uint32_t> m = a.tokens;
                m[word] ^= 1u << bit;
                std::string text, error;
                // A refusal is acceptable here. The property is only that any stream the
                // disassembler does print reassembles to exactly that stream.
                if (!DisassembleShader(m.data(), m.size(), text, error)) continue;
                // Reassembly drops such a block, so this variant could never match m. It is left
                // out of both checks and the count.
                if (text.find("; comment") != std::string::npos) continue;  // comment words are not kept
                const auto b = AssembleShader(text, false);
                EXPECT_TRUE(b.ok) << "word " << word << " bit " << bit << ": " << b.error << "\n" << text;
                // The reassembled tokens are compared with the mutated stream m, not with the
                // original a.tokens.
                EXPECT_EQ(b.tokens, m) << "word " << word << " bit " << bit << "\n" << text;
                ++checked;
            }
        }
    }
    // With four sources of many words each, a bound of 100 fails only if nearly every flip was
    // refused.
    EXPECT_GT(checked, 100u);
}

// Reads the whole file as raw bytes. A missing file yields an empty vector, which the size
// assertion in the test below then reports.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The committed shader files are exactly what their sources assemble to, and each is accepted
// by the translator as the stage its name says.
TEST(ShaderAssembler, CommittedShadersMatchTheirSources) {
    // Each name maps to data/shader/src/<name>.asm and data/shader/<name>.bin. Both paths are
    // relative, so the test has to run from the directory that holds data.
    const char* names[] = {"vs_normalspecular", "ps_normalspecular", "ps_bloom", "ps_shockwave"};
    for (const char* name : names) {
        const std::filesystem::path src = std::filesystem::path("data/shader/src") / (std::string(name) + ".asm");
        const std::filesystem::path bin = std::filesystem::path("data/shader") / (std::string(name) + ".bin");
        std::ifstream f(src);
        ASSERT_TRUE(f) << src;
        std::stringstream ss;
        ss << f.rdbuf();
        // This uses the default call, so the committed sources must also pass the declaration
        // checks that the single-line tests skip.
        const auto a = AssembleShader(ss.str());
        ASSERT_TRUE(a.ok) << src << ": " << a.error;
        const auto bytes = ReadBytes(bin);
        // Tokens are four bytes each. Checking the length first reports a size mismatch before
        // memcmp could read past the shorter buffer.
        ASSERT_EQ(bytes.size(), a.tokens.size() * 4) << bin;
        // The comparison is on raw memory, so the .bin must hold the tokens in the host's byte
        // order.
        EXPECT_EQ(std::memcmp(bytes.data(), a.tokens.data(), bytes.size()), 0) << bin << " differs from " << src;
        // The translator must accept the same tokens the file holds, and must report version 2.0
        // for all four shaders.
        const auto t = shader::TranslateShader(a.tokens.data(), a.tokens.size());
        ASSERT_TRUE(t.ok) << name << ": " << t.error;
        // A name starting with 'v' must translate as a vertex shader; every other name here must
        // translate as a pixel shader.
        EXPECT_EQ(t.stage, name[0] == 'v' ? shader::Stage::Vertex : shader::Stage::Pixel) << name;
        EXPECT_EQ(t.major, 2);
        EXPECT_EQ(t.minor, 0);
    }
}

}  // namespace
}  // namespace wendry
