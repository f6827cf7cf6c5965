// The alpha-test epilogue of translated pixel shaders (see GlAlphaTest.h).
#include "platform/gpu/GlAlphaTest.h"

namespace wendry::gpu {
namespace {

// D3DCMP_NEVER = 1 .. D3DCMP_GREATEREQUAL = 7; ALWAYS (8), and the device's "off", pass.
const char* kEpilogue = R"(uniform int u_AlphaFunc;
uniform float u_AlphaRef;
void main() {
    wendry_ShaderMain();
    if (u_AlphaFunc >= 1 && u_AlphaFunc <= 7) {
        float a = floor(clamp(o_Color0.a, 0.0, 1.0) * 255.0 + 0.5);
        bool pass = u_AlphaFunc == 2 ? a < u_AlphaRef
                  : u_AlphaFunc == 3 ? a == u_AlphaRef
                  : u_AlphaFunc == 4 ? a <= u_AlphaRef
                  : u_AlphaFunc == 5 ? a > u_AlphaRef
                  : u_AlphaFunc == 6 ? a != u_AlphaRef
                  : u_AlphaFunc == 7 ? a >= u_AlphaRef
                  : false;
        if (!pass) discard;
    }
}
)";

}  // namespace

std::string GlAddAlphaTest(const std::string& glsl) {
    static const std::string kMain = "void main()";
    const size_t at = glsl.find(kMain);
    if (at == std::string::npos) return glsl;
    std::string out = glsl;
    out.replace(at, kMain.size(), "void wendry_ShaderMain()");
    out += kEpilogue;
    return out;
}

}  // namespace wendry::gpu
