#pragma once
// A shader's code as the GL device keeps it: the token stream translated by platform/gpu/shader,
// checked against what the device draws (GlShaderSupport.h) and compiled once at creation.
// GlProgramCache links it with the other stage on first use.
#include "platform/gpu/GlApi.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::gpu {

// The translated, compiled code both shader kinds share.
struct GlShaderCode {
    uint32_t id = 0;      // unique among the device's shaders and fixed-function variants
    // The compiled GL shader object; 0 while compiling is put off because the on-disk program
    // cache knows the source (GlProgramCache compiles it if a program is not found there).
    mutable GLuint shader = 0;
    std::string source;       // the GLSL handed to the driver
    uint64_t sourceHash = 0;  // GlSourceHash(source)
    std::vector<shader::ShaderInput> inputs;
    std::vector<uint8_t> samplers;
    bool alphaOne = false;  // a pixel shader that provably writes alpha 1 (PixelShaderWritesAlphaOne)
};

// Translates and compiles; false (with the reason in error) for a stream the translator rejects,
// one the device refuses (GlShaderRefusal) or GLSL the driver does not compile. GLSL that the
// on-disk program cache saw compile on this driver is not compiled here (GlProgramBinaryCache.h). Pixel shaders
// have their constant uniforms renamed (GlRenamePixelUniforms) so they can link with a vertex
// shader that declares the same names.
// `dialect` is the GLSL of the context's profile (GlProfile.h).
bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error, shader::GlslDialect dialect = shader::GlslDialect::Glsl330);

}  // namespace wendry::gpu
