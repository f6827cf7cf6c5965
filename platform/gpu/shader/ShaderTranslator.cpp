// Direct3D 9 shader token streams to GLSL 3.30: parsing, validation and code generation.
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::shader {

TranslatedShader TranslateShader(const uint32_t* tokens, size_t count) {
    TranslatedShader out;
    (void)tokens;
    (void)count;
    out.error = "shader translation not available yet";
    return out;
}

}  // namespace wendry::shader
