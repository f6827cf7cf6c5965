// What the GL device runs of a translated shader (see GlShaderSupport.h).
#include "platform/gpu/GlShaderSupport.h"

#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::gpu {

// Walks the samplers in declaration order and returns the first reason found, or an empty string
// when there is none. A sampler with no type entry counts as unknown and is accepted.
std::string GlShaderRefusal(const shader::TranslatedShader& shader) {
    const bool pixel = shader.stage == shader::Stage::Pixel;
    for (size_t k = 0; k < shader.samplers.size(); ++k) {
        const std::string name = "s" + std::to_string(shader.samplers[k]);
        const uint8_t type = k < shader.samplerTypes.size() ? shader.samplerTypes[k] : shader::kSamplerUnknown;
        if (type == shader::kSamplerCube || type == shader::kSamplerVolume)
            return "sampler " + name + " is a " + (type == shader::kSamplerCube ? "cube" : "volume") +
                   " sampler; this device has 2D textures only";
        // Only pixel samplers are limited: s7 passes and s8 is refused. Vertex sampler numbers are
        // not checked here.
        if (pixel && shader.samplers[k] >= 8)
            return "sampler " + name + " is beyond the eight texture stages this device binds (s0-s7)";
    }
    return {};
}

}  // namespace wendry::gpu
