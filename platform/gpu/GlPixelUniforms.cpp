// Renaming the pixel stage's constant uniforms (see GlPixelUniforms.h).
#include "platform/gpu/GlPixelUniforms.h"

#include <cctype>

namespace wendry::gpu {

std::string GlRenamePixelUniforms(const std::string& glsl) {
    std::string out;
    out.reserve(glsl.size() + 64);
    size_t i = 0;
    auto identChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < glsl.size()) {
        if (identChar(glsl[i]) && !std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            size_t j = i;
            while (j < glsl.size() && identChar(glsl[j])) ++j;
            const std::string word = glsl.substr(i, j - i);
            const bool member = i > 0 && glsl[i - 1] == '.';
            if (!member && (word == "c" || word == "ci" || word == "cb")) out += "ps_";
            out += word;
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(glsl[i]))) {
            // Numbers such as 1e5 or 0x1F must not be split into identifiers.
            while (i < glsl.size() && identChar(glsl[i])) out += glsl[i++];
        } else {
            out += glsl[i++];
        }
    }
    return out;
}

}  // namespace wendry::gpu
