#pragma once
// The four samplers a vs_3_0 reads with texldl (D3DVERTEXTEXTURESAMPLER0-3), internal to
// platform/gpu: their textures, their own sampler states and GL sampler objects, bound to texture
// units of their own (kVertexTextureUnit0 + n) so they never share a unit with the pixel stages.
// The translator names them vs_s0..vs_s3; GlProgramCache points those uniforms at the units.
#include "platform/gpu/GlApi.h"

#include "platform/gpu/D3D9.h"

namespace wendry::gpu {

class GlTexture;
struct GlProfile;

// Pixel samplers use units 0-15, as a pixel shader's s<n> does; GL 3.3 guarantees 48 units in
// all and 16 readable from a vertex shader, so 16-19 are always there.
inline constexpr int kVertexTextureUnit0 = 16;
inline constexpr int kVertexSamplers = 4;

// The vertex sampler a SetTexture / SetSamplerState number names, or -1 for any other number.
int VertexSamplerIndex(DWORD sampler);

class GlVertexTextures {
public:
    GlVertexTextures() = default;
    GlVertexTextures(const GlVertexTextures&) = delete;
    GlVertexTextures& operator=(const GlVertexTextures&) = delete;

    // GL objects are made and deleted with the device's context current; samplers are set as
    // the profile has them (GlProfile.h).
    void Initialize(const GlProfile& profile);
    void Destroy();  // also drops the texture bindings

    // Direct3D's defaults, as for the pixel samplers.
    void SetDefaults();
    DWORD State(int index, D3DSAMPLERSTATETYPE type) const { return states_[index][type]; }
    void SetState(int index, D3DSAMPLERSTATETYPE type, DWORD value);
    GlTexture* Texture(int index) const { return textures_[index]; }
    void SetTexture(int index, GlTexture* texture);

    // Sends changed sampler states to GL, then binds samplers and textures to their units. A unit
    // that holds the current render target gets its bit in feedbackUnits (the copy is read).
    void Apply(const GlTexture* renderTarget, int& feedbackUnits);
    // GL's bindings may have been changed behind our back: every unit is bound again.
    void ForgetBindings();

private:
    const GlProfile* profile_ = nullptr;
    GlTexture* textures_[kVertexSamplers] = {};
    DWORD states_[kVertexSamplers][12] = {};
    GLuint samplers_[kVertexSamplers] = {};
    GLuint bound_[kVertexSamplers] = {};      // texture bound on each unit; ~0 when unknown
    bool samplersBound_ = false;
    bool statesDirty_ = true;
};

}  // namespace wendry::gpu
