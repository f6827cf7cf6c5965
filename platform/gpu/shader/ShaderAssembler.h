#pragma once
// Direct3D 9 shader assembly (vs/ps 2_0, 2_x and 3_0 text) to token streams and back. The game's
// shaders are written in this assembly under data/shader/src and assembled by tools/shader_asm;
// tests and the probe tool assemble snippets the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendry::shader {

struct AssembledShader {
    bool ok = false;
    std::string error;  // "line N: what is wrong"
    int line = 0;       // line of the error, 1-based (0 when it concerns the whole text)
    std::vector<uint32_t> tokens;
};

// Assembles one shader. With `validate`, the stream is also run through the translator's
// checks (register files, declarations, limits) and their errors are reported at the line of
// the offending instruction; without it, only the syntax and the encoding are checked, which
// lets tests build deliberately invalid streams.
AssembledShader AssembleShader(std::string_view text, bool validate = true);

// Token stream to assembly text that AssembleShader turns back into the same tokens (comment
// blocks become `;` lines noting their size). Returns false with `error` set for a stream that
// cannot be decoded, and for one holding a word that no assembly text reproduces (a reserved
// bit, a ps_1_x modifier, an address register with a whole swizzle, ...): it is refused rather
// than printed as text that would assemble to other tokens.
bool DisassembleShader(const uint32_t* tokens, size_t count, std::string& text, std::string& error);

}  // namespace wendry::shader
