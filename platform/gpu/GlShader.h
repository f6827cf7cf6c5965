#pragma once
// Vertex and pixel shaders of the GL device: the token stream translated to GLSL by
// platform/gpu/shader and compiled once at creation. Programs are linked per (vertex, pixel)
// pair on first use by GlProgramCache.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/gpu/GlResource.h"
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
    bool alphaOne = false;  // a pixel shader that provably writes alpha 1 (GlWritesAlphaOne)
};

// Translates and compiles; false (with the reason in error) for a stream the translator rejects
// or GLSL the driver does not compile. GLSL that the on-disk program cache saw compile on this
// driver is not compiled here (see GlProgramBinaryCache.h). Pixel shaders have their constant uniforms renamed
// (GlRenamePixelUniforms) so they can link with a vertex shader that declares the same names.
bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error);
// Whether a pixel shader provably writes 1 to oC0's alpha: straight-line code (no flow control
// or predication) whose last write to oC0.w moves a constant 1 there from a def, directly or
// through temporaries. The device leaves blending off for such a shader where blending at
// source alpha 1 gives the source (the game's bloom and shockwave passes).
bool GlWritesAlphaOne(const uint32_t* tokens, size_t count);
// c/ci/cb -> ps_c/ps_ci/ps_cb, whole identifiers only.
std::string GlRenamePixelUniforms(const std::string& glsl);

template <class Interface>
class GlShader final : public GlResource<Interface> {
public:
    GlShader(GlDevice* device, GlShaderCode code) : GlResource<Interface>(device), code_(std::move(code)) {}
    ~GlShader() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    const GlShaderCode& Code() const { return code_; }

private:
    GlShaderCode code_;
};

using GlVertexShader = GlShader<IDirect3DVertexShader9>;
using GlPixelShader = GlShader<IDirect3DPixelShader9>;

}  // namespace wendry::gpu
