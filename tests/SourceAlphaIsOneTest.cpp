// The GL device's "source alpha is provably 1" rule, without a GPU: every row of the shared
// table (tests/support/SourceAlphaCases.h) turned into the inputs the device gathers, plus the
// vertex-colour scan and the blend check the shortcut also needs. GpuShortcutTest draws the
// same rows on the device and compares the frames with and without the shortcut.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/SourceAlphaIsOne.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderBytecode.h"
#include "tests/support/SourceAlphaCases.h"

namespace wendry {
namespace {

using gpu::SourceAlphaInputs;

// The device's defaults with the table's stages and samplers applied.
struct RowState {
    // Indexed by D3DTSS_* values for each of eight stages; 33 entries reach D3DTSS_CONSTANT (32),
    // which the second test sets.
    DWORD stages[8][33] = {};
    // Indexed by D3DSAMP_* values; entries never set stay zero.
    DWORD samplers[8][12] = {};
    // Filled at the end of the constructor so that it refers to this object's own arrays, so a
    // copy of a RowState would still refer to the original's stages and samplers.
    SourceAlphaInputs inputs;

    // Every stage starts disabled, reading texture and current; stage 0 then modulates texture by
    // diffuse in both colour and alpha, so its alpha is texture alpha times vertex alpha and is
    // one only when both are.
    RowState(const test::SourceAlphaCase& c) {
        for (auto& ts : stages) {
            ts[D3DTSS_COLOROP] = ts[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
            ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        }
        stages[0][D3DTSS_COLOROP] = stages[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
        stages[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        // A row that sets stage1 adds a second stage. Its colour passes current through unchanged,
        // and its alpha applies the row's op to current and diffuse, so the verdict also rests on
        // that op.
        if (c.stage1 != D3DTOP_DISABLE) {
            stages[1][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
            stages[1][D3DTSS_COLORARG1] = D3DTA_CURRENT;
            stages[1][D3DTSS_ALPHAOP] = c.stage1;
            stages[1][D3DTSS_ALPHAARG1] = D3DTA_CURRENT;
            stages[1][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        }
        // Every sampler wraps by default. Only sampler 0 takes the row's addressing, border colour
        // and filters, the settings through which a draw can reach the border colour as well as
        // the texels.
        for (auto& ss : samplers) ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplers[0][D3DSAMP_ADDRESSU] = c.addressU;
        samplers[0][D3DSAMP_ADDRESSV] = c.addressV;
        samplers[0][D3DSAMP_BORDERCOLOR] = c.border;
        samplers[0][D3DSAMP_MINFILTER] = samplers[0][D3DSAMP_MAGFILTER] = c.filter;
        samplers[0][D3DSAMP_MIPFILTER] = c.mipFilter;
        inputs.stages = stages;
        inputs.samplers = samplers;
        // Only stage 0 has a texture; its opaque flag comes from the row's texels through the
        // shared helper.
        inputs.textures[0] = gpu::StageTexture{true, test::TexelsCountOpaque(c.texels)};
        // The vertex alpha is the top byte of the ARGB colour, so 0xFF80FFFF counts as opaque and
        // 0x7FFFFFFF does not.
        inputs.verticesOpaque = (c.color >> 24) == 0xFF;
        if (c.pixelShader) {
            const auto assembled = shader::AssembleShader(c.pixelShader);
            // A failed assembly is reported and construction goes on, so the remaining rows still
            // run.
            EXPECT_TRUE(assembled.ok) << assembled.error;
            const auto decoded = shader::DecodeShader(assembled.tokens.data(), assembled.tokens.size());
            inputs.pixelShader = true;
            // The decoded shader's alpha verdict is passed in separately from the fact that a
            // pixel shader is bound.
            inputs.pixelShaderWritesOne = gpu::PixelShaderWritesAlphaOne(decoded);
        }
    }
};

// For every shared row, the alpha verdict must match the row's expectation. The shortcut may then
// apply only when alpha is one and the blend passes the source through.
TEST(SourceAlphaIsOneTest, EveryRowOfTheTable) {
    for (const test::SourceAlphaCase& c : test::kSourceAlphaCases) {
        SCOPED_TRACE(c.name);
        RowState row(c);
        EXPECT_EQ(gpu::SourceAlphaIsOne(row.inputs), c.alphaOne);
        // Indexed by D3DRS_* values; everything not set is zero, so separate alpha blending stays
        // off here.
        DWORD rs[256] = {};
        rs[D3DRS_SRCBLEND] = c.src;
        rs[D3DRS_DESTBLEND] = c.dst;
        rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        // The && mirrors the device's two conditions, and the helper says from the row alone
        // whether blending is left off.
        EXPECT_EQ(c.alphaOne && gpu::BlendPassesSourceAtAlphaOne(rs), test::BlendLeftOff(c));
    }
}

// Inputs outside the table: a vertex shader's colours, a stage without a texture, the factor
// and stage constants, complements and the temporary register.
TEST(SourceAlphaIsOneTest, ArgumentsBeyondTheTable) {
    // alphaOp, arg1 and arg2 go to stage 0's alpha; factor is the texture factor, constant is the
    // stage constant, and toTemp sends the stage's result to the temporary register instead of
    // current.
    struct Row {
        const char* name;
        DWORD alphaOp, arg1, arg2;
        bool textured, vertexShader;
        DWORD factor, constant;
        bool toTemp;
        bool alphaOne;
    };
    // A factor of 0xFEFFFFFF has alpha 0xFE and fails. Under a vertex shader any diffuse read
    // fails, while "opaque factor" passes because it reads no diffuse. With the result sent to the
    // temporary, current keeps the opaque diffuse, so a factor of 0 does not matter.
    const Row rows[] = {
        {"diffuse from a vertex shader",
         D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, true, true, 0xFFFFFFFF, 0, false, false},
        {"texture plus a vertex shader's diffuse",
         D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, true, true, 0xFFFFFFFF, 0, false, false},
        {"a vertex shader's diffuse plus opaque factor",
         D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, true, true, 0xFFFFFFFF, 0, false, false},
        {"opaque factor plus vertex data diffuse",
         D3DTOP_ADD, D3DTA_TFACTOR, D3DTA_DIFFUSE, true, false, 0xFFFFFFFF, 0, false, true},
        {"opaque factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, false, true, 0xFF000000, 0, false, true},
        {"translucent factor",
         D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, false, false, 0xFEFFFFFF, 0, false, false},
        {"opaque stage constant",
         D3DTOP_SELECTARG1, D3DTA_CONSTANT, D3DTA_CURRENT, false, false, 0, 0xFF000000, false, true},
        {"complement of the texture",
         D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, true, false, 0, 0, false, false},
        {"texture alpha replicated",
         D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_CURRENT, true, false, 0, 0, false, true},
        {"the temporary register", D3DTOP_SELECTARG1, D3DTA_TEMP, D3DTA_CURRENT, true, false, 0, 0, false, false},
        {"no texture: the stage passes the opaque diffuse",
         D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, false, false, 0, 0, false, true},
        {"result to the temporary keeps the diffuse",
         D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, true, false, 0, 0, true, true},
    };
    // Only stage 0 is enabled and its colour selects diffuse, so every verdict rests on the alpha
    // op and its arguments.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DWORD stages[8][33] = {};
        DWORD samplers[8][12] = {};
        for (auto& ss : samplers) ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        for (auto& ts : stages) ts[D3DTSS_COLOROP] = ts[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
        stages[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        stages[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
        stages[0][D3DTSS_ALPHAOP] = r.alphaOp;
        stages[0][D3DTSS_ALPHAARG1] = r.arg1;
        stages[0][D3DTSS_ALPHAARG2] = r.arg2;
        stages[0][D3DTSS_CONSTANT] = r.constant;
        stages[0][D3DTSS_RESULTARG] = r.toTemp ? D3DTA_TEMP : D3DTA_CURRENT;
        SourceAlphaInputs in;
        in.stages = stages;
        in.samplers = samplers;
        in.textureFactor = r.factor;
        // The texture, when present, is flagged opaque, so its complement gives alpha zero and
        // fails, while alpha replicate still gives one.
        in.textures[0] = gpu::StageTexture{r.textured, true};
        in.vertexShader = r.vertexShader;
        // Vertex colours are opaque in every row here, so a failing row owes its verdict to the
        // vertex shader, the factor, the complement or the temporary register.
        in.verticesOpaque = true;
        EXPECT_EQ(gpu::SourceAlphaIsOne(in), r.alphaOne);
    }
}

TEST(SourceAlphaIsOneTest, DiffuseScanAndSeparateAlphaBlending) {
    // x fills the first four bytes, so the colour sits at byte offset 4 and vertices are sizeof(V)
    // apart.
    struct V {
        float x;
        D3DCOLOR color;
    };
    const V white[3] = {{0, 0xFFFFFFFF}, {1, 0xFFFFFFFF}, {2, 0xFFFFFFFF}};
    const V tinted[3] = {{0, 0xFFFFFFFF}, {1, 0xFF80FFFF}, {2, 0xFFFFFFFF}};
    const V translucent[3] = {{0, 0xFFFFFFFF}, {1, 0xFFFFFFFF}, {2, 0x7FFFFFFF}};
    // Scans the three vertices at stride sizeof(V), reading each colour at the given byte offset.
    auto scan = [](const V* v, int offset) {
        return gpu::ScanDiffuse(reinterpret_cast<const uint8_t*>(v), 3, sizeof(V), offset);
    };
    // White needs every channel at 0xFF, while opaque needs only alpha at 0xFF. The tinted
    // vertex's red of 0x80 breaks white but not opaque, and the translucent vertex's alpha of 0x7F
    // breaks both.
    EXPECT_TRUE(scan(white, 4).white && scan(white, 4).opaque);
    EXPECT_TRUE(!scan(tinted, 4).white && scan(tinted, 4).opaque);
    EXPECT_TRUE(!scan(translucent, 4).white && !scan(translucent, 4).opaque);
    EXPECT_TRUE(scan(translucent, -1).white && scan(translucent, -1).opaque);  // no diffuse: white

    DWORD rs[256] = {};
    // At source alpha one, SRCALPHA and INVSRCALPHA under ADD give src*1 + dst*0, so the blend
    // passes the source. MAX takes the larger of source and destination instead, which need not be
    // the source.
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    EXPECT_TRUE(gpu::BlendPassesSourceAtAlphaOne(rs));
    rs[D3DRS_BLENDOP] = D3DBLENDOP_MAX;
    EXPECT_FALSE(gpu::BlendPassesSourceAtAlphaOne(rs));
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    // With separate alpha blending on, the alpha channel's own factors count too. ONE and ONE add
    // the destination's alpha to the source's, and setting DESTBLENDALPHA to ZERO brings it back
    // to the source alone.
    rs[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    EXPECT_FALSE(gpu::BlendPassesSourceAtAlphaOne(rs));
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    EXPECT_TRUE(gpu::BlendPassesSourceAtAlphaOne(rs));
}

}  // namespace
}  // namespace wendry
