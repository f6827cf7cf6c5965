#pragma once
// The pixel stage's constant uniforms under names of their own (internal to platform/gpu, no GL
// calls). The translator gives both stages `c`, `ci` and `cb`; GL links the stages into one
// program whose uniforms share one namespace, so the pixel stage's become ps_c, ps_ci and ps_cb.
#include <string>

namespace wendry::gpu {

// c/ci/cb -> ps_c/ps_ci/ps_cb, whole identifiers only (not members such as v.c, not inside
// numbers such as 1e5 or 0x1C).
std::string GlRenamePixelUniforms(const std::string& glsl);

}  // namespace wendry::gpu
