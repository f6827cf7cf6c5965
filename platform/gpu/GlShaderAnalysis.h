#pragma once
// What the GL device learns from a pixel shader's tokens beyond its translation (internal to
// platform/gpu, no GL calls).
#include <cstddef>
#include <cstdint>

namespace wendry::gpu {

// Whether a pixel shader provably writes 1 to oC0's alpha: straight-line code (no flow control
// or predication) whose last write to oC0.w moves a constant 1 there from a def, directly or
// through temporaries. The device leaves blending off for such a shader where blending at
// source alpha 1 gives the source (the game's bloom and shockwave passes).
bool GlWritesAlphaOne(const uint32_t* tokens, size_t count);

}  // namespace wendry::gpu
