// Fuzzes the WAV paths: whole-sample decoding (SDL's loader, then conversion to the mix format)
// and a WAV music stream opened from the same bytes and read through its loop.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"
#include "platform/audio/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wendry;
    // Ten seconds at most: a header claiming more is refused, as the game's limit would.
    std::vector<float> pcm;
    DecodeWav(data, size, pcm, size_t(kMixRate) * 10);
    if (auto stream = MusicStream::Open(ByteSource::FromMemory(data, size), true)) {
        std::vector<float> out(4096 * kMixChannels);
        for (int i = 0; i < 4; ++i) {
            stream->Read(out.data(), 4096);
            stream->Fill();
        }
    }
    return 0;
}
