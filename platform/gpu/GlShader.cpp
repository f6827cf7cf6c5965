// Shader objects of the GL device: translation, compilation and the pixel-uniform renaming.
#include "platform/gpu/GlShader.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/gpu/GlAlphaTest.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/SourceAlphaIsOne.h"
#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {

std::string GlRenamePixelUniforms(const std::string& glsl) {
    std::string out;
    out.reserve(glsl.size() + 64);
    size_t i = 0;
    auto identChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < glsl.size()) {
        if (identChar(glsl[i]) && !std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            size_t j = i;
            while (j < glsl.size() && identChar(glsl[j])) ++j;
            const std::string word = glsl.substr(i, j - i);
            const bool member = i > 0 && glsl[i - 1] == '.';
            if (!member && (word == "c" || word == "ci" || word == "cb")) out += "ps_";
            out += word;
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            // Numbers such as 1e5 or 0x1F must not be split into identifiers.
            while (i < glsl.size() && identChar(glsl[i])) out += glsl[i++];
        } else {
            out += glsl[i++];
        }
    }
    return out;
}

bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error) {
    // Decoded once for the translator and for the alpha analysis.
    const shader::DecodedShader decoded = shader::DecodeShader(tokens, count);
    shader::TranslatedShader translated = shader::TranslateShader(decoded);
    if (!translated.ok) {
        error = translated.error.empty() ? "the shader translator rejected the stream" : translated.error;
        return false;
    }
    if (translated.stage != stage) {
        error = "a shader of the other kind";
        return false;
    }
    const std::string source = stage == shader::Stage::Pixel ? GlAddAlphaTest(GlRenamePixelUniforms(translated.glsl)) : translated.glsl;
    const GLuint object = glCreateShader(stage == shader::Stage::Pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const char* text = source.c_str();
    glShaderSource(object, 1, &text, nullptr);
    glCompileShader(object);
    GLint ok = GL_FALSE;
    glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(object, sizeof log, nullptr, log);
        error = std::string("GLSL compile failed: ") + log;
#ifndef NDEBUG
        std::fprintf(stderr, "%s\n%s\n", error.c_str(), source.c_str());
#endif
        glDeleteShader(object);
        return false;
    }
    code.id = id;
    code.shader = object;
    code.inputs = std::move(translated.inputs);
    code.samplers = std::move(translated.samplers);
    code.alphaOne = stage == shader::Stage::Pixel && PixelShaderWritesAlphaOne(decoded);
    return true;
}

template <class Interface>
GlShader<Interface>::~GlShader() {
    this->device_->MakeCurrent();
    this->device_->ForgetShader(code_.id);
    if (code_.shader) glDeleteShader(code_.shader);
}

template <class Interface>
HRESULT GlShader<Interface>::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device_->AddRef();
    *device = this->device_;
    return D3D_OK;
}

template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

}  // namespace wendry::gpu
