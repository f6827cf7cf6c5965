// Token stream to GLSL in three steps: DecodeShader splits the stream into instructions,
// ValidateShader checks them against the profile and describes the shader, WriteGlsl writes
// the GLSL from that description. A stream that fails any step yields a message and no GLSL.
#include "platform/gpu/shader/ShaderTranslator.h"

#include "platform/gpu/shader/GlslWriter.h"
#include "platform/gpu/shader/ShaderBytecode.h"
#include "platform/gpu/shader/ShaderValidator.h"

namespace wendry::shader {

TranslatedShader TranslateShader(const uint32_t* tokens, size_t count) {
    return TranslateShader(DecodeShader(tokens, count));
}

TranslatedShader TranslateShader(const DecodedShader& d) {
    TranslatedShader out;
    out.stage = d.stage;
    out.major = d.major;
    out.minor = d.minor;
    if (!d.ok) {
        out.error = d.error;
        return out;
    }
    out.tokenCount = d.tokenCount;
    ShaderDescription description;
    if (!ValidateShader(d, description, out.error)) return out;
    WriteGlsl(description, out);
    out.ok = true;
    return out;
}

}  // namespace wendry::shader
