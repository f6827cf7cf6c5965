#pragma once
// Direct3D 9 enumerations to their OpenGL counterparts, and the checks of which Direct3D states
// the device knows (internal to platform/gpu). Unknown values map to the Direct3D default.
#include "platform/gpu/GlApi.h"

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {

bool KnownRenderState(DWORD state);
bool KnownStageState(DWORD type);
GLenum BlendFactor(DWORD blend);
GLenum BlendEquation(DWORD op);
GLenum CompareFunc(DWORD func);
GLenum AddressMode(DWORD mode);
// A GL sampler object set from the D3DSAMP_* states of one sampler (indexed by the state), as
// far as the profile has them: ES has no border colour (the device refuses BORDER addressing
// there) and no level-of-detail bias on samplers.
void SetSamplerParameters(GLuint sampler, const DWORD* states, const GlProfile& profile);
// D3DCOLOR (A8R8G8B8) to RGBA floats in 0..1.
void ColorToFloats(D3DCOLOR color, float out[4]);
// Vertices a primitive count needs (0 for an unknown type).
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives);
GLenum GlMode(D3DPRIMITIVETYPE type);

}  // namespace wendry::gpu
