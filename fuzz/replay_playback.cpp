// Fuzz target for playing a replay: any bytes the reader accepts are played through the frame
// loop and the game's whole update, without a window, with the checkpoint digests compared, as
// `wendry --verify-replay` does. Whatever clock readings, key messages and checkpoints a file
// holds, the game runs to the end of it or stops at a diverging checkpoint: never a fault, a
// hang or undefined behaviour. Runs from the repository root (it loads data/particle/*.pee).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/ReplayVerifier.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/wendry-fuzz-replay-" + std::to_string(getpid()) + ".wdj";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;
    VerifyReplay(path);
    std::remove(path.c_str());
    return 0;
}
