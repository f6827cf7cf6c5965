#pragma once
// Vertex and pixel shader objects of the GL device: the Direct3D interfaces over a shader's
// compiled code (GlShaderCode.h). Programs are linked per (vertex, pixel) pair on first use by
// GlProgramCache; destroying a shader drops the programs that use it.
#include <utility>

#include "platform/gpu/GlResource.h"
#include "platform/gpu/GlShaderCode.h"

namespace wendry::gpu {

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
