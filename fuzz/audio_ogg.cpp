// Fuzzes the OGG Vorbis paths: the page check, whole-sample decoding through libvorbisfile and
// the resampler, and a looping music stream opened from the same bytes and read for a while.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/VorbisDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wendry;
    OggEndsComplete(data, size);
    std::vector<float> pcm;
    DecodeOgg(data, size, pcm, size_t(kMixRate) * 10);
    if (auto stream = MusicStream::Open(ByteSource::FromMemory(data, size), true)) {
        std::vector<float> out(4096 * kMixChannels);
        for (int i = 0; i < 4; ++i) {
            stream->Read(out.data(), 4096);
            stream->Fill();
        }
    }
    return 0;
}
