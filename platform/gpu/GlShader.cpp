// Shader objects of the GL device: translation, compilation and the pixel-uniform renaming.
#include "platform/gpu/GlShader.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgramBinaryCache.h"
#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {

// Copies the GLSL in one left-to-right pass. Each identifier is read whole, so only the exact
// words c, ci and cb get the ps_ prefix. For example, "c[3].x * cb[0] + color.c" becomes
// "ps_c[3].x * ps_cb[0] + color.c": color is a different word, and the c after the dot is a
// member.
std::string GlRenamePixelUniforms(const std::string& glsl) {
    std::string out;
    out.reserve(glsl.size() + 64);
    size_t i = 0;
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
    auto identChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < glsl.size()) {
        // An identifier starts with a letter or an underscore; a digit here starts a number and is
        // handled below.
        if (identChar(glsl[i]) && !std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            size_t j = i;
            while (j < glsl.size() && identChar(glsl[j])) ++j;
            const std::string word = glsl.substr(i, j - i);
            // A word straight after '.' is a member or swizzle (v.c), not a uniform, and keeps its
            // name.
            const bool member = i > 0 && glsl[i - 1] == '.';
            if (!member && (word == "c" || word == "ci" || word == "cb")) out += "ps_";
            out += word;
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            // Numbers such as 1e5 or 0x1F must not be split into identifiers.
            while (i < glsl.size() && identChar(glsl[i])) out += glsl[i++];
        } else {
            // Operators, whitespace and punctuation pass through unchanged.
            out += glsl[i++];
        }
    }
    return out;
}

// Translates, checks the stage, renames pixel uniforms, hashes, then compiles if the binary cache
// does not know the source. Every failure returns before code is touched, so a failed call leaves
// code as it was.
bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error) {
    shader::TranslatedShader translated = shader::TranslateShader(tokens, count);
    if (!translated.ok) {
        error = translated.error.empty() ? "the shader translator rejected the stream" : translated.error;
        return false;
    }
    // A vertex stream handed in as a pixel shader (or the reverse) translates fine but must not be
    // accepted.
    if (translated.stage != stage) {
        error = "a shader of the other kind";
        return false;
    }
    // The renaming happens before hashing, so sourceHash covers exactly the text the driver
    // compiles and the program cache later keys on.
    std::string source = stage == shader::Stage::Pixel ? GlRenamePixelUniforms(translated.glsl) : translated.glsl;
    const uint64_t sourceHash = GlSourceHash(source);
    GLuint object = 0;
    // Source the program cache saw compile on this driver is compiled only when a program
    // that uses it is not in the cache.
    if (!GlProgramBinaryCache::Shared().Knows(sourceHash)) {
        object = glCreateShader(stage == shader::Stage::Pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        const char* text = source.c_str();
        glShaderSource(object, 1, &text, nullptr);
        glCompileShader(object);
        GLint ok = GL_FALSE;
        glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // Zero-filled and bounded by sizeof, so the log is terminated even when the driver
            // writes nothing or truncates it.
            char log[2048] = {};
            glGetShaderInfoLog(object, sizeof log, nullptr, log);
            error = std::string("GLSL compile failed: ") + log;
#ifndef NDEBUG
            std::fprintf(stderr, "%s\n%s\n", error.c_str(), source.c_str());
#endif
            // The failed object is deleted here, so a false return leaves no GL shader behind.
            glDeleteShader(object);
            return false;
        }
        // Records that this source compiled on this driver, so a later creation of the same source
        // can skip compiling.
        GlProgramBinaryCache::Shared().NoteCompiled(sourceHash);
    }
    code.id = id;
    // Stays 0 when the cache knew the hash; GlProgramCache compiles the source later if it has to
    // link from source.
    code.shader = object;
    code.source = std::move(source);
    code.sourceHash = sourceHash;
    code.inputs = std::move(translated.inputs);
    code.samplers = std::move(translated.samplers);
    // The token stream is decoded again for the analysis; vertex shaders always get false.
    code.alphaOne = stage == shader::Stage::Pixel && GlWritesAlphaOne(tokens, count);
    return true;
}

bool GlWritesAlphaOne(const uint32_t* tokens, size_t count) {
    using namespace shader;
    const DecodedShader decoded = DecodeShader(tokens, count);
    if (!decoded.ok || decoded.stage != Stage::Pixel) return false;
    // Constants at or above 256 and temporaries at or above 32 are not tracked, so reading one
    // counts as not 1.
    constexpr int kConsts = 256, kTemps = 32;
    bool defined[kConsts] = {};
    uint32_t values[kConsts][4] = {};
    for (const Instruction& ins : decoded.code)
        if (ins.opcode == kOpDef && ins.hasDst && ins.dst.type == kRegConst && ins.dst.number < kConsts) {
            defined[ins.dst.number] = true;
            // Raw bits of all four components are kept; they are read back as a float only for the
            // component a mov selects.
            std::memcpy(values[ins.dst.number], ins.values, sizeof ins.values);
        }
    bool tempOne[kTemps] = {};  // the temporary's w holds exactly 1
    bool written = false, one = false;
    for (const Instruction& ins : decoded.code) {
        switch (ins.opcode) {
        // Declarations, definitions and comments do not run per pixel, so they neither write w nor
        // end the analysis.
        case kOpComment: case kOpDcl: case kOpNop: case kOpDef: case kOpDefI: case kOpDefB: case kOpEnd:
            continue;
        // With any flow control, the last write in stream order may not be the last one executed,
        // so the answer is no.
        case kOpCall: case kOpCallNz: case kOpLoop: case kOpRet: case kOpEndLoop: case kOpLabel: case kOpRep:
        case kOpEndRep: case kOpIf: case kOpIfc: case kOpElse: case kOpEndIf: case kOpBreak: case kOpBreakc:
        case kOpBreakp:
            return false;
        default: break;
        }
        // A predicated write may or may not happen, so the value of w afterwards is unknown.
        if (ins.predicated) return false;
        // Only writes that include w (mask bit 8) matter; mov oC0.xyz, r0 leaves the earlier
        // verdict on w in place.
        if (!ins.hasDst || !(ins.dst.mask & 8)) continue;
        if (ins.dst.relative) return false;
        bool wOne = false;
        // Only a plain mov is followed. An add, a mul or a negated source counts as not 1, even
        // when it would produce 1.
        if (ins.opcode == kOpMov && ins.srcCount == 1 && ins.src[0].srcMod == 0 && !ins.src[0].relative) {
            const Operand& src = ins.src[0];
            // Bits 6 and 7 pick w's source. With the identity swizzle .xyzw (0xE4), (0xE4 >> 6) &
            // 3 = 3 selects w; with .xxxx it is 0 and selects x.
            const int component = (src.swizzle >> 6) & 3;  // the source channel that lands in w
            if (src.type == kRegConst && src.number < kConsts && defined[src.number]) {
                float value = 0;
                std::memcpy(&value, &values[src.number][component], sizeof value);
                wOne = value == 1.0f;
            } else if (src.type == kRegTemp && src.number < kTemps && component == 3) {
                wOne = tempOne[src.number];
            }
        }
        // Every write to a temporary's w sets or clears its flag, so a later non-mov write makes
        // it unknown again.
        if (ins.dst.type == kRegTemp && ins.dst.number < kTemps) tempOne[ins.dst.number] = wOne;
        if (ins.dst.type == kRegColorOut && ins.dst.number == 0) {
            written = true;
            one = wOne;
        }
    }
    // A shader that never writes oC0.w gets false.
    return written && one;
}

// Makes the context current first, because both steps below use GL. Programs linked with this id
// are dropped before the shader object is deleted. The object can be 0 when compiling was put off.
template <class Interface>
GlShader<Interface>::~GlShader() {
    this->device_->MakeCurrent();
    this->device_->ForgetShader(code_.id);
    if (code_.shader) glDeleteShader(code_.shader);
}

template <class Interface>
HRESULT GlShader<Interface>::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller gets its own reference and must release it.
    this->device_->AddRef();
    *device = this->device_;
    return D3D_OK;
}

// The members of the template are defined only in this file, so both shader kinds are instantiated
// here for other files to link against.
template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

}  // namespace wendry::gpu
