// shader_disasm: prints a Direct3D 9 shader token-stream file as assembly text that
// shader_asm assembles back into the same tokens.
//
//   shader_disasm FILE.bin
//
// A damaged file gives an error naming the file and the word where decoding stopped.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu/shader/ShaderAssembler.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shader_disasm FILE.bin\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> tokens(bytes.size() / 4);
    if (!tokens.empty()) std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    std::string text, error;
    if (!wendry::shader::DisassembleShader(tokens.data(), tokens.size(), text, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (bytes.size() % 4) std::fprintf(stderr, "%s: %zu trailing bytes ignored\n", argv[1], bytes.size() % 4);
    std::fputs(text.c_str(), stdout);
    return 0;
}
