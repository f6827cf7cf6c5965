// shader_asm: assembles Direct3D 9 shader assembly (vs/ps 2_0, 2_x and 3_0) into a token-stream file.
//
//   shader_asm [--no-validate] INPUT.asm OUTPUT.bin
//   shader_asm --all SRC_DIR OUT_DIR       every SRC_DIR/*.asm to OUT_DIR/<name>.bin
//
// Errors name the file and line. Without --no-validate the stream must also pass the shader
// translator's checks (register files, declarations, instruction limits), so what this writes
// is what the GL device accepts. The game's shaders are made with
//   shader_asm --all data/shader/src data/shader
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gpu/shader/ShaderAssembler.h"

namespace {

bool AssembleFile(const std::string& in, const std::string& out, bool validate) {
    std::ifstream f(in, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "%s: cannot open\n", in.c_str());
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    const auto a = wendry::shader::AssembleShader(ss.str(), validate);
    if (!a.ok) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), a.error.c_str());
        return false;
    }
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    // Token streams are little-endian DWORDs, as the machines we run on store them.
    o.write(reinterpret_cast<const char*>(a.tokens.data()), static_cast<std::streamsize>(a.tokens.size() * 4));
    if (!o) {
        std::fprintf(stderr, "%s: cannot write\n", out.c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: shader_asm [--no-validate] INPUT.asm OUTPUT.bin\n"
                         "       shader_asm --all SRC_DIR OUT_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--all") == 0) {
        namespace fs = std::filesystem;
        std::error_code ec;
        int failures = 0, count = 0;
        for (const auto& entry : fs::directory_iterator(argv[2], ec)) {
            if (entry.path().extension() != ".asm") continue;
            const fs::path out = fs::path(argv[3]) / (entry.path().stem().string() + ".bin");
            ++count;
            if (!AssembleFile(entry.path().string(), out.string(), true)) ++failures;
        }
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[2], ec.message().c_str());
            return 1;
        }
        std::printf("%d shaders assembled, %d failed\n", count - failures, failures);
        return failures ? 1 : 0;
    }
    bool validate = true;
    int i = 1;
    if (argc > 1 && std::strcmp(argv[1], "--no-validate") == 0) {
        validate = false;
        ++i;
    }
    if (argc - i != 2) return Usage();
    return AssembleFile(argv[i], argv[i + 1], validate) ? 0 : 1;
}
