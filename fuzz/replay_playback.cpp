// Fuzz target for playing a replay: any bytes the reader accepts are played through the frame
// loop and the game's whole update, with the checkpoint digests compared, as
// `wendry --verify-replay` does: once without a window, and once in a window (SDL's offscreen
// driver), where the recorded messages reach the window procedure as a watched replay's do.
// Whatever clock readings, key messages and checkpoints a file holds, the game runs to the end
// of it or stops at a diverging checkpoint, and the window stays as it was: never a fault, a
// hang or undefined behaviour. Runs from the repository root (it loads data/particle/*.pee).
#include <SDL.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ReplayVerifier.h"

using namespace wendry;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No display needed; a driver set from outside is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Video and its GL library stay loaded for the whole run. The GL driver keeps allocations
    // in its own globals; were it unloaded with each input's window, they would read as leaks.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/wendry-fuzz-replay-" + std::to_string(getpid()) + ".wdj";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;
    VerifyReplay(path);
    VerifyReplay(path, true);
    std::remove(path.c_str());
    return 0;
}
