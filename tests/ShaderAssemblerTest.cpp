// The shader assembler and disassembler: known encodings, errors with line numbers, round
// trips, and the committed data/shader/*.bin being exactly what data/shader/src assembles to.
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

std::vector<uint32_t> Body(const std::vector<uint32_t>& t) {
    // Drops the version and end tokens.
    return t.size() >= 2 ? std::vector<uint32_t>(t.begin() + 1, t.end() - 1) : std::vector<uint32_t>{};
}

TEST(ShaderAssembler, KnownEncodings) {
    struct Case {
        const char* version;
        const char* line;
        std::vector<uint32_t> tokens;
    };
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
    };
    for (const Case& c : cases) {
        const auto a = AssembleShader(std::string(c.version) + "\n" + c.line + "\n", false);
        ASSERT_TRUE(a.ok) << c.line << ": " << a.error;
        EXPECT_EQ(Body(a.tokens), c.tokens) << c.line;
    }
    EXPECT_EQ(AssembleShader("ps_2_0\n").tokens, (std::vector<uint32_t>{0xFFFF0200, 0x0000FFFF}));
    EXPECT_EQ(AssembleShader("vs.2.0 // dotted form\n").tokens, (std::vector<uint32_t>{0xFFFE0200, 0x0000FFFF}));
}

TEST(ShaderAssembler, ErrorsCarryTheLine) {
    struct Case {
        const char* text;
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
    };
    for (const Case& c : cases) {
        const auto a = AssembleShader(c.text);
        EXPECT_FALSE(a.ok) << c.text;
        EXPECT_EQ(a.line, c.line) << c.text << " -> " << a.error;
        EXPECT_NE(a.error.find(c.fragment), std::string::npos) << c.text << " -> " << a.error;
        EXPECT_EQ(a.error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << a.error;
    }
}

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
    };
    for (const char* src : sources) {
        const auto a = AssembleShader(src, false);
        ASSERT_TRUE(a.ok) << a.error;
        std::string text, error;
        ASSERT_TRUE(DisassembleShader(a.tokens.data(), a.tokens.size(), text, error)) << error;
        const auto b = AssembleShader(text, false);
        ASSERT_TRUE(b.ok) << b.error << "\n" << text;
        EXPECT_EQ(a.tokens, b.tokens) << text;
    }
    const uint32_t broken[] = {0xFFFF0200, 0x03000042};
    std::string text, error;
    EXPECT_FALSE(DisassembleShader(broken, 2, text, error));
    EXPECT_NE(error.find("word 1"), std::string::npos) << error;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The committed shader files are exactly what their sources assemble to, and each is accepted
// by the translator as the stage its name says.
TEST(ShaderAssembler, CommittedShadersMatchTheirSources) {
    const char* names[] = {"vs_normalspecular", "ps_normalspecular", "ps_bloom", "ps_shockwave"};
    for (const char* name : names) {
        const std::filesystem::path src = std::filesystem::path("data/shader/src") / (std::string(name) + ".asm");
        const std::filesystem::path bin = std::filesystem::path("data/shader") / (std::string(name) + ".bin");
        std::ifstream f(src);
        ASSERT_TRUE(f) << src;
        std::stringstream ss;
        ss << f.rdbuf();
        const auto a = AssembleShader(ss.str());
        ASSERT_TRUE(a.ok) << src << ": " << a.error;
        const auto bytes = ReadBytes(bin);
        ASSERT_EQ(bytes.size(), a.tokens.size() * 4) << bin;
        EXPECT_EQ(std::memcmp(bytes.data(), a.tokens.data(), bytes.size()), 0) << bin << " differs from " << src;
        const auto t = shader::TranslateShader(a.tokens.data(), a.tokens.size());
        ASSERT_TRUE(t.ok) << name << ": " << t.error;
        EXPECT_EQ(t.stage, name[0] == 'v' ? shader::Stage::Vertex : shader::Stage::Pixel) << name;
        EXPECT_EQ(t.major, 2);
        EXPECT_EQ(t.minor, 0);
    }
}

}  // namespace
}  // namespace wendry
