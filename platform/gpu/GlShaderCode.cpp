// Translating and compiling a shader's code (see GlShaderCode.h).
#include "platform/gpu/GlShaderCode.h"

#include <cstdio>

#include "platform/gpu/GlPixelUniforms.h"
#include "platform/gpu/GlProgramBinaryCache.h"
#include "platform/gpu/GlAlphaTest.h"
#include "platform/gpu/GlShaderSupport.h"
#include "platform/gpu/SourceAlphaIsOne.h"
#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {
namespace {

// The stream as GLSL this device draws as Direct3D would: translated, of the stage asked for,
// and not refused by GlShaderRefusal.
bool Translate(shader::Stage stage, const shader::DecodedShader& decoded, shader::GlslDialect dialect,
               shader::TranslatedShader& translated, std::string& error) {
    translated = shader::TranslateShader(decoded, dialect);
    if (!translated.ok) {
        error = translated.error.empty() ? "the shader translator rejected the stream" : translated.error;
        return false;
    }
    if (translated.stage != stage) {
        error = "a shader of the other kind";
        return false;
    }
    error = GlShaderRefusal(translated);
    return error.empty();
}

// A GL shader object for the source; 0, with the driver's log in error, when it does not compile.
GLuint CompileGlsl(shader::Stage stage, const std::string& source, std::string& error) {
    const GLuint object = glCreateShader(stage == shader::Stage::Pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const char* text = source.c_str();
    glShaderSource(object, 1, &text, nullptr);
    glCompileShader(object);
    GLint ok = GL_FALSE;
    glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (ok) return object;
    char log[2048] = {};
    glGetShaderInfoLog(object, sizeof log, nullptr, log);
    error = std::string("GLSL compile failed: ") + log;
#ifndef NDEBUG
    std::fprintf(stderr, "%s\n%s\n", error.c_str(), source.c_str());
#endif
    glDeleteShader(object);
    return 0;
}

}  // namespace

bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error, shader::GlslDialect dialect) {
    // Decoded once for the translator and for the alpha analysis.
    const shader::DecodedShader decoded = shader::DecodeShader(tokens, count);
    shader::TranslatedShader translated;
    if (!Translate(stage, decoded, dialect, translated, error)) return false;
    const bool pixel = stage == shader::Stage::Pixel;
    // A pixel shader carries the alpha test too (GlAlphaTest.h): Direct3D applies it after shaders.
    std::string source = pixel ? GlAddAlphaTest(GlRenamePixelUniforms(translated.glsl)) : translated.glsl;
    const uint64_t sourceHash = GlSourceHash(source);
    GLuint object = 0;
    // Source the program cache saw compile on this driver is compiled only when a program that
    // uses it is not in the cache.
    GlProgramBinaryCache& cache = GlProgramBinaryCache::Shared();
    if (!cache.Knows(sourceHash)) {
        object = CompileGlsl(stage, source, error);
        if (!object) return false;
        cache.NoteCompiled(sourceHash);
    }
    code.id = id;
    code.shader = object;
    code.source = std::move(source);
    code.sourceHash = sourceHash;
    code.inputs = std::move(translated.inputs);
    code.samplers = std::move(translated.samplers);
    code.alphaOne = pixel && PixelShaderWritesAlphaOne(decoded);
    return true;
}

}  // namespace wendry::gpu
