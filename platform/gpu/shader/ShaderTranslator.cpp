// Token stream to GLSL in three steps: DecodeShader splits the stream into instructions,
// ValidateShader checks them against the profile and describes the shader, WriteGlsl writes
// the GLSL from that description. A stream that fails any step yields a message and no GLSL.
#include "platform/gpu/shader/ShaderTranslator.h"

#include "platform/gpu/shader/GlslWriter.h"
#include "platform/gpu/shader/ShaderBytecode.h"
#include "platform/gpu/shader/ShaderValidator.h"

namespace wendry::shader {

const char* GlslPreamble(GlslDialect dialect) {
    if (dialect == GlslDialect::Glsl330) return "#version 330 core\n";
    // ES has no default float precision in fragment shaders and defaults to mediump integers
    // and lowp samplers; highp everywhere computes as desktop GLSL does.
    return "#version 300 es\n"
           "precision highp float;\nprecision highp int;\n"
           "precision highp sampler2D;\nprecision highp samplerCube;\nprecision highp sampler3D;\n";
}

TranslatedShader TranslateShader(const uint32_t* tokens, size_t count, GlslDialect dialect) {
    return TranslateShader(DecodeShader(tokens, count), dialect);
}

TranslatedShader TranslateShader(const DecodedShader& d, GlslDialect dialect) {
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
    WriteGlsl(description, dialect, out);
    out.ok = true;
    return out;
}

}  // namespace wendry::shader
