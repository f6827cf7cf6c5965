// GLSL for the fixed-function vertex transform and the texture-stage cascade.
#include "platform/gpu/GlFixedFunction.h"

#include "platform/gpu/D3D9.h"

namespace wendry::gpu {
namespace {

// Direct3D clip space to GL: y flipped so that framebuffers are stored top row first, the
// half-pixel shift that puts Direct3D's pixel centres (integers) on GL's (+0.5), and depth
// 0..w mapped to -w..w. u_PosFixup = (2/width, 2/height, y sign, 0).
const char* kFixPosition = R"(
vec4 wendry_FixPosition(vec4 p) {
    p.y *= u_PosFixup.z;
    p.x += p.w * u_PosFixup.x * 0.5;
    p.y += p.w * u_PosFixup.y * 0.5;
    p.z = 2.0 * p.z - p.w;
    return p;
}
)";

std::string Arg(unsigned arg, int stage, const char* texture) {
    std::string value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = texture; break;
    case D3DTA_TFACTOR: value = "u_TFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = "u_StageConstant[" + std::to_string(stage) + "]"; break;
    default: value = "current"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) value = "(" + value + ").aaaa";
    if (arg & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
    return value;
}

bool ReadsArg0(unsigned op) { return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP; }
bool ReadsArg1(unsigned op) { return op != D3DTOP_SELECTARG2; }
bool ReadsArg2(unsigned op) { return op != D3DTOP_SELECTARG1 && op != D3DTOP_PREMODULATE; }

// Whether the operation needs the stage's texture: an argument that selects it, or an
// operation that blends by the texture's alpha.
bool NeedsTexture(unsigned op, unsigned a0, unsigned a1, unsigned a2) {
    auto isTex = [](unsigned a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    return (ReadsArg0(op) && isTex(a0)) || (ReadsArg1(op) && isTex(a1)) || (ReadsArg2(op) && isTex(a2)) ||
           op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM;
}

// Operations whose result stays within 0..1 in floating point when their arguments do: a
// selection, or a product (never above its smaller factor). The clamp after them changes
// nothing then. Blends are left out: a + t * (b - a) can round a hair past 1.
bool KeepsRange(unsigned op) {
    return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE;
}

std::string Op(unsigned op, const std::string& a0, const std::string& a1, const std::string& a2, const char* texture) {
    const std::string t = texture;
    switch (op) {
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_TFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + " + a1 + ".aaaa";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".aaaa";
    case D3DTOP_DOTPRODUCT3:
        return "vec4(clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // SELECTARG1, PREMODULATE and the bump-mapping operations
    }
}

const char* CompareOp(unsigned func) {
    switch (func) {
    case D3DCMP_NEVER: return nullptr;
    case D3DCMP_LESS: return "<";
    case D3DCMP_EQUAL: return "==";
    case D3DCMP_LESSEQUAL: return "<=";
    case D3DCMP_GREATER: return ">";
    case D3DCMP_NOTEQUAL: return "!=";
    case D3DCMP_GREATEREQUAL: return ">=";
    default: return "";
    }
}

}  // namespace

bool GlStageNeedsTexture(unsigned op, unsigned arg0, unsigned arg1, unsigned arg2) {
    return NeedsTexture(op, arg0, arg1, arg2);
}

std::string GenerateFixedVertexShader(shader::GlslDialect dialect) {
    std::string s = shader::GlslPreamble(dialect);
    s += "in vec4 a_Position;\nin vec4 a_Color0;\nin vec4 a_Color1;\n";
    for (int i = 0; i < 8; ++i) s += "in vec4 a_Tex" + std::to_string(i) + ";\n";
    s += "uniform mat4 u_Transform;\nuniform vec4 u_PosFixup;\n";
    s += "out vec4 v_Color0;\nout vec4 v_Color1;\nout float v_Fog;\n";
    for (int i = 0; i < 8; ++i) s += "out vec4 v_Tex" + std::to_string(i) + ";\n";
    s += kFixPosition;
    s += "void main() {\n    v_Color0 = a_Color0;\n    v_Color1 = a_Color1;\n    v_Fog = 0.0;\n";
    for (int i = 0; i < 8; ++i) s += "    v_Tex" + std::to_string(i) + " = a_Tex" + std::to_string(i) + ";\n";
    s += "    gl_Position = wendry_FixPosition(u_Transform * vec4(a_Position.xyz, 1.0));\n}\n";
    return s;
}

std::string GenerateFixedPixelShader(const GlPixelKey& key, shader::GlslDialect dialect) {
    std::string s = shader::GlslPreamble(dialect);
    s += "in vec4 v_Color0;\nin vec4 v_Color1;\n";
    for (int i = 0; i < 8; ++i) s += "in vec4 v_Tex" + std::to_string(i) + ";\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].textured) s += "uniform sampler2D s" + std::to_string(i) + ";\n";
    s += "uniform vec4 u_TFactor;\nuniform vec4 u_StageConstant[8];\nuniform float u_AlphaRef;\n";
    s += "out vec4 o_Color0;\n";
    s += key.whiteDiffuse ? "void main() {\n    vec4 diffuse = vec4(1.0);\n" : "void main() {\n    vec4 diffuse = v_Color0;\n";
    s += "    vec4 specular = v_Color1;\n";
    s += "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < key.stageCount; ++i) {
        const GlStageKey& st = key.stages[i];
        const std::string n = std::to_string(i);
        const std::string texName = "tex" + n;
        if (st.textured)
            s += "    vec4 " + texName + " = texture(s" + n + ", v_Tex" + std::to_string(st.texCoord) + ".xy);\n";
        else
            s += "    vec4 " + texName + " = vec4(0.0);\n";
        // An operation that reads the texture of a stage without one is invalid; drivers then
        // select the current colour, which keeps one-texture sprites intact although the engine
        // sets MODULATE on stages that have no texture.
        std::string color = "current", alpha = "current";
        if (st.textured || !NeedsTexture(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2))
            color = Op(st.colorOp, Arg(st.colorArg0, i, texName.c_str()), Arg(st.colorArg1, i, texName.c_str()),
                       Arg(st.colorArg2, i, texName.c_str()), texName.c_str());
        if (st.alphaOp != D3DTOP_DISABLE &&
            (st.textured || !NeedsTexture(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2)))
            alpha = Op(st.alphaOp, Arg(st.alphaArg0, i, texName.c_str()), Arg(st.alphaArg1, i, texName.c_str()),
                       Arg(st.alphaArg2, i, texName.c_str()), texName.c_str());
        const std::string target = st.toTemp ? "temp" : "current";
        // Every argument lies in 0..1 (textures are 8-bit unsigned normalised, factors are
        // colours, earlier results were clamped) when the vertex colours do.
        const bool colorInRange = key.colorsInRange && (color == "current" || KeepsRange(st.colorOp));
        const bool alphaInRange = key.colorsInRange && (alpha == "current" || KeepsRange(st.alphaOp));
        s += "    {\n        vec4 c = " + (colorInRange ? color : "clamp(" + color + ", 0.0, 1.0)") + ";\n";
        s += "        vec4 a = " + (alphaInRange ? alpha : "clamp(" + alpha + ", 0.0, 1.0)") + ";\n";
        s += "        " + target + " = vec4(c.rgb, a.a);\n    }\n";
    }
    if (key.alphaFunc) {
        const char* cmp = CompareOp(key.alphaFunc);
        if (!cmp)
            s += "    discard;\n";
        else if (*cmp)
            s += std::string("    if (!(floor(current.a * 255.0 + 0.5) ") + cmp + " u_AlphaRef)) discard;\n";
    }
    s += "    o_Color0 = current;\n}\n";
    return s;
}

}  // namespace wendry::gpu
