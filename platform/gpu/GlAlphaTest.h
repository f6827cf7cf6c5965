#pragma once
// Direct3D's alpha test (D3DRS_ALPHATESTENABLE, ALPHAFUNC, ALPHAREF) after a translated pixel
// shader: it applies to whatever the pixel stage writes to oC0, shader or not. The fixed-function
// variants compile the comparison in (GlPixelKey::alphaFunc); a translated shader gets one
// epilogue driven by uniforms instead, so that changing the test needs no new program.
#include <string>

namespace wendry::gpu {

// The translated pixel shader's GLSL with its main() renamed and a main() that calls it and
// then discards the fragment unless oC0's alpha, as an 8-bit target stores it, passes
// `u_AlphaFunc` (a D3DCMPFUNC; any value outside NEVER..GREATEREQUAL passes) against
// `u_AlphaRef` (0..255).
std::string GlAddAlphaTest(const std::string& glsl);

}  // namespace wendry::gpu
