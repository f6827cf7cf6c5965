// GLSL generation for validated shaders (see GlslWriter.h). Registers become globals of the same
// name (r3, a0, p0, o[5]), def'd constants become `const vec4 k_c<n>`, and the register files the
// device sets become the uniform arrays of the contract in ShaderTranslator.h.
#include "platform/gpu/shader/GlslWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace wendry::shader {
namespace {

// %.9g prints enough digits for the float to read back exactly. Infinities and NaNs have no GLSL
// literal, so they are rebuilt from their bits. A value that prints as 2 becomes 2.0, so GLSL
// types it as a float.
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

// Only the low three bits of the control select the comparison.
const char* CompareOp(uint8_t control) {
    switch (control & 7) {
    case 1: return ">";
    case 2: return "==";
    case 3: return ">=";
    case 4: return "<";
    case 5: return "!=";
    case 6: return "<=";
    default: return "==";  // the validator admits only 1..6
    }
}

// The varying a vs_3_0 output or ps_3_0 input of this semantic travels in. Colours 0-1 and
// texture coordinates 0-7 share the names of the 2_0 registers (and of the fixed-function
// vertex program); every other usage gets its own, such as v_normal0 or v_texcoord12.
std::string VaryingName(const Semantic& s) {
    if (s.usage == kUsageColor && s.index < 2) return "v_Color" + std::to_string(s.index);
    if (s.usage == kUsageTexCoord && s.index < 8) return "v_Tex" + std::to_string(s.index);
    return "v_" + UsageText(s.usage, s.index);
}

// Matches the first two cases of VaryingName. These varyings are always declared by
// VertexInterface, so they must not be declared again per output.
bool FixedVarying(const Semantic& s) {
    return (s.usage == kUsageColor && s.index < 2) || (s.usage == kUsageTexCoord && s.index < 8);
}

class Writer {
public:
    Writer(const ShaderDescription& d, GlslDialect dialect)
        : d_(d), code_(d.decoded->code), vs_(d.vertex), sm3_(d.sm3), dialect_(dialect) {}

    // The order matters. Every global, helper and forward declaration of sub_<label> comes before
    // main, so main and the subroutines can call each other in any order. subs.front() must exist;
    // it becomes main's body, wrapped by Prologue and Epilogue.
    void Run(TranslatedShader& out) {
        std::string g = GlslPreamble(dialect_);
        g += vs_ ? "// translated from vs_" : "// translated from ps_";
        g += sm3_ ? "3_0\n" : d_.extended ? "2_x\n" : "2_0\n";
        g += "uniform vec4 c[" + std::to_string(d_.constCount) + "];\n";
        g += "uniform ivec4 ci[16];\nuniform bool cb[16];\n";
        g += vs_ ? VertexInterface(out) : PixelInterface(out);
        if (d_.extended) g += "bvec4 p0 = bvec4(false);\n";
        // Writes to a register type DstName does not know land in this variable and are dropped.
        g += "vec4 wendry_sink;\n";
        for (unsigned k = 0; k < d_.tempCount; ++k) g += "vec4 r" + std::to_string(k) + " = vec4(0.0);\n";
        for (auto& [n, v] : d_.defF)
            g += "const vec4 k_c" + std::to_string(n) + " = vec4(" + FloatLiteral(v[0]) + ", " + FloatLiteral(v[1]) + ", " +
                 FloatLiteral(v[2]) + ", " + FloatLiteral(v[3]) + ");\n";
        g += Helpers();
        for (const Subroutine& sub : d_.subs)
            if (sub.label >= 0) g += "void sub_" + std::to_string(sub.label) + "();\n";

        body_.clear();
        // Each function starts at one indent level. loopSerial_ is not reset, so loop variable
        // names stay unique across the whole shader.
        indent_ = 1;
        Prologue();
        EmitBody(d_.subs.front());
        Epilogue();
        g += "void main() {\n" + body_ + "}\n";
        for (const Subroutine& sub : d_.subs) {
            if (sub.label < 0) continue;
            body_.clear();
            indent_ = 1;
            EmitBody(sub);
            g += "void sub_" + std::to_string(sub.label) + "() {\n" + body_ + "}\n";
        }
        out.glsl = std::move(g);
    }

private:
    const ShaderDescription& d_;
    const std::vector<Instruction>& code_;
    const bool vs_, sm3_;
    const GlslDialect dialect_;

    std::string body_;
    int indent_ = 1;
    int loopSerial_ = 0;
    std::vector<int> loopIds_;            // open `loop` blocks of the function being written
    // Assign reads this to find out whether the instruction being written is predicated.
    const Instruction* cur_ = nullptr;    // the instruction being written

    std::string SamplerName(unsigned n) const { return (vs_ ? "vs_s" : "s") + std::to_string(n); }

    // One uniform is declared for each bit set in samplersDeclared. out.samplers and
    // out.samplerTypes grow in step, in the same order as the uniforms. Any type other than cube
    // or volume becomes sampler2D.
    std::string Samplers(TranslatedShader& out) const {
        std::string g;
        for (unsigned k = 0; k < 16; ++k) {
            if (!(d_.samplersDeclared & (1u << k))) continue;
            const uint8_t type = d_.samplerType[k];
            const char* glslType = type == kSamplerCube ? "samplerCube" : type == kSamplerVolume ? "sampler3D" : "sampler2D";
            g += std::string("uniform ") + glslType + " " + SamplerName(k) + ";\n";
            out.samplers.push_back(static_cast<uint8_t>(k));
            out.samplerTypes.push_back(type);
        }
        return g;
    }

    // Every declared input becomes the attribute a_<register>. The 2_0 varyings are always
    // declared because Epilogue always writes them; other usages are declared only when a vs_3_0
    // output has them.
    std::string VertexInterface(TranslatedShader& out) const {
        std::string g = "uniform vec4 u_PosFixup;\n";
        for (auto& [reg, in] : d_.inputs) {
            g += "in vec4 a_" + std::to_string(reg) + ";\n";
            out.inputs.push_back({in.usage, in.index, static_cast<uint8_t>(reg), "a_" + std::to_string(reg)});
        }
        g += Samplers(out);
        g += "out vec4 v_Color0;\nout vec4 v_Color1;\n";
        for (int k = 0; k < 8; ++k) g += "out vec4 v_Tex" + std::to_string(k) + ";\n";
        g += "out float v_Fog;\n";
        for (auto& [reg, io] : d_.outputs)
            if (!FixedVarying(io)) g += "out vec4 " + VaryingName(io) + ";\n";
        g += "vec4 oPos = vec4(0.0);\nvec4 oFog = vec4(0.0);\nvec4 oPts = vec4(0.0);\n";
        g += "vec4 oD0 = vec4(0.0);\nvec4 oD1 = vec4(0.0);\n";
        for (int k = 0; k < 8; ++k) g += "vec4 oT" + std::to_string(k) + " = vec4(0.0);\n";
        if (sm3_) g += "vec4 o[" + std::to_string(ShaderDescription::kVs3Outputs) + "];\n";
        g += "ivec4 a0 = ivec4(0);\n";
        // A chain of comparisons stands in for indexing, because the inputs are separate
        // attributes rather than an array.
        if (d_.indexesInputs) {
            // Relative reads of the inputs; a register that is not declared reads zero.
            g += "vec4 wendry_V(int i) {\n";
            for (auto& [reg, in] : d_.inputs) g += "    if (i == " + std::to_string(reg) + ") return a_" + std::to_string(reg) + ";\n";
            g += "    return vec4(0.0);\n}\n";
        }
        return g;
    }

    std::string PixelInterface(TranslatedShader& out) const {
        std::string g;
        // Colour and texture-coordinate varyings are gathered into bitmasks so each is declared
        // once. This covers both the ones the description lists and the ones a ps_3_0 input uses.
        uint8_t colors = d_.colorInputs, texs = d_.texInputs;
        for (auto& [reg, in] : d_.inputs) {
            if (in.usage == kUsageColor && in.index < 2) colors = static_cast<uint8_t>(colors | (1 << in.index));
            else if (in.usage == kUsageTexCoord && in.index < 8) texs = static_cast<uint8_t>(texs | (1 << in.index));
            else g += "in vec4 " + VaryingName(in) + ";\n";
        }
        for (int k = 0; k < 2; ++k)
            if (colors & (1 << k)) g += "in vec4 v_Color" + std::to_string(k) + ";\n";
        for (int k = 0; k < 8; ++k)
            if (texs & (1 << k)) g += "in vec4 v_Tex" + std::to_string(k) + ";\n";
        g += Samplers(out);
        // o_Color0 is always declared at location 0. The other colour outputs are declared only
        // when the shader writes them, at their own location.
        g += "layout(location = 0) out vec4 o_Color0;\n";
        for (int k = 1; k < 4; ++k)
            if (d_.writesColor[k])
                g += "layout(location = " + std::to_string(k) + ") out vec4 o_Color" + std::to_string(k) + ";\n";
        g += "vec4 oDepth = vec4(0.0);\n";
        if (d_.indexesInputs) {
            g += "vec4 wendry_V(int i) {\n";
            // inputs can hold several usages for one register, so upper_bound moves on to the next
            // register number.
            for (auto it = d_.inputs.begin(); it != d_.inputs.end(); it = d_.inputs.upper_bound(it->first))
                g += "    if (i == " + std::to_string(it->first) + ") return " + PixelInput(it->first) + ";\n";
            g += "    return vec4(0.0);\n}\n";
        }
        return g;
    }

    // A declared ps_3_0 input register: the varying of its usage, or with several usages packed
    // into it, each component from the usage that holds it.
    std::string PixelInput(unsigned reg) const {
        // A register with a single usage is that usage's varying. Otherwise each component comes
        // from the last usage whose mask covers it, or from the first usage if none does. For
        // example, TEXCOORD1 in xy and TEXCOORD2 in zw give vec4(v_Tex1.x, v_Tex1.y, v_Tex2.z,
        // v_Tex2.w).
        auto [first, end] = d_.inputs.equal_range(reg);
        if (std::next(first) == end) return VaryingName(first->second);
        std::string e = "vec4(";
        for (int k = 0; k < 4; ++k) {
            auto holder = first;
            for (auto it = first; it != end; ++it)
                if (it->second.mask & (1 << k)) holder = it;
            e += (k ? ", " : "") + VaryingName(holder->second) + "." + kComponentLetters[k];
        }
        return e + ")";
    }

    // Functions carrying the Direct3D rules GLSL's built-ins do not follow exactly.
    std::string Helpers() const {
        // Each helper handles edge values by explicit cases rather than relying on the GLSL
        // built-in. rcp and rsq return exactly 1 for 1 and infinity for 0, and rsq and log work on
        // the absolute value. log of 0 gives the most negative float, pow with exponent 0 gives 1,
        // and nrm of a zero vector scales by the largest float. wendry_round rounds halves away
        // from zero, so -1.5 gives -2.
        std::string g =
            "const float wendry_inf = uintBitsToFloat(0x7F800000u);\n"
            "float wendry_rcp(float f) { return f == 1.0 ? 1.0 : (f == 0.0 ? wendry_inf : 1.0 / f); }\n"
            "float wendry_rsq(float f) { float a = abs(f); return a == 1.0 ? 1.0 : (a == 0.0 ? wendry_inf : inversesqrt(a)); }\n"
            "float wendry_log(float f) { float a = abs(f); return a == 0.0 ? -3.40282347e38 : log2(a); }\n"
            "float wendry_pow(float x, float y) { float a = abs(x); if (y == 0.0) return 1.0;"
            " if (a == 0.0) return y > 0.0 ? 0.0 : wendry_inf; return exp2(y * log2(a)); }\n"
            "vec4 wendry_nrm(vec4 v) { float l = dot(v.xyz, v.xyz); return v * (l == 0.0 ? 3.40282347e38 : inversesqrt(l)); }\n"
            "vec4 wendry_lit(vec4 s) { vec4 d = vec4(1.0, 0.0, 0.0, 1.0); float p = clamp(s.w, -127.9961, 127.9961);"
            " if (s.x > 0.0) { d.y = s.x; if (s.y > 0.0) d.z = wendry_pow(s.y, p); } return d; }\n"
            "ivec4 wendry_round(vec4 v) { return ivec4(sign(v) * floor(abs(v) + 0.5)); }\n";
        // Relative constant reads are emitted only in these shaders, so wendry_C is needed only
        // here.
        if (vs_ || sm3_) {
            // Out-of-range relative reads give zero; def'd registers override the uniforms.
            g += "vec4 wendry_C(int i) {\n";
            for (auto& [n, v] : d_.defF) g += "    if (i == " + std::to_string(n) + ") return k_c" + std::to_string(n) + ";\n";
            g += "    if (i < 0 || i >= " + std::to_string(d_.constCount) + ") return vec4(0.0);\n    return c[i];\n}\n";
        }
        // For example, depth p.z = 0 becomes -w and p.z = w stays w.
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
        return g;
    }

    // Outputs start at zero so a path that never writes them still gives a defined value. A pixel
    // shader that writes depth starts from the fragment's own depth.
    void Prologue() {
        if (vs_) {
            Line("v_Color0 = vec4(0.0); v_Color1 = vec4(0.0);");
            if (sm3_) Line("for (int i = 0; i < " + std::to_string(ShaderDescription::kVs3Outputs) + "; ++i) o[i] = vec4(0.0);");
            return;
        }
        Line("o_Color0 = vec4(0.0);");
        for (int k = 1; k < 4; ++k)
            if (d_.writesColor[k]) Line("o_Color" + std::to_string(k) + " = vec4(0.0);");
        if (d_.writesDepth) Line("oDepth = vec4(gl_FragCoord.z);");
    }

    void Epilogue() {
        if (!vs_) {
            if (d_.writesDepth) Line("gl_FragDepth = clamp(oDepth.x, 0.0, 1.0);");
            return;
        }
        // vs_3_0 outputs go to the varyings of their usage; position 0, fog 0 and point size 0
        // also drive what the 2_0 registers oPos, oFog and oPts drive.
        for (auto& [reg, io] : d_.outputs) {
            const std::string o = "o[" + std::to_string(reg) + "]", i = std::to_string(io.index);
            if (io.usage == kUsageColor && io.index < 2) Line("oD" + i + " = " + o + ";");
            else if (io.usage == kUsageTexCoord && io.index < 8) Line("oT" + i + " = " + o + ";");
            else Line(VaryingName(io) + " = " + o + ";");
            // Only index 0 of position, fog and point size feeds oPos, oFog or oPts.
            if (io.index != 0) continue;
            if (io.usage == kUsagePosition) Line("oPos = " + o + ";");
            else if (io.usage == kUsageFog) Line("oFog = " + o + ";");
            else if (io.usage == kUsagePSize) Line("oPts = " + o + ";");
        }
        if (sm3_) {
            // ps_3_0 takes colours as they are; the 2_0 colour registers are clamped.
            Line("v_Color0 = oD0;");
            Line("v_Color1 = oD1;");
        } else {
            Line("v_Color0 = clamp(oD0, 0.0, 1.0);");
            Line("v_Color1 = clamp(oD1, 0.0, 1.0);");
        }
        for (int k = 0; k < 8; ++k) Line("v_Tex" + std::to_string(k) + " = oT" + std::to_string(k) + ";");
        Line("v_Fog = oFog.x;");
        // This runs after every output copy, so a vs_3_0 position is fixed up too.
        Line("gl_Position = wendry_FixPosition(oPos);");
    }

    // Indents by four spaces per level of indent_.
    void Line(const std::string& s) {
        body_.append(static_cast<size_t>(indent_) * 4, ' ');
        body_ += s;
        body_ += '\n';
    }

    std::string RelIndex(const Operand& o) const {
        // A loop-relative address uses the counter of the innermost open loop. Its id is on
        // loopIds_ because EmitFlowControl pushes it at `loop`.
        if (o.relType == kRegLoop) return "aL" + std::to_string(loopIds_.empty() ? 0 : loopIds_.back());
        return std::string("a0.") + kComponentLetters[o.relComponent];
    }

    // The register as a vec4 expression, `offset` registers further on (matrix operands).
    std::string RegExpr(const Operand& o, unsigned offset = 0) const {
        const unsigned n = o.number + offset;
        const std::string num = std::to_string(n);
        switch (o.type) {
        case kRegTemp: return "r" + num;
        case kRegInput:
            // A relative input read goes through wendry_V, which returns zero for an undeclared
            // register.
            if (o.relative) return "wendry_V(" + RelIndex(o) + " + " + num + ")";
            if (vs_) return "a_" + num;
            if (sm3_) return PixelInput(n);
            // In a 2_0 pixel shader, input v<n> is a colour varying.
            return "v_Color" + num;
        case kRegMiscType:
            // Direct3D's vPos has integer pixel centres; the device's targets are stored top row
            // first, so GL's y already grows downwards like Direct3D's.
            return n == 0 ? "vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0)" : "vec4(gl_FrontFacing ? 1.0 : -1.0)";
        // In a pixel shader this register type is the texture coordinate register t<n>.
        case kRegAddr: return "v_Tex" + num;
        case kRegConst:
            if (o.relative) return "wendry_C(" + RelIndex(o) + " + " + num + ")";
            // A constant defined in the shader overrides the uniform of the same number.
            if (d_.defF.count(n)) return "k_c" + num;
            return "c[" + num + "]";
        default: return "vec4(0.0)";
        }
    }

    static std::string Modified(std::string e, uint8_t srcMod) {
        if (srcMod == kSrcNegate) return "(-" + e + ")";
        if (srcMod == kSrcAbs) return "abs(" + e + ")";
        if (srcMod == kSrcAbsNegate) return "(-abs(" + e + "))";
        return e;
    }

    std::string Src(const Operand& o, unsigned offset = 0) const {
        std::string e = RegExpr(o, offset);
        // The identity swizzle xyzw is left off.
        if (o.swizzle != 0xE4) e += "." + SwizzleLetters(o.swizzle);
        return Modified(e, o.srcMod);
    }

    // Scalar operations read the component the swizzle's first two bits select.
    std::string Scalar(const Operand& o) const { return Modified(RegExpr(o) + "." + kComponentLetters[o.swizzle & 3], o.srcMod); }

    // One component of p0 (the swizzle's first), maybe negated.
    std::string PredScalar(const Operand& o) const {
        const std::string e = std::string("p0.") + kComponentLetters[o.swizzle & 3];
        return o.srcMod == kSrcNot ? "!" + e : e;
    }

    std::string BoolExpr(const Operand& o) const {
        if (o.type == kRegPredicate) return PredScalar(o);
        auto it = d_.defB.find(o.number);
        // A boolean constant defined in the shader becomes a literal instead of a cb uniform.
        const std::string e = it != d_.defB.end() ? (it->second ? "true" : "false") : "cb[" + std::to_string(o.number) + "]";
        return o.srcMod == kSrcNot ? "!" + e : e;
    }

    std::string IntExpr(const Operand& o) const {
        auto it = d_.defI.find(o.number);
        // An integer constant defined in the shader becomes an ivec4 literal, taken as signed.
        if (it == d_.defI.end()) return "ci[" + std::to_string(o.number) + "]";
        const auto& v = it->second;
        return "ivec4(" + std::to_string(static_cast<int32_t>(v[0])) + ", " + std::to_string(static_cast<int32_t>(v[1])) + ", " +
               std::to_string(static_cast<int32_t>(v[2])) + ", " + std::to_string(static_cast<int32_t>(v[3])) + ")";
    }

    std::string DstName(const Operand& o) const {
        const std::string num = std::to_string(o.number);
        switch (o.type) {
        case kRegTemp: return "r" + num;
        case kRegRastOut: return o.number == 0 ? "oPos" : o.number == 1 ? "oFog" : "oPts";
        case kRegAttrOut: return "oD" + num;
        case kRegTexCrdOut:
            if (!sm3_) return "oT" + num;
            // vs_3_0 outputs are the o[] array. A relative write uses wendry_i, which Assign
            // declares in an enclosing block.
            return o.relative ? "o[wendry_i]" : "o[" + num + "]";
        case kRegColorOut: return "o_Color" + num;
        case kRegDepthOut: return "oDepth";
        case kRegAddr: return "a0";
        default: return "wendry_sink";
        }
    }

    // Saturation wraps the value before masking. A partial mask assigns only its components; for
    // example, mask xy gives name.xy = (value).xy. Predication blends old and new values per
    // component with mix over the masked p0 channels.
    void Assign(const Operand& dst, std::string value) {
        if (dst.resultMod & kResultSaturate) value = "clamp(" + value + ", 0.0, 1.0)";
        const std::string name = DstName(dst);
        const std::string m = MaskLetters(dst.mask);
        std::string statement;
        if (cur_ && cur_->predicated) {
            // Each written component keeps its old value where its predicate channel is false.
            const Operand& p = cur_->predicate;
            std::string pred = "p0";
            if (p.swizzle != 0xE4) pred += "." + SwizzleLetters(p.swizzle);
            if (p.srcMod == kSrcNot) pred = "not(" + pred + ")";
            statement = name + "." + m + " = mix(" + name + "." + m + ", (" + value + ")." + m + ", " + pred + "." + m + ");";
        } else if (dst.mask == 0xF) {
            statement = name + " = " + value + ";";
        } else {
            statement = name + "." + m + " = (" + value + ")." + m + ";";
        }
        // The braces keep wendry_i local, so two relative writes do not redeclare it.
        if (dst.relative) {
            // An address outside o0..o11 writes nothing.
            Line("{");
            ++indent_;
            Line("int wendry_i = " + RelIndex(dst) + " + " + std::to_string(dst.number) + ";");
            Line("if (wendry_i >= 0 && wendry_i < " + std::to_string(ShaderDescription::kVs3Outputs) + ") " + statement);
            --indent_;
            Line("}");
            return;
        }
        Line(statement);
    }

    std::string Cond(const Instruction& ins) const {
        return Scalar(ins.src[0]) + " " + CompareOp(ins.control) + " " + Scalar(ins.src[1]);
    }

    // 2D samplers take xy, cube and volume samplers take xyz. texldl uses w as the level, control
    // 1 divides the coordinate by w, and control 2 passes w as the bias.
    std::string TextureLoad(const Instruction& ins) const {
        const Operand* s = ins.src;
        const unsigned n = s[1].number;
        const uint8_t type = d_.samplerType[n];
        const bool twoD = type != kSamplerCube && type != kSamplerVolume;
        const std::string sampler = SamplerName(n);
        const std::string coord = Src(s[0]);
        const std::string c = twoD ? coord + ".xy" : coord + ".xyz";
        if (ins.opcode == kOpTexLdl) return "textureLod(" + sampler + ", " + c + ", " + coord + ".w)";
        if (ins.opcode == kOpTexLdd) {
            const std::string g = twoD ? ".xy" : ".xyz";
            return "textureGrad(" + sampler + ", " + c + ", " + Src(s[2]) + g + ", " + Src(s[3]) + g + ")";
        }
        if (ins.control == 1) return "texture(" + sampler + ", " + c + " / " + coord + ".w)";
        if (ins.control == 2) return "texture(" + sampler + ", " + c + ", " + coord + ".w)";
        return "texture(" + sampler + ", " + c + ")";
    }

    // An instruction as the statements that reproduce it.
    void Emit(const Instruction& ins) {
        // Flow control and the special writes produce their own lines. Anything else is assigned
        // only if Value computes something.
        cur_ = &ins;
        if (EmitFlowControl(ins) || EmitSpecialWrite(ins)) return;
        const std::string value = Value(ins);
        if (!value.empty()) Assign(ins.dst, value);
    }

    // The vec4 an arithmetic or texture instruction computes, before its destination's mask and
    // modifiers; empty for an instruction that computes nothing (dcl, def, comments, labels).
    std::string Value(const Instruction& ins) const {
        const Operand* s = ins.src;
        auto A = [&] { return Src(s[0]); };
        auto B = [&] { return Src(s[1]); };
        auto C = [&] { return Src(s[2]); };
        switch (ins.opcode) {
        case kOpMov: return A();
        case kOpAdd: return A() + " + " + B();
        case kOpSub: return A() + " - " + B();
        case kOpMad: return A() + " * " + B() + " + " + C();
        case kOpMul: return A() + " * " + B();
        // Scalar results are replicated to all four components, as the destination mask may pick
        // any of them.
        case kOpRcp: return "vec4(wendry_rcp(" + Scalar(s[0]) + "))";
        case kOpRsq: return "vec4(wendry_rsq(" + Scalar(s[0]) + "))";
        case kOpDp3: return "vec4(dot(" + A() + ".xyz, " + B() + ".xyz))";
        case kOpDp4: return "vec4(dot(" + A() + ", " + B() + "))";
        case kOpMin: return "min(" + A() + ", " + B() + ")";
        case kOpMax: return "max(" + A() + ", " + B() + ")";
        case kOpSlt: return "vec4(lessThan(" + A() + ", " + B() + "))";
        case kOpSge: return "vec4(greaterThanEqual(" + A() + ", " + B() + "))";
        case kOpExp: case kOpExpp: return "vec4(exp2(" + Scalar(s[0]) + "))";
        case kOpLog: case kOpLogp: return "vec4(wendry_log(" + Scalar(s[0]) + "))";
        case kOpLit: return "wendry_lit(" + A() + ")";
        case kOpDst: return "vec4(1.0, " + A() + ".y * " + B() + ".y, " + A() + ".z, " + B() + ".w)";
        // mix(c, b, a) is a * b + (1 - a) * c, which is lrp's result.
        case kOpLrp: return "mix(" + C() + ", " + B() + ", " + A() + ")";
        case kOpFrc: return "fract(" + A() + ")";
        case kOpM4x4: case kOpM4x3: case kOpM3x4: case kOpM3x3: case kOpM3x2: return MatrixProduct(ins);
        case kOpPow: return "vec4(wendry_pow(" + Scalar(s[0]) + ", " + Scalar(s[1]) + "))";
        case kOpCrs: return "vec4(cross(" + A() + ".xyz, " + B() + ".xyz), 0.0)";
        case kOpSgn: return "sign(" + A() + ")";
        case kOpAbs: return "abs(" + A() + ")";
        case kOpNrm: return "wendry_nrm(" + A() + ")";
        case kOpSinCos: {
            const std::string f = Scalar(s[0]);
            return "vec4(cos(" + f + "), sin(" + f + "), 0.0, 0.0)";
        }
        // Picks src1 per component where src0 >= 0, and src2 elsewhere.
        case kOpCmp: return "mix(" + C() + ", " + B() + ", greaterThanEqual(" + A() + ", vec4(0.0)))";
        case kOpDp2Add: return "vec4(" + A() + ".x * " + B() + ".x + " + A() + ".y * " + B() + ".y + " + Scalar(s[2]) + ")";
        case kOpDsx: return "dFdx(" + A() + ")";
        case kOpDsy: return "(-dFdy(" + A() + "))";  // D3D's y grows downwards
        case kOpTex: case kOpTexLdd: case kOpTexLdl: return TextureLoad(ins);
        default: return {};
        }
    }

    // m4x4, m4x3, m3x4, m3x3, m3x2: one dot product per row, each row a consecutive register.
    std::string MatrixProduct(const Instruction& ins) const {
        const Operand* s = ins.src;
        // Four-component forms take full dot products, three-component forms take xyz. Rows past
        // the count give 0; for example, m4x3 leaves w at 0.
        const bool four = ins.opcode == kOpM4x4 || ins.opcode == kOpM4x3;
        const unsigned rows = ins.opcode == kOpM4x4 || ins.opcode == kOpM3x4 ? 4 : ins.opcode == kOpM3x2 ? 2 : 3;
        std::string e = "vec4(";
        for (unsigned k = 0; k < 4; ++k) {
            if (k) e += ", ";
            if (k >= rows) e += "0.0";
            else if (four) e += "dot(" + Src(s[0]) + ", " + Src(s[1], k) + ")";
            else e += "dot(" + Src(s[0]) + ".xyz, " + Src(s[1], k) + ".xyz)";
        }
        return e + ")";
    }

    // The instructions that write something other than a plain destination: a0 (mova), p0
    // (setp), or nothing but a discard (texkill). False for any other instruction.
    bool EmitSpecialWrite(const Instruction& ins) {
        const Operand* s = ins.src;
        switch (ins.opcode) {
        case kOpMova: {
            const std::string m = MaskLetters(ins.dst.mask);
            // The address register gets the value rounded to the nearest integer, halves away from
            // zero.
            const std::string v = (ins.dst.resultMod & kResultSaturate) ? "clamp(" + Src(s[0]) + ", 0.0, 1.0)" : Src(s[0]);
            Line("a0." + m + " = wendry_round(" + v + ")." + m + ";");
            return true;
        }
        case kOpSetp: {
            // The table is indexed by the low three control bits. Entries 0 and 7 fall back to
            // equal.
            static const char* const kFn[] = {"equal", "greaterThan", "equal", "greaterThanEqual", "lessThan", "notEqual",
                                              "lessThanEqual", "equal"};
            const std::string m = MaskLetters(ins.dst.mask);
            Line("p0." + m + " = " + kFn[ins.control & 7] + "(" + Src(s[0]) + ", " + Src(s[1]) + ")." + m + ";");
            return true;
        }
        case kOpTexKill: {
            const std::string v = RegExpr(ins.dst);
            const std::string m = MaskLetters(ins.dst.mask);
            // A one-letter mask compares a float. Longer masks compare a vector of matching size
            // and discard if any component is negative.
            if (m.size() == 1) {
                Line("if (" + v + "." + m + " < 0.0) discard;");
            } else {
                const std::string t = "vec" + std::to_string(m.size());
                Line("if (any(lessThan(" + v + "." + m + ", " + t + "(0.0)))) discard;");
            }
            return true;
        }
        default: return false;
        }
    }

    // Branches, loops, breaks and calls, as GLSL blocks; false for any other instruction.
    bool EmitFlowControl(const Instruction& ins) {
        const Operand* s = ins.src;
        switch (ins.opcode) {
        case kOpIf: Line("if (" + BoolExpr(s[0]) + ") {"); ++indent_; return true;
        case kOpIfc: Line("if (" + Cond(ins) + ") {"); ++indent_; return true;
        case kOpElse: --indent_; Line("} else {"); ++indent_; return true;
        case kOpEndIf: --indent_; Line("}"); return true;
        case kOpRep: {
            const std::string v = "rep" + std::to_string(loopSerial_++);
            // The repeat count is clamped to 0 to 255.
            Line("for (int " + v + " = 0; " + v + " < clamp(" + IntExpr(s[0]) + ".x, 0, 255); ++" + v + ") {");
            ++indent_;
            return true;
        }
        case kOpEndRep: --indent_; Line("}"); return true;
        case kOpLoop: {
            const int id = loopSerial_++;
            const std::string n = std::to_string(id);
            Line("{");
            ++indent_;
            // The integer constant's x is the iteration count, y the first aL and z its step. For
            // example, (3, 0, 4) runs with aL equal to 0, 4 and 8.
            Line("ivec4 lp" + n + " = " + IntExpr(s[1]) + ";");
            Line("int aL" + n + " = lp" + n + ".y;");
            Line("for (int k" + n + " = 0; k" + n + " < clamp(lp" + n + ".x, 0, 255); ++k" + n + ", aL" + n + " += lp" + n + ".z) {");
            ++indent_;
            loopIds_.push_back(id);
            return true;
        }
        case kOpEndLoop:
            // endloop closes both the for and the block that holds lp<n> and aL<n>, in that order.
            loopIds_.pop_back();
            --indent_;
            Line("}");
            --indent_;
            Line("}");
            return true;
        case kOpBreak: Line("break;"); return true;
        case kOpBreakp: Line("if (" + PredScalar(s[0]) + ") break;"); return true;
        case kOpBreakc: Line("if (" + Cond(ins) + ") break;"); return true;
        case kOpCall: Line("sub_" + std::to_string(s[0].number) + "();"); return true;
        // The boolean is the second source; the first names the label.
        case kOpCallNz: Line("if (" + BoolExpr(s[1]) + ") sub_" + std::to_string(s[0].number) + "();"); return true;
        default: return false;
        }
    }

    void EmitBody(const Subroutine& sub) {
        // Writes instructions first up to but not including last, and never past the end of the
        // code.
        for (size_t i = sub.first; i < sub.last && i < code_.size(); ++i) Emit(code_[i]);
    }
};

}  // namespace

void WriteGlsl(const ShaderDescription& description, GlslDialect dialect, TranslatedShader& out) {
    Writer w(description, dialect);
    w.Run(out);
}

}  // namespace wendry::shader
