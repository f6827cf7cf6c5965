// The shader translator on the real GL driver: every vs_2_0 / ps_2_0 opcode against a reference
// computed here on the CPU (float render target, tolerance per case), modifiers, masks, swizzles,
// relative addressing, constant-driven flow control and subroutines; the 2_x and 3_0 additions
// (predication, usage linkage and packing, relative inputs and outputs, vertex texture fetch)
// and what those profiles refuse; and damaged token streams that must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderTranslator.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ShaderGlHarness.h"

namespace wendry {
namespace {

using shader::AssembleShader;
using shader::TranslateShader;
using test::ShaderDraw;
using test::ShaderGlHarness;
using test::Vec4;

// Vertex stage for the pixel-shader cases. It passes the quad's position through and copies the
// second quad attribute into oT0, so the pixel shader sees t0 running from 0 to 1 across the
// target.
const char* kPassVs =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v1\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n";

// Pixel stage for the vertex-shader cases. Each vertex test writes the same value to oT0 at all
// four corners, so interpolation leaves it unchanged and the centre pixel shows the vertex result
// as it was.
const char* kPassPs =
    "ps_2_0\n"
    "dcl t0\n"
    "mov oC0, t0\n";

// Inputs every arithmetic case reads.
const Vec4 kC0 = {0.5f, -2.0f, 3.0f, 0.25f};
// kC1 gives easy exact results from its y component 4: rcp 0.25, rsq 0.5, log 2. kC3.w = 1 is the
// unit step the loop cases add once per iteration.
const Vec4 kC1 = {1.5f, 4.0f, -1.0f, 2.0f};
const Vec4 kC2 = {0.25f, 0.5f, 0.75f, -1.0f};
const Vec4 kC3 = {2.0f, -3.0f, 0.5f, 1.0f};

// Assembles with the assembler's checks on. A failure is recorded without stopping the test, and
// the tokens come back as they are, so the later translate or draw step reports the failure too.
std::vector<uint32_t> Asm(const std::string& text) {
    auto a = AssembleShader(text);
    EXPECT_TRUE(a.ok) << a.error << "\n" << text;
    return a.tokens;
}

// Encoding only, for streams the translator is meant to reject.
std::vector<uint32_t> AsmRaw(const std::string& text) {
    // The tokens go straight to TranslateShader, so the refusal a case checks comes from the
    // translator and not from the assembler.
    auto a = AssembleShader(text, false);
    EXPECT_TRUE(a.ok) << a.error << "\n" << text;
    return a.tokens;
}

// A stream the translator must refuse, and a distinctive part of the reason it gives.
struct Refusal {
    // Full source text; it is assembled without the assembler's checks.
    const char* text;
    // Matched as a substring of the translator's error, so the wording around it may change
    // freely.
    const char* reason;
};

// Translates without a dialect argument. It needs the stream to fail and the error to contain the
// reason. Both are non-fatal, so every refusal in a list gets checked.
void ExpectRefused(const Refusal& r) {
    const auto tokens = AsmRaw(r.text);
    const auto t = TranslateShader(tokens.data(), tokens.size());
    EXPECT_FALSE(t.ok) << r.text;
    EXPECT_NE(t.error.find(r.reason), std::string::npos) << r.text << "gave: " << t.error;
}

// Run once per GLSL dialect: 3.30 on a desktop context, ES 3.00 on an ES 3.0 one (skipped,
// with the reason, where SDL makes no ES context). Both must compute the same results.
class ShaderTranslatorGl : public ::testing::TestWithParam<shader::GlslDialect> {
protected:
    // gtest calls this once after the suite. SetUp also calls it to close the other dialect's
    // harness. It resets the pointer, so a later SetUp builds a new harness instead of using a
    // freed one.
    static void TearDownTestSuite() {
        delete harness_;
        harness_ = nullptr;
    }
    // The harness is static and shared by every test and both parameters. It is rebuilt only when
    // the dialect differs from the one it was made for, so any run order works with at most one
    // context open.
    void SetUp() override {
        const bool es = GetParam() == shader::GlslDialect::Essl300;
        std::string why;
        // The skip comes before any harness work, so an ES run on a machine without ES never
        // closes the desktop harness.
        if (es && !test::EsContextAvailable(&why)) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << why;
        // One context at a time: the harness of the other dialect is closed first.
        if (harness_ && harnessEs_ != es) TearDownTestSuite();
        // 4x4 float render target: the centre pixel (1, 1) and the corners (0, 0) and (3, 3) are
        // the pixels the tests read.
        if (!harness_) harness_ = new ShaderGlHarness(4, 4, es);
        harnessEs_ = es;
        // A harness that failed to start stays in place. Each later test of the same dialect fails
        // here again with the same error, instead of crashing on it.
        ASSERT_TRUE(harness_->Ok()) << harness_->Error();
    }

    // Builds a full-screen quad. Corner (-1, 1) gets texcoord (0, 0) and corner (1, -1) gets (1,
    // 1), so the row-1/column-1 pixel samples (0.375, 0.375) and the texcoord grows to the right
    // and downward. Callers may replace either attribute or add others.
    static ShaderDraw Quad(const std::string& vs, const std::string& ps) {
        ShaderDraw d;
        d.vs = Asm(vs);
        d.ps = Asm(ps);
        d.attributes[{0, 0}] = {{{-1, 1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}}};
        d.attributes[{5, 0}] = {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}}};
        return d;
    }

    // Draws and returns the image; fails the test on a translation or GL error.
    static std::vector<float> Draw(const ShaderDraw& d) {
        std::string error;
        auto image = harness_->Render(d, error);
        EXPECT_FALSE(image.empty()) << error;
        EXPECT_TRUE(error.empty()) << error;
        return image;
    }

    // On an empty image, every checked component compares a value against NaN, which EXPECT_NEAR
    // counts as a failure rather than a pass. This avoids reading an empty buffer.
    static Vec4 Centre(const std::vector<float>& image) {
        if (image.empty()) return {NAN, NAN, NAN, NAN};
        return ShaderGlHarness::Pixel(image, 4, 1, 1);
    }

    // Owned through TearDownTestSuite; null between dialect switches and after the suite.
    static ShaderGlHarness* harness_;
    // Dialect the current harness was created for: true for ES 3.00.
    static bool harnessEs_;
};
ShaderGlHarness* ShaderTranslatorGl::harness_ = nullptr;
bool ShaderTranslatorGl::harnessEs_ = false;

// NaN in want skips that component, and infinity must match exactly. Otherwise the tolerance is
// scaled by max(1, |want|), so it is absolute below magnitude 1 and relative above. With tol 1e-5,
// want 255 allows ±0.00255 and want 0.25 allows ±1e-5. A tolerance of 0 demands bit-exact
// equality.
void ExpectNear(const Vec4& got, const Vec4& want, float tol, const std::string& what) {
    for (int k = 0; k < 4; ++k) {
        if (std::isnan(want[k])) continue;  // component not checked
        if (std::isinf(want[k])) {
            EXPECT_EQ(got[k], want[k]) << what << " component " << k;
        } else {
            EXPECT_NEAR(got[k], want[k], tol * std::max(1.0f, std::fabs(want[k]))) << what << " component " << k;
        }
    }
}

// Reference helpers work per component on the CPU, so the expected values are computed in float
// the same way the test states the opcode's meaning.
Vec4 Map(const Vec4& a, const std::function<float(float)>& f) { return {f(a[0]), f(a[1]), f(a[2]), f(a[3])}; }
Vec4 Zip(const Vec4& a, const Vec4& b, const std::function<float(float, float)>& f) {
    return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
}
Vec4 Splat(float f) { return {f, f, f, f}; }
// Ignores w, matching the three-component dot of dp3, m3x* and nrm.
float Dot3(const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const Vec4& a, const Vec4& b) { return Dot3(a, b) + a[3] * b[3]; }

struct OpCase {
    const char* name;
    // The body must leave the result where the loop that runs it reads it.
    const char* body;  // reads c0..c3, leaves the result in oC0 (pixel) or oT0 (vertex)
    Vec4 expected;
    // Passed to ExpectNear, where it is scaled by max(1, |expected|); 0 means exact.
    float tolerance;   // relative, per component
};

// Pixel-shader arithmetic. Results go through r0 so masks and partial writes keep a known base.
TEST_P(ShaderTranslatorGl, PixelOpcodesMatchCpuReference) {
    // kE covers ordinary float rounding; exp, log, pow and sincos get 1e-4, and the exact cases
    // use 0.
    const float kE = 1e-5f;
    // Worked values: rcp c1.y = 1/4. The "rcp of 0" and "log of 0" cases build an exact zero as
    // 0.5 - 0.5, giving +inf and -FLT_MAX. frc of c0*c3 = (1, 6, 1.5, 0.25) gives (0, 0, 0.5,
    // 0.25). cmp picks c1 where c0 >= 0, so only y (c0.y = -2) takes c2. mov_sat c1 = (1.5, 4, -1,
    // 2) clamps to (1, 1, 0, 1). The m4x4/m3x* sources name c0, and the matrix rows are the
    // consecutive constants c0..c3. The masked matrix cases preload r0 with c3 so the unwritten
    // components are known.
    const OpCase cases[] = {
        {"mov", "mov r0, c0", kC0, kE},
        {"add", "add r0, c0, c1", Zip(kC0, kC1, std::plus<float>()), kE},
        {"sub", "sub r0, c0, c1", Zip(kC0, kC1, std::minus<float>()), kE},
        {"mul", "mul r0, c0, c1", Zip(kC0, kC1, std::multiplies<float>()), kE},
        {"mad", "mad r0, c0, c1, c2", Zip(Zip(kC0, kC1, std::multiplies<float>()), kC2, std::plus<float>()), kE},
        {"rcp", "rcp r0, c1.y", Splat(0.25f), kE},
        {"rcp of 1 is exact", "rcp r0, c3.w", Splat(1.0f), 0},
        {"rcp of 0 is +inf", "mov r1, c0\nadd r1.x, r1.x, -c0.x\nrcp r0, r1.x", Splat(INFINITY), 0},
        {"rsq takes abs", "rsq r0, c1.y", Splat(0.5f), kE},
        {"rsq negative", "rsq r0, c0.y", Splat(1.0f / std::sqrt(2.0f)), kE},
        {"dp3", "dp3 r0, c0, c1", Splat(Dot3(kC0, kC1)), kE},
        {"dp4", "dp4 r0, c0, c1", Splat(Dot4(kC0, kC1)), kE},
        {"min", "min r0, c0, c1", Zip(kC0, kC1, [](float a, float b) { return std::min(a, b); }), kE},
        {"max", "max r0, c0, c1", Zip(kC0, kC1, [](float a, float b) { return std::max(a, b); }), kE},
        {"exp", "exp r0, c0.z", Splat(8.0f), 1e-4f},
        {"log takes abs", "log r0, c1.y", Splat(2.0f), 1e-4f},
        {"log of 0", "mov r1, c0\nadd r1.x, r1.x, -c0.x\nlog r0, r1.x", Splat(-3.40282347e38f), 1e-6f},
        {"lrp", "lrp r0, c2, c0, c1",
         {kC2[0] * kC0[0] + (1 - kC2[0]) * kC1[0], kC2[1] * kC0[1] + (1 - kC2[1]) * kC1[1],
          kC2[2] * kC0[2] + (1 - kC2[2]) * kC1[2], kC2[3] * kC0[3] + (1 - kC2[3]) * kC1[3]},
         kE},
        {"frc", "mul r1, c0, c3\nfrc r0, r1",
         Map(Zip(kC0, kC3, std::multiplies<float>()), [](float f) { return f - std::floor(f); }), kE},
        {"m4x4", "m4x4 r0, c0, c0", {Dot4(kC0, kC0), Dot4(kC0, kC1), Dot4(kC0, kC2), Dot4(kC0, kC3)}, kE},
        {"m4x3", "mov r0, c3\nm4x3 r0.xyz, c0, c0", {Dot4(kC0, kC0), Dot4(kC0, kC1), Dot4(kC0, kC2), kC3[3]}, kE},
        {"m3x4", "m3x4 r0, c0, c0", {Dot3(kC0, kC0), Dot3(kC0, kC1), Dot3(kC0, kC2), Dot3(kC0, kC3)}, kE},
        {"m3x3", "mov r0, c3\nm3x3 r0.xyz, c1, c0", {Dot3(kC1, kC0), Dot3(kC1, kC1), Dot3(kC1, kC2), kC3[3]}, kE},
        {"m3x2", "mov r0, c3\nm3x2 r0.xy, c1, c0", {Dot3(kC1, kC0), Dot3(kC1, kC1), kC3[2], kC3[3]}, kE},
        {"pow takes abs of the base", "pow r0, c0.y, c3.x", Splat(4.0f), 1e-4f},
        {"crs", "mov r0, c3\ncrs r0.xyz, c0, c1",
         {kC0[1] * kC1[2] - kC0[2] * kC1[1], kC0[2] * kC1[0] - kC0[0] * kC1[2], kC0[0] * kC1[1] - kC0[1] * kC1[0],
          kC3[3]},
         kE},
        {"abs", "abs r0, c0", Map(kC0, [](float f) { return std::fabs(f); }), kE},
        {"nrm", "nrm r0, c0", Map(kC0, [](float f) { return f / std::sqrt(Dot3(kC0, kC0)); }), kE},
        {"sincos", "mov r0, c3\nsincos r0.xy, c2.w, c0, c1", {std::cos(-1.0f), std::sin(-1.0f), kC3[2], kC3[3]}, 1e-4f},
        {"cmp", "cmp r0, c0, c1, c2", {kC1[0], kC2[1], kC1[2], kC1[3]}, kE},
        {"cmp at zero takes the first", "mov r1, c0\nadd r1, r1, -c0\ncmp r0, r1, c1, c2", kC1, kE},
        {"dp2add", "dp2add r0, c0, c1, c2.z", Splat(kC0[0] * kC1[0] + kC0[1] * kC1[1] + kC2[2]), kE},
        // Modifiers, masks, swizzles.
        {"negate", "mov r0, -c0", Map(kC0, [](float f) { return -f; }), kE},
        {"swizzle yzxw", "mov r0, c0.yzxw", {kC0[1], kC0[2], kC0[0], kC0[3]}, kE},
        {"swizzle wzyx", "mov r0, -c0.wzyx", {-kC0[3], -kC0[2], -kC0[1], -kC0[0]}, kE},
        {"replicate", "mov r0, c1.z", Splat(kC1[2]), kE},
        {"write mask", "mov r0, c1\nmov r0.xw, c0", {kC0[0], kC1[1], kC1[2], kC0[3]}, kE},
        {"saturate", "mov_sat r0, c1", {1.0f, 1.0f, 0.0f, 1.0f}, kE},
        {"partial precision is full here", "mul_pp r0, c0, c1", Zip(kC0, kC1, std::multiplies<float>()), kE},
        {"def overrides the constant", "def c1, 7, 8, 9, 10\nmov r0, c1", {7, 8, 9, 10}, 0},
        {"same register in and out", "mov r0, c0\nmul r0, r0.yzxw, r0", {kC0[1] * kC0[0], kC0[2] * kC0[1], kC0[0] * kC0[2], kC0[3] * kC0[3]}, kE},
    };
    for (const OpCase& c : cases) {
        // Every body is wrapped with the ps_2_0 header and a final copy of r0 to oC0, so the cases
        // only have to compute r0.
        ShaderDraw d = Quad(kPassVs, std::string("ps_2_0\n") + c.body + "\nmov oC0, r0\n");
        // Loaded as pixel-shader float constants. A def in the body must win over these, and the
        // "def overrides" case checks that for c1.
        d.psConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        ExpectNear(Centre(Draw(d)), c.expected, c.tolerance, c.name);
    }
}

// Vertex-shader arithmetic, including the vertex-only opcodes; the result travels in oT0.
TEST_P(ShaderTranslatorGl, VertexOpcodesMatchCpuReference) {
    const float kE = 1e-5f;
    // CPU lit reference. Start from (1, 0, 0, 1). y = x only when x > 0. z = y^w only when both x
    // and y are positive, with w clamped to ±127.9961. For c1 = (1.5, 4, -1, 2) that gives (1,
    // 1.5, 16, 1); for (-2, 0.5, 3, 0.25), x <= 0 leaves (1, 0, 0, 1).
    auto lit = [](const Vec4& s) {
        Vec4 d = {1, 0, 0, 1};
        if (s[0] > 0) {
            d[1] = s[0];
            if (s[1] > 0) d[2] = std::pow(s[1], std::clamp(s[3], -127.9961f, 127.9961f));
        }
        return d;
    };
    // Worked values: slt c0 < c1 gives (1, 1, 0, 1). dst gives (1, -2*4, 3, 2). sgn of c0.yxwz =
    // (-2, 0.5, 0.25, 3) gives (-1, 1, 1, 1). mova rounds c2.z = 0.75 to 1, which selects c1. c0.x
    // = 0.5 rounds to 1, and the +1 offset reads c2. a0.z from c3.z = 0.5 also rounds to 1, and +2
    // reads c3. An index of -2 or 300 reads zeros. An index of 2 + 8 reaches the def'd c10.
    const OpCase cases[] = {
        {"slt", "slt oT0, c0, c1", Zip(kC0, kC1, [](float a, float b) { return a < b ? 1.0f : 0.0f; }), 0},
        {"sge", "sge oT0, c0, c1", Zip(kC0, kC1, [](float a, float b) { return a >= b ? 1.0f : 0.0f; }), 0},
        {"sge equal", "sge oT0, c0, c0", Splat(1.0f), 0},
        {"lit", "lit oT0, c1", lit(kC1), 1e-4f},
        {"lit with negative x", "lit oT0, c0.yxzw", lit({kC0[1], kC0[0], kC0[2], kC0[3]}), 1e-4f},
        {"dst", "dst oT0, c0, c1", {1.0f, kC0[1] * kC1[1], kC0[2], kC1[3]}, kE},
        {"expp", "expp oT0, c1.w", Splat(4.0f), 1e-3f},
        {"logp", "logp oT0, c1.y", Splat(2.0f), 1e-3f},
        {"sgn", "sgn oT0, c0.yxwz, r1, r2", {-1.0f, 1.0f, 1.0f, 1.0f}, 0},
        {"sgn of zero", "mov r0, c0\nadd r0, r0, -c0\nsgn oT0, r0, r1, r2", Splat(0.0f), 0},
        {"m4x4 transform", "m4x4 oT0, c1, c0", {Dot4(kC1, kC0), Dot4(kC1, kC1), Dot4(kC1, kC2), Dot4(kC1, kC3)}, kE},
        {"swizzle any order", "mov oT0, c0.zxxy", {kC0[2], kC0[0], kC0[0], kC0[1]}, kE},
        {"mova rounds to nearest", "mova a0.x, c2.z\nmov oT0, c[a0.x]", kC1, kE},
        {"mova rounds half away from zero", "mova a0.xy, c0.x\nmov oT0, c[a0.y + 1]", kC2, kE},
        {"relative with offset and component", "mova a0, c3\nmov oT0, c[a0.z + 2]", kC3, kE},
        {"relative negative index reads zero", "mova a0.x, c0.y\nmov oT0, c[a0.x]", Splat(0.0f), 0},
        {"relative past the file reads zero", "def c20, 300, 0, 0, 0\nmova a0.x, c20.x\nmov oT0, c[a0.x]", Splat(0.0f), 0},
        {"relative reads def'd values", "def c10, 5, 6, 7, 8\nmova a0.x, c3.x\nmov oT0, c[a0.x + 8]", {5, 6, 7, 8}, 0},
        {"sub", "sub oT0, c0, c1", Zip(kC0, kC1, std::minus<float>()), kE},
    };
    for (const OpCase& c : cases) {
        // The body runs first and then position is copied last; the body writes oT0 itself.
        ShaderDraw d = Quad(std::string("vs_2_0\ndcl_position v0\n") + c.body + "\nmov oPos, v0\n", kPassPs);
        // Vertex-shader float constants this time; the pixel stage only relays oT0.
        d.vsConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        ExpectNear(Centre(Draw(d)), c.expected, c.tolerance, c.name);
    }
}

// Flow control driven by integer and boolean constants, both def'd and set from outside.
TEST_P(ShaderTranslatorGl, FlowControlWithConstants) {
    // A case describes the constants it needs as maps, so any register left out keeps whatever
    // default the harness gives it.
    struct FlowCase {
        const char* name;
        const char* body;  // accumulates in r0, which starts at 0
        // Integer register number to its four components: count, start, step and an unused fourth
        // for loop; rep reads only the first.
        std::map<unsigned, std::array<int, 4>> ints;
        std::map<unsigned, bool> bools;
        // Only x is compared; the other components are NaN in the check and therefore skipped.
        float expected;    // r0.x
    };
    // Worked values: rep 5 adds c0.x = 0.5 five times, giving 2.5. Loop i1 = (3, 0, 1) walks aL =
    // 0, 1, 2 and sums 0.5 + 1.5 + 0.25. With (2, 2, -2) it walks aL = 2, 0, which plus 1 reads
    // c3.x + c1.x = 3.5. Nested gives 3 outer passes of 1 + 2*0.5, so 6. The call cases add 1.5
    // twice. In the callnz case, b4 true takes the first call only, so c3.x = 2 is added once.
    const FlowCase cases[] = {
        {"rep counts i.x", "rep i0\nadd r0, r0, c0.x\nendrep", {{0, {5, 0, 0, 0}}}, {}, 2.5f},
        {"rep of zero skips", "rep i0\nadd r0, r0, c0.x\nendrep", {{0, {0, 0, 0, 0}}}, {}, 0.0f},
        {"rep count clamps at 255", "rep i0\nadd r0, r0, c3.w\nendrep", {{0, {100000, 0, 0, 0}}}, {}, 255.0f},
        {"loop walks aL", "loop aL, i1\nadd r0, r0, c[aL]\nendloop", {{1, {3, 0, 1, 0}}}, {}, kC0[0] + kC1[0] + kC2[0]},
        {"loop with start and step", "loop aL, i1\nadd r0, r0, c[aL + 1]\nendloop", {{1, {2, 2, -2, 0}}}, {},
         kC3[0] + kC1[0]},
        {"defi beats the uniform", "defi i2, 4, 0, 0, 0\nrep i2\nadd r0, r0, c3.w\nendrep", {{2, {9, 0, 0, 0}}}, {}, 4.0f},
        {"if true", "if b0\nmov r0, c1\nelse\nmov r0, c2\nendif", {}, {{0, true}}, kC1[0]},
        {"if false", "if b0\nmov r0, c1\nelse\nmov r0, c2\nendif", {}, {{0, false}}, kC2[0]},
        {"defb", "defb b3, true\nif b3\nmov r0, c1\nendif", {}, {{3, false}}, kC1[0]},
        {"nested", "rep i0\nif b1\nadd r0, r0, c3.w\nendif\nrep i1\nadd r0, r0, c0.x\nendrep\nendrep",
         {{0, {3, 0, 0, 0}}, {1, {2, 0, 0, 0}}}, {{1, true}}, 3 * (1 + 2 * 0.5f)},
        {"call", "call l1\ncall l1\nmov oT0, r0\nmov oPos, v0\nret\nlabel l1\nadd r0, r0, c1.x\nret", {}, {}, 3.0f},
        {"callnz", "callnz l2, b4\ncallnz l2, !b4\nmov oT0, r0\nmov oPos, v0\nret\nlabel l2\nadd r0, r0, c3.x\nret", {}, {{4, true}},
         2.0f},
    };
    for (const FlowCase& c : cases) {
        std::string body = c.body;
        // Bodies with subroutines already write oT0 and oPos before their main ret, since code
        // after the labels never reaches the end of main; every other body gets those writes
        // appended.
        if (body.find("ret") == std::string::npos) body += "\nmov oT0, r0\nmov oPos, v0\n";
        ShaderDraw d = Quad(std::string("vs_2_0\ndcl_position v0\n") + body + "\n", kPassPs);
        d.vsConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        d.vsConstI = c.ints;
        d.vsConstB = c.bools;
        ExpectNear(Centre(Draw(d)), {c.expected, NAN, NAN, NAN}, 1e-5f, c.name);
    }
}

// The 2_x additions: p0 set per component by setp and used for predicated writes, if, breakp;
// comparing if and break.
TEST_P(ShaderTranslatorGl, PredicationAndComparisonsIn2x) {
    // setp_lt on c0 < c1 sets p0 = (T, T, F, T), so the predicated mov replaces x, y and w and z
    // keeps c1. p0.z replicates the false z, so nothing is written. setp_gt into p0.x alone (0.5 >
    // 1.5 is false) turns that into (F, T, F, T). if_lt tests 1.5 < 0.5, which is false, so the
    // else branch leaves c3.
    const OpCase pixel[] = {
        {"predicated write", "mov r0, c1\nsetp_lt p0, c0, c1\n(p0) mov r0, c0", {kC0[0], kC0[1], kC1[2], kC0[3]}, 0},
        {"negated predicate", "mov r0, c1\nsetp_lt p0, c0, c1\n(!p0) mov r0, c0", {kC1[0], kC1[1], kC0[2], kC1[3]}, 0},
        {"predicate swizzle", "mov r0, c1\nsetp_lt p0, c0, c1\n(p0.z) mov r0, c0", kC1, 0},
        {"predicated masked", "mov r0, c1\nsetp_ge p0, c0, c0\n(p0) add r0.yw, c0, c0", {kC1[0], 2 * kC0[1], kC1[2], 2 * kC0[3]}, 0},
        {"setp mask keeps the rest", "mov r0, c1\nsetp_lt p0, c0, c1\nsetp_gt p0.x, c0, c1\n(p0) mov r0, c0",
         {kC1[0], kC0[1], kC1[2], kC0[3]}, 0},
        {"if on p0", "setp_eq p0.y, c0, c0\nif p0.y\nmov r0, c2\nelse\nmov r0, c3\nendif", kC2, 0},
        {"if_lt", "if_lt c1.x, c0.x\nmov r0, c2\nelse\nmov r0, c3\nendif", kC3, 0},
    };
    for (const OpCase& c : pixel) {
        ShaderDraw d = Quad(kPassVs, std::string("ps_2_x\n") + c.body + "\nmov oC0, r0\n");
        d.psConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        // Every 2_x case is checked at 1e-6 relative, whatever its own tolerance field holds.
        ExpectNear(Centre(Draw(d)), c.expected, 1e-6f, c.name);
    }
    // breakp and break_ge both stop once r0.x reaches 2 (c3.x) or passes 1.5 (c1.x), so two
    // iterations leave 2. setp_ne of c0 against itself is all false, so !p0.w takes the call and
    // r0 becomes c2.
    const OpCase vertex[] = {
        {"breakp", "defi i0, 10, 0, 0, 0\nrep i0\nadd r0, r0, c3.w\nsetp_ge p0.x, r0.x, c3.x\nbreakp p0.x\nendrep\nmov oT0, r0",
         Splat(2.0f), 0},
        {"break_ge", "defi i0, 10, 0, 0, 0\nrep i0\nadd r0, r0, c3.w\nbreak_ge r0.x, c1.x\nendrep\nmov oT0, r0", Splat(2.0f), 0},
        {"break", "defi i0, 10, 0, 0, 0\nrep i0\nadd r0, r0, c3.w\nbreak\nendrep\nmov oT0, r0", Splat(1.0f), 0},
        {"callnz on p0", "setp_ne p0, c0, c0\ncallnz l1, !p0.w\nmov oT0, r0\nmov oPos, v0\nret\nlabel l1\nmov r0, c2\nret", kC2, 0},
    };
    for (const OpCase& c : vertex) {
        std::string body = c.body;
        // Only position is appended here, because each body already writes oT0.
        if (body.find("ret") == std::string::npos) body += "\nmov oPos, v0\n";
        ShaderDraw d = Quad(std::string("vs_2_x\ndcl_position v0\n") + body + "\n", kPassPs);
        d.vsConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        ExpectNear(Centre(Draw(d)), c.expected, 1e-6f, c.name);
    }
    // Not in the 2_0 profiles.
    const Refusal notIn20[] = {{"ps_2_0\nsetp_lt p0, c0, c1\n", "(setp): not available in ps_2_0"},
                               {"vs_2_0\ndcl_position v0\nif_lt v0.x, c0.x\nendif\n", "(if): not available in vs_2_0"}};
    for (const Refusal& r : notIn20) ExpectRefused(r);
}

// Shader model 3: stages linked by usage, _abs, loops and aL-relative constants in pixel
// shaders, vPos; and what 3_0 no longer allows.
TEST_P(ShaderTranslatorGl, ShaderModel3LinksByUsage) {
    // The vertex shader writes texcoord2 to o3 and color1 to o5, and the pixel shader reads them
    // as v1 and v7. Only matching usages can connect them. The centre gives (0.375, 0.375, 0, 1) +
    // sat(c1) = (1, 1, 0, 1), which is (1.375, 1.375, 0, 2).
    ShaderDraw d = Quad(
        "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord2 o3\ndcl_color1 o5\n"
        "mov o0, v0\nmov o3, v1\nmov_sat o5, c1\n",
        "ps_3_0\ndcl_texcoord2 v1\ndcl_color1 v7\nadd r0, v1, v7\nmov oC0, r0\n");
    // Only c1 is set; no other vertex constant is read.
    d.vsConstF = {{1, kC1}};
    ExpectNear(Centre(Draw(d)), {1.375f, 1.375f, 0.0f, 2.0f}, 1e-6f, "vs_3_0 to ps_3_0");

    // Usages beyond the 2_0 registers travel in varyings of their own; colours are not clamped.
    ShaderDraw any = Quad(
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_normal o1\ndcl_texcoord12 o2\ndcl_color0 o3\ndcl_fog o4\n"
        "mov o0, v0\nmov o1, c1\nmov o2, c2\nmov o3, c3\nmov o4, c0\n",
        "ps_3_0\ndcl_normal v0\ndcl_texcoord12 v5\ndcl_color0 v9\ndcl_fog v1\nadd r0, v0, v5\nadd r0, r0, v9\n"
        "add oC0, r0, v1\n");
    // The expected value is c1 + c2 + c3 + c0 as written. c3 = (2, -3, 0.5, 1) passes through
    // color0 with its -3 intact.
    any.vsConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
    ExpectNear(Centre(Draw(any)), Zip(Zip(Zip(kC1, kC2, std::plus<float>()), kC3, std::plus<float>()), kC0, std::plus<float>()),
               1e-6f, "normal, texcoord12, unclamped colour and fog as varyings");

    // Usages packed into one register with disjoint masks keep their components' places; the
    // pixel shader may pack them otherwise and read a subset.
    const char* packedVs =
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1.xy\ndcl_texcoord1 o1.zw\ndcl_normal o2.xyz\n"
        "dcl_blendweight o2.w\nmov o0, v0\nmov o1, c1\nmov o2, c2\n";
    // The vertex side puts c1 in o1 (texcoord0 in xy, texcoord1 in zw) and c2 in o2 (normal in
    // xyz, blendweight in w). In the second case, v3.w reads texcoord1's w = c1.w, v2.y and v2.w
    // read c2.y and c2.w, and r0.z keeps c0.z.
    const OpCase packed[] = {
        {"the same packing", "dcl_texcoord1 v1.zw\ndcl_texcoord0 v1.xy\ndcl_normal v0.xyz\ndcl_blendweight v0.w\nadd r0, v0, v1",
         Zip(kC1, kC2, std::plus<float>()), 1e-6f},
        {"subsets in other registers", "dcl_texcoord1 v3.w\ndcl_normal v2.y\ndcl_blendweight v2.w\nmov r0, c0\n"
         "mov r0.x, v3.w\nmov r0.yw, v2",
         {kC1[3], kC2[1], kC0[2], kC2[3]}, 0},
    };
    for (const OpCase& c : packed) {
        ShaderDraw p = Quad(packedVs, std::string("ps_3_0\n") + c.body + "\nmov oC0, r0\n");
        p.vsConstF = {{1, kC1}, {2, kC2}};
        p.psConstF = {{0, kC0}};
        ExpectNear(Centre(Draw(p)), c.expected, c.tolerance, c.name);
    }

    // The pixel stage reads t0 = (0..1, 0..1, 0, 1) as texcoord0 and c0..c3.
    const OpCase pixel[] = {
        {"abs and loop over constants", "defi i0, 3, 0, 1, 0\nmov r0, -c0_abs\nloop aL, i0\nadd r0, r0, c[aL]\nendloop",
         {1.75f, 0.5f, -0.25f, 1.0f}, 1e-6f},
        {"abs with swizzle", "mov r0, c1_abs.zyxw", {1.0f, 4.0f, 1.5f, 2.0f}, 0},
        {"sincos takes one source", "mov r0, c3\nsincos r0.xy, c2.w", {std::cos(-1.0f), std::sin(-1.0f), kC3[2], kC3[3]}, 1e-4f},
        {"inputs addressed by aL", "dcl_texcoord0 v2\ndcl_texcoord1 v3\ndcl_color0 v4\ndefi i0, 3, 2, 1, 0\nmov r0, c3\n"
         "loop aL, i0\nadd r0, r0, v[aL]\nendloop",
         {kC3[0] + 0.375f + 0.125f, kC3[1] + 0.375f + 0.125f, kC3[2] + 0.125f, kC3[3] + 1.0f + 0.125f}, 1e-6f},
        {"aL past the declared inputs reads zero", "dcl_texcoord0 v0\ndefi i0, 2, 0, 1, 0\nmov r0, c3\nloop aL, i0\n"
         "add r0, r0, v[aL + 8]\nendloop",
         kC3, 0},
    };
    for (const OpCase& c : pixel) {
        ShaderDraw p = Quad(
            "vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\ndcl_texcoord1 o2\n"
            "mov o0, v0\nmov o1, v1\nmov o2, c0.x\n",
            std::string("ps_3_0\n") + c.body + "\nmov oC0, r0\n");
        // o2 = c0.x, so texcoord1 arrives as 0.125 in all four components.
        p.vsConstF = {{0, {0.125f, 0, 0, 0}}};
        p.psConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        // The centre pixel (1, 1) of the 4x4 target samples texcoord0 at (0.375, 0.375).
        ExpectNear(Centre(Draw(p)), c.expected, c.tolerance, c.name);
    }

    // texkill on an input register, which ps_3_0 has in place of t#.
    ShaderDraw kill = Quad("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_position o0\ndcl_texcoord0 o1\n"
                           "mov o0, v0\nadd o1.xy, v1, -c0.x\nmov o1.zw, c0.x\n",
                           "ps_3_0\ndcl_texcoord0 v0\ntexkill v0\nmov oC0, c0\n");
    // o1.xy = texcoord - 0.5. Pixel (0, 0) samples 0.125, becomes negative and is discarded. Pixel
    // (3, 3) samples 0.875, stays positive and is drawn with c0.x = 0.5. The test expects -7 where
    // the pixel was discarded.
    kill.vsConstF = {{0, {0.5f, 0.0f, 0.5f, 0.0f}}};
    kill.psConstF = {{0, {0.5f, 0.0f, 0.5f, 0.0f}}};
    const auto killed = Draw(kill);
    // Draw has already recorded the failure; indexing an empty image would read out of bounds.
    if (!killed.empty()) {
        EXPECT_EQ(ShaderGlHarness::Pixel(killed, 4, 0, 0)[0], -7.0f);
        EXPECT_EQ(ShaderGlHarness::Pixel(killed, 4, 3, 3)[0], 0.5f);
    }

    // Vertex shader 3_0: one-source sgn and sincos, mova_sat, inputs by a0, outputs by aL.
    const float kE = 1e-5f;
    // Worked values: mova_sat clamps c1.xz = (1.5, -1) to (1, 0) before rounding, so it reads c[2]
    // + c[0]. a0.x from c3.w = 1 plus 3 reaches v4, the texcoord0 input; 2 + 8 = v10 lies past the
    // declared inputs. The aL loop (2, 1, 1) writes o1 = c2 on its first pass. a0.x = 4 plus 9
    // addresses o13, so o1 keeps c3.
    const OpCase vertex[] = {
        {"sgn takes one source", "sgn o1, c0.yxwz", {-1.0f, 1.0f, 1.0f, 1.0f}, 0},
        {"sincos takes one source", "mov r0, c3\nsincos r0.xy, c2.w\nmov o1, r0", {std::cos(-1.0f), std::sin(-1.0f), kC3[2], kC3[3]}, 1e-4f},
        {"mova_sat saturates before rounding", "mova_sat a0.xy, c1.xz\nmov r0, c[a0.x + 1]\nadd o1, r0, c[a0.y]", Zip(kC2, kC0, std::plus<float>()), kE},
        {"inputs addressed by a0", "mova a0.x, c3.w\nmov o1, v[a0.x + 3]", {0.5f, 0.25f, 0, 1}, kE},
        {"input address past the declared ones reads zero", "mova a0.x, c3.x\nmov o1, v[a0.x + 8]", Splat(0.0f), 0},
        {"outputs addressed by aL", "defi i0, 2, 1, 1, 0\nloop aL, i0\nmov o[aL], c[aL + 1]\nendloop", kC2, kE},
        {"outputs addressed by a0", "mova a0.x, c3.w\nmov o[a0.x].xy, c1\nmov o[a0.x].zw, c2", {kC1[0], kC1[1], kC2[2], kC2[3]}, kE},
        {"output address outside o0-o11 writes nothing", "mov o1, c3\nmova a0.x, c1.y\nmov o[a0.x + 9], c0", kC3, kE},
        {"saturate", "frc r0, c1\nmov_sat o1, c1", {1.0f, 1.0f, 0.0f, 1.0f}, kE},
    };
    for (const OpCase& c : vertex) {
        ShaderDraw v = Quad(std::string("vs_3_0\ndcl_position v0\ndcl_texcoord0 v4\ndcl_position o0\ndcl_texcoord0 o1\n") +
                                c.body + "\nmov o0, v0\n",
                            "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n");
        v.vsConstF = {{0, kC0}, {1, kC1}, {2, kC2}, {3, kC3}};
        // All corners get the same texcoord0, so the value read through v4 is the same everywhere.
        v.attributes[{5, 0}] = {{{0.5f, 0.25f, 0, 1}, {0.5f, 0.25f, 0, 1}, {0.5f, 0.25f, 0, 1}, {0.5f, 0.25f, 0, 1}}};
        ExpectNear(Centre(Draw(v)), c.expected, c.tolerance, c.name);
    }

    // Vertex texture fetch: texldl on a vertex sampler, at the level in w.
    ShaderDraw fetch = Quad("vs_3_0\ndcl_position v0\ndcl_texcoord0 v1\ndcl_2d s2\ndcl_position o0\ndcl_color0 o1\n"
                            "mov r0, v1\nmov r0.zw, c0.x\ntexldl r1, r0, s2\nmov o1, r1\nmov o0, v0\n",
                            "ps_3_0\ndcl_color0 v0\nmov oC0, v0\n");
    fetch.vsConstF = {{0, {0, 0, 0, 0}}};
    fetch.vsTextures[2].width = 2;
    fetch.vsTextures[2].height = 1;
    // Two texels, left then right, four floats each.
    fetch.vsTextures[2].rgba = {0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    const auto fetched = Draw(fetch);
    // At pixel (0, 0) the interpolation weight 0.125 gives 0.25 + (2 - 0.25) * 0.125 in red.
    // Values above 1 only come out if nothing clamps the colour varying.
    if (!fetched.empty()) {
        // The quad's corners fetch texels 0 (left) and 1 (right); colours interpolate unclamped.
        ExpectNear(ShaderGlHarness::Pixel(fetched, 4, 0, 0), {0.25f + 1.75f * 0.125f, 0.5f + 2.5f * 0.125f, NAN, NAN}, 1e-5f,
                   "texldl in vs_3_0");
    }
    // vPos is read in ps_3_0 behind the 2_0 pass-through vertex stage; only its x at one pixel is
    // checked, exactly.
    ShaderDraw pos = Quad(kPassVs, "ps_3_0\ndcl vPos.xy\nmov r0, vPos\nmov oC0, r0\n");
    const auto image = Draw(pos);
    if (!image.empty()) {
        EXPECT_EQ(ShaderGlHarness::Pixel(image, 4, 2, 1)[0], 2.0f);
    }

    // Each entry pairs a stream with the part of the error that names the rule it breaks; the
    // comment above an entry states that rule.
    const Refusal rejected[] = {
        // 2_0 output registers
        {"vs_3_0\ndcl_position v0\nmov oPos, v0\n", "(mov): cannot write oPos"},
        // undeclared output
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\nmov o2, v0\n", "(mov): o2 written without dcl"},
        // no t# in 3_0
        {"ps_3_0\ndcl t0\nmov oC0, t0\n", "(dcl): cannot declare t0 in ps_3_0"},
        // undeclared input
        {"ps_3_0\ndcl_texcoord0 v0\ndcl_color0 v1\nmov oC0, v2\n", "(mov): v2 read without dcl"},
        // the 2_0 form of sincos
        {"vs_3_0\ndcl_position o0\nsincos r0.xy, c0.x, c1, c2\n", "(sincos): takes one source in shader model 3"},
        // the 2_0 form of sgn
        {"vs_3_0\ndcl_position o0\nsgn r0, c0, r1, r2\n", "(sgn): takes one source in shader model 3"},
        // no _sat on frc
        {"vs_3_0\ndcl_position o0\nfrc_sat r0, c0\n", "(frc): frc cannot saturate in vs_3_0"},
        // nor on sincos
        {"vs_3_0\ndcl_position o0\nsincos_sat r0.xy, c0.x\n", "(sincos): sincos cannot saturate in vs_3_0"},
        // pixel-shader modifiers
        {"vs_3_0\ndcl_texcoord_centroid v0\n", "(dcl): _pp and _centroid are pixel-shader declaration modifiers"},
        {"vs_3_0\ndcl_texcoord_pp o0\n", "(dcl): _pp and _centroid are pixel-shader declaration modifiers"},
        {"vs_2_0\ndcl_position_pp v0\n", "(dcl): _pp and _centroid are pixel-shader declaration modifiers"},
        // vertex samplers need 3_0
        {"vs_2_0\ndcl_2d s0\n", "(dcl): vertex shaders sample textures from vs_3_0 on"},
        // s0..s3
        {"vs_3_0\ndcl_2d s4\n", "(dcl): sampler out of range"},
        // only texldl in vertex shaders
        {"vs_3_0\ndcl_2d s0\ntexld r0, c0, s0\n", "(texld): not available in vs_3_0"},
        // ps inputs by aL only
        {"ps_3_0\ndcl_texcoord0 v0\nmov r0, v[a0.x]\n", "(mov): v0 cannot be addressed by a0 here"},
        // aL outside a loop
        {"ps_3_0\ndcl_texcoord0 v0\nmov r0, v[aL]\n", "(mov): aL used outside a loop"},
        // v0..v9
        {"ps_3_0\ndcl_texcoord0 v0\ndefi i0, 1, 0, 1, 0\nloop aL, i0\nmov r0, v[aL + 10]\nendloop\n",
         "(mov): input offset out of range"},
        // o0..o11
        {"vs_3_0\ndcl_position o0\ndefi i0, 1, 0, 1, 0\nloop aL, i0\nmov o[aL + 12], c0\nendloop\n",
         "(mov): output offset out of range"},
        // inputs by address need 3_0
        {"vs_2_0\ndcl_position v0\nmova a0.x, c0\nmov r0, v[a0.x]\n",
         "(mov): only constants can be addressed relatively"},
        // temporaries have no address
        {"vs_3_0\ndcl_position o0\nmova a0.x, c0\nmov r0[a0.x], c0\n",
         "(mov): only vs_3_0 outputs can be written relatively"},
        {"ps_2_0\ndcl t0\ntexkill v0\n", "(texkill): texkill takes r# or t#"},
        // undeclared input
        {"ps_3_0\ndcl_texcoord0 v0\ntexkill v1\n", "(texkill): v1 read without dcl"},
        // packed usages overlap
        {"vs_3_0\ndcl_texcoord0 o1.xy\ndcl_texcoord1 o1.yz\n", "(dcl): o1 declared twice"},
        {"ps_3_0\ndcl_texcoord0 v1.xy\ndcl_texcoord1 v1.x\n", "(dcl): v1 declared twice"},
        // vertex inputs are not packed
        {"vs_3_0\ndcl_position v0.xy\ndcl_normal v0.zw\n", "(dcl): v0 declared twice"},
    };
    for (const Refusal& r : rejected) ExpectRefused(r);
    // _abs is a shader model 3 modifier.
    const std::vector<uint32_t> abs20 = {0xFFFF0200, 0x02000001, 0x800F0800, 0xABE40000, 0x0000FFFF};
    // No dialect argument here; only acceptance and the error text matter.
    const auto abs = TranslateShader(abs20.data(), abs20.size());
    EXPECT_FALSE(abs.ok);
    EXPECT_NE(abs.error.find("source modifier 11 is not allowed here"), std::string::npos) << abs.error;
}

// Texture sampling: plain, projected, biased; and texkill.
TEST_P(ShaderTranslatorGl, TextureInstructions) {
    // 2x2 RGBA float texture, rows listed top first. Only the bottom-right texel has alpha 0.5, so
    // a wrong row or column shows in alpha as well as colour.
    ShaderDraw::Texture tex;
    tex.width = 2;
    tex.height = 2;
    tex.rgba = {1, 0, 0, 1, 0, 1, 0, 1,   // top row: red, green
                0, 0, 1, 1, 1, 1, 1, 0.5f};  // bottom row: blue, white
    struct TexCase {
        const char* name;
        const char* body;
        Vec4 topLeft, bottomRight;
    };
    // texldp scales t0 by c0.x = 0.5 and sets w = 0.5, so the divide recovers t0. texldb uses bias
    // c0.y = 0. Both must match plain texld at the corners. In texkill, the top-left t0 - 0.5 is
    // negative and the pixel is discarded; the bottom right draws c0.
    const TexCase cases[] = {
        {"texld maps v down", "texld r0, t0, s0\nmov oC0, r0", {1, 0, 0, 1}, {1, 1, 1, 0.5f}},
        {"texldp divides by w", "mul r1, t0, c0.x\nmov r1.w, c0.x\ntexldp r0, r1, s0\nmov oC0, r0", {1, 0, 0, 1}, {1, 1, 1, 0.5f}},
        {"texldb", "mov r1, t0\nmov r1.w, c0.y\ntexldb r0, r1, s0\nmov oC0, r0", {1, 0, 0, 1}, {1, 1, 1, 0.5f}},
        {"texkill discards negatives", "add r1.xy, t0, -c0.x\ntexkill r1\nmov oC0, c0", {-7, -7, -7, -7}, {0.5f, 0, 0.5f, 0}},
    };
    for (const TexCase& c : cases) {
        // Every body runs in ps_2_0 with t0 and sampler s0 declared.
        ShaderDraw d = Quad(kPassVs, std::string("ps_2_0\ndcl t0\ndcl_2d s0\n") + c.body + "\n");
        d.textures[0] = tex;
        d.psConstF = {{0, {0.5f, 0.0f, 0.5f, 0.0f}}};
        auto image = Draw(d);
        // An empty image has already failed in Draw; the pixel checks are skipped.
        if (image.empty()) continue;
        ExpectNear(ShaderGlHarness::Pixel(image, 4, 0, 0), c.topLeft, 1e-5f, std::string(c.name) + " top left");
        ExpectNear(ShaderGlHarness::Pixel(image, 4, 3, 3), c.bottomRight, 1e-5f, std::string(c.name) + " bottom right");
    }
}

// Vertex inputs are matched by usage and index, not by register number; colours pass v0/v1.
TEST_P(ShaderTranslatorGl, InputsBindByUsageAndColoursClamp) {
    // Declared register numbers deliberately differ from the order of the data: v7, v2 and v0. The
    // expected value only comes out if texcoord3 and color1 data reach them through the {5, 3} and
    // {10, 1} entries.
    ShaderDraw d = Quad(
        "vs_2_0\ndcl_texcoord3 v7\ndcl_position v2\ndcl_color1 v0\nmov oPos, v2\nmov oT0, v7\nmov oD1, v0\n",
        "ps_2_0\ndcl t0\ndcl v1\nadd r0, t0, v1\nmov oC0, r0\n");
    const Vec4 tc = {0.25f, 0.5f, 0.125f, 1};
    const Vec4 col = {2.0f, -1.0f, 0.5f, 0.25f};  // clamped to 0..1 between the stages
    d.attributes[{5, 3}] = {tc, tc, tc, tc};
    d.attributes[{10, 1}] = {col, col, col, col};
    // tc + clamp(col) = (0.25 + 1, 0.5 + 0, 0.125 + 0.5, 1 + 0.25).
    ExpectNear(Centre(Draw(d)), {1.25f, 0.5f, 0.625f, 1.25f}, 1e-5f, "inputs by usage");
}

// Every stream the translator accepts compiles; each damaged one is rejected with a reason.
TEST(ShaderTranslator, MalformedStreamsFailCleanly) {
    // The intact stream must translate, so each damaged copy below differs from an accepted stream
    // only by its damage.
    const std::vector<uint32_t> good = Asm(kPassPs);
    ASSERT_TRUE(TranslateShader(good.data(), good.size()).ok);
    struct Bad {
        const char* name;
        std::vector<uint32_t> tokens;
        const char* reason;  // a distinctive part of the error
    };
    // Cases come in three forms: cut-off copies of the good stream, hand-built token words, and
    // AsmRaw output that the assembler encodes but the translator must refuse.
    std::vector<Bad> bad = {
        {"empty", {}, "empty shader"},
        {"no end token", std::vector<uint32_t>(good.begin(), good.end() - 1), "stream ends without the end token"},
        {"truncated inside an instruction", std::vector<uint32_t>(good.begin(), good.begin() + 5),
         "instruction length runs past the end of the stream"},
        {"bad version", {0x12340200, 0x0000FFFF}, "not a shader version token (0x12340200)"},
        {"ps_1_1", {0xFFFF0101, 0x0000FFFF}, "unsupported shader model 1.1"},
        {"unknown opcode", {0xFFFF0200, 0x00000077, 0x0000FFFF}, "unknown opcode 119"},
        {"absurd length", {0xFFFF0200, 0x0F000001, 0x800F0800, 0x0000FFFF},
         "instruction length runs past the end of the stream"},
        {"comment runs past the end", {0xFFFF0200, 0x7FFFFFFE, 0x0000FFFF}, "comment runs past the end of the stream"},
        {"operand without bit 31", {0xFFFF0200, 0x02000001, 0x000F0800, 0x00E40000, 0x0000FFFF},
         "operand token 0x000F0800 lacks bit 31"},
        // c32
        {"register out of range", {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40020, 0x0000FFFF},
         "(mov): constant c32 out of range"},
        // r12
        {"temp out of range", {0xFFFF0200, 0x02000001, 0x800F000C, 0xA0E40000, 0x0000FFFF},
         "(mov): r12 beyond the temporary registers"},
        {"undeclared texture coordinate", {0xFFFF0200, 0x02000001, 0x800F0800, 0xB0E40000, 0x0000FFFF},
         "(mov): t0 read without dcl"},
        {"vertex-only opcode in a pixel shader", AsmRaw("ps_2_0\nslt r0, c0, c1\n"), "(slt): not available in ps_2_0"},
        {"parameter where an instruction belongs", {0xFFFF0200, 0x800F0800, 0x0000FFFF},
         "parameter token 0x800F0800 where an instruction was expected"},
        {"too few operands", {0xFFFF0200, 0x01000002, 0x800F0000, 0x0000FFFF}, "add takes 2 source operands, found 0"},
        {"relative addressing in a pixel shader", {0xFFFF0200, 0x03000001, 0x800F0000, 0xA0E42000, 0xB0000000, 0x0000FFFF},
         "(mov): pixel shaders address only constants by aL, in ps_3_0"},
        {"unbalanced loop", AsmRaw("vs_2_0\ndefi i0, 1, 0, 0, 0\nrep i0\n"),
         "a block is not closed at the end of the program"},
    };
    // Appended after the list and checked by the same loop.
    bad.push_back({"else without if", {0xFFFE0200, 0x0000002A, 0x0000FFFF}, "(else): else without if"});
    bad.push_back({"call to a missing label", {0xFFFE0200, 0x01000019, 0xA0E41005, 0x0000FFFF},
                   "call to undefined label l5"});
    bad.push_back({"recursion", {0xFFFE0200, 0x0000001C, 0x0100001E, 0xA0E41001, 0x01000019, 0xA0E41001, 0x0000001C, 0x0000FFFF},
                   "subroutine calls recurse or nest too deeply"});
    for (const Bad& b : bad) {
        const auto t = TranslateShader(b.tokens.data(), b.tokens.size());
        EXPECT_FALSE(t.ok) << b.name;
        EXPECT_NE(t.error.find(b.reason), std::string::npos) << b.name << ": " << t.error;
        // A failed translation must leave no GLSL behind for a caller to compile.
        EXPECT_TRUE(t.glsl.empty()) << b.name;
    }
    // The count bounds the read even when more words follow in memory.
    std::vector<uint32_t> longer = good;
    // One word short hides the end token even though it sits in memory right after, so only the
    // count given decides what is read.
    EXPECT_FALSE(TranslateShader(longer.data(), longer.size() - 1).ok);
    EXPECT_TRUE(TranslateShader(longer.data(), longer.size()).ok);
    // tokenCount reports the words the translator consumed, here the whole stream.
    EXPECT_EQ(TranslateShader(longer.data(), longer.size()).tokenCount, good.size());
}

// Every prefix of a valid stream and every single-bit flip fails or yields GLSL that the driver
// compiles: the translator never emits broken code for a stream it accepts.
TEST_P(ShaderTranslatorGl, DamagedStreamsNeverYieldBrokenGlsl) {
    // One stream per profile feature group: relative constants in vs_2_0; sampling, cmp and
    // saturate in ps_2_0; loops, predication and vPos in ps_3_0; relative inputs and outputs and
    // texldl in vs_3_0; packed inputs and texkill on v#.
    const std::vector<uint32_t> streams[] = {
        Asm("vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndef c10, 1, 2, 3, 4\nmova a0.x, v1.x\nm4x4 oPos, v0, c0\n"
            "mov oT0, c[a0.x + 4]\nmov oD0, c10\n"),
        Asm("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmad_sat r1, r0, c0, -c1.x\ncmp r1, r1, r0, c2\nmov oC0, r1\n"),
        Asm("ps_3_0\ndcl_texcoord0 v0\ndcl vPos.xy\ndefi i0, 2, 0, 1, 0\nloop aL, i0\nadd r0, r0, c[aL]\nendloop\n"
            "add r0, r0, -v0_abs\nsetp_gt p0, r0, c1\n(p0) mov r0.xy, vPos\nmov oC0, r0\n"),
        Asm("vs_3_0\ndcl_position v0\ndcl_normal v1\ndcl_position o0\ndcl_texcoord9 o1\ndcl_2d s1\ndefi i0, 2, 0, 1, 0\n"
            "mova_sat a0.x, v1.x\nloop aL, i0\nmov o[aL], v[aL]\nendloop\nmov r0, v[a0.x + 1]\ntexldl r1, r0, s1\n"
            "sincos r2.xy, r1.x\nmov o1, r2\n"),
        Asm("ps_3_0\ndcl_texcoord0 v0\ndcl_binormal2 v4\ndefi i0, 3, 0, 2, 0\nloop aL, i0\nadd r0, r0, v[aL]\nendloop\n"
            "texkill v4.xy\nmov oC0, r0\n"),
    };
    size_t compiled = 0;
    for (const auto& s : streams) {
        // Every strict prefix, including the empty one, lacks the end token and must be refused.
        for (size_t n = 0; n < s.size(); ++n) EXPECT_FALSE(TranslateShader(s.data(), n).ok);
        for (size_t word = 0; word < s.size(); ++word) {
            // Each stream gives 32 one-bit variants per word; most are expected to fail
            // translation.
            for (int bit = 0; bit < 32; ++bit) {
                std::vector<uint32_t> m = s;
                m[word] ^= 1u << bit;
                // Translated for this run's dialect, so the accepted GLSL is compiled by the
                // matching context.
                const auto t = TranslateShader(m.data(), m.size(), GetParam());
                if (!t.ok) continue;
                // The harness compiles for the stage the translator reports; a non-empty log means
                // the translator accepted the stream but emitted GLSL the driver rejects.
                const std::string log = harness_->Compile(t.glsl, t.stage == shader::Stage::Vertex);
                EXPECT_TRUE(log.empty()) << "word " << word << " bit " << bit << ": " << log << "\n" << t.glsl;
                ++compiled;
            }
        }
    }
    // At least one flipped stream must be accepted, or the compile check above never ran.
    EXPECT_GT(compiled, 0u);
}

// Each TEST_P runs once per dialect; the name generator labels the runs Glsl330 and Essl300
// instead of their indices.
INSTANTIATE_TEST_SUITE_P(Dialects, ShaderTranslatorGl,
                         ::testing::Values(shader::GlslDialect::Glsl330, shader::GlslDialect::Essl300),
                         [](const auto& info) {
                             return std::string(info.param == shader::GlslDialect::Essl300 ? "Essl300" : "Glsl330");
                         });

}  // namespace
}  // namespace wendry
