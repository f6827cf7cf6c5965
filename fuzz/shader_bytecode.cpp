// Fuzz target for the shader token-stream decoder, validator, GLSL generator and disassembler.
// The input bytes are the little-endian token stream; a trailing partial word is dropped, as
// the shader loader does with a file whose size is not a multiple of four.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copy into an exactly sized buffer so AddressSanitizer sees any read past the stream.
    const size_t count = size / 4;
    std::vector<uint32_t> tokens(count);
    if (count) std::memcpy(tokens.data(), data, count * 4);
    const auto t = wendry::shader::TranslateShader(tokens.data(), tokens.size());
    if (t.ok && (t.glsl.empty() || t.tokenCount == 0 || t.tokenCount > count)) __builtin_trap();
    std::string text, error;
    if (wendry::shader::DisassembleShader(tokens.data(), tokens.size(), text, error)) {
        // What disassembles must assemble back to the same words (comment blocks are not kept).
        if (text.find("; comment") == std::string::npos) {
            const auto a = wendry::shader::AssembleShader(text, false);
            if (!a.ok || a.tokens.size() > count || std::memcmp(a.tokens.data(), tokens.data(), a.tokens.size() * 4) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
