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
    GLuint shader = 0;    // compiled GL shader object
    std::vector<shader::ShaderInput> inputs;
    std::vector<uint8_t> samplers;
    bool alphaOne = false;  // a pixel shader that provably writes alpha 1 (PixelShaderWritesAlphaOne)
};

// Translates and compiles; false (with the reason in error) for a stream the translator rejects
// or GLSL the driver does not compile. Pixel shaders have their constant uniforms renamed
// (GlRenamePixelUniforms) so they can link with a vertex shader that declares the same names.
bool CompileShaderCode(shader::Stage stage, const DWORD* tokens, size_t count, uint32_t id, GlShaderCode& code,
                       std::string& error);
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
