// The vertex texture samplers of the GL device (see GlVertexTextures.h).
#include "platform/gpu/GlVertexTextures.h"

#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"

namespace wendry::gpu {

// D3DVERTEXTEXTURESAMPLER0 to D3DVERTEXTEXTURESAMPLER3 map to 0 to 3. Pixel sampler numbers fall
// below that range and give -1.
int VertexSamplerIndex(DWORD sampler) {
    if (sampler < D3DVERTEXTEXTURESAMPLER0 || sampler > D3DVERTEXTEXTURESAMPLER3) return -1;
    return int(sampler - D3DVERTEXTEXTURESAMPLER0);
}

// Clearing the bindings and marking the states dirty makes the first Apply send every state and
// bind every unit.
void GlVertexTextures::Initialize(const GlProfile& profile) {
    profile_ = &profile;
    glGenSamplers(kVertexSamplers, samplers_);
    ForgetBindings();
    statesDirty_ = true;
}

// A zero first name means the samplers were never generated or are already deleted. Zeroing them
// afterwards makes a second Destroy delete nothing.
void GlVertexTextures::Destroy() {
    for (GlTexture*& texture : textures_) Rebind<GlTexture>(texture, nullptr);
    if (samplers_[0]) glDeleteSamplers(kVertexSamplers, samplers_);
    for (GLuint& sampler : samplers_) sampler = 0;
}

void GlVertexTextures::SetDefaults() {
    for (DWORD* ss : states_) {
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    statesDirty_ = true;
}

void GlVertexTextures::SetState(int index, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Writing an unchanged value leaves statesDirty_ alone, so Apply does not resend all four
    // samplers' parameters.
    if (states_[index][type] == value) return;
    states_[index][type] = value;
    statesDirty_ = true;
}

void GlVertexTextures::SetTexture(int index, GlTexture* texture) { Rebind(textures_[index], texture); }

void GlVertexTextures::ForgetBindings() {
    samplersBound_ = false;
    // The ~0u marker counts as "unknown", so the name comparison in Apply fails and each unit is
    // bound again.
    for (GLuint& name : bound_) name = ~0u;
}

void GlVertexTextures::Apply(const GlTexture* renderTarget, int& feedbackUnits) {
    if (statesDirty_) {
        for (int n = 0; n < kVertexSamplers; ++n) SetSamplerParameters(samplers_[n], states_[n], *profile_);
        statesDirty_ = false;
    }
    // The sampler objects stay on units kVertexTextureUnit0 onwards until ForgetBindings, so they
    // are bound only once per forget.
    if (!samplersBound_) {
        for (int n = 0; n < kVertexSamplers; ++n) glBindSampler(GLuint(kVertexTextureUnit0 + n), samplers_[n]);
        samplersBound_ = true;
    }
    bool switched = false;
    for (int n = 0; n < kVertexSamplers; ++n) {
        const GLuint name = textures_[n] ? textures_[n]->Name() : 0;
        // Sampling the target being drawn into is undefined in GL: the unit reads the copy of
        // the target that the draw makes first, as a pixel stage would.
        if (renderTarget && textures_[n] == renderTarget) {
            feedbackUnits |= 1 << (kVertexTextureUnit0 + n);
            // The unit's binding is left untouched but marked unknown. Once the texture stops
            // being the render target, the next Apply binds it properly.
            bound_[n] = ~0u;
            continue;
        }
        if (bound_[n] == name) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + kVertexTextureUnit0 + n));
        glBindTexture(GL_TEXTURE_2D, name);
        bound_[n] = name;
        switched = true;
    }
    // Units are switched only through glActiveTexture, so unit 0 is made active again whenever any
    // vertex unit was selected.
    if (switched) glActiveTexture(GL_TEXTURE0);
}

}  // namespace wendry::gpu
