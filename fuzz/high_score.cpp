// Fuzz target for the high-score reader: any file content gives either the little-endian value
// of its first four bytes or, for a shorter file, an error that names the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/Game.h"
#include "platform/base/Exception.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/wendry-fuzz-score-" + std::to_string(getpid()) + ".wdr";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        const uint32_t score = ReadHighScoreFile(path);
        if (size < 4) std::abort();
        const uint32_t expected = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        if (score != expected) std::abort();
    } catch (const FileError& error) {
        if (size >= 4 || error.Path() != path) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
