// WAV through SDL's loader, OGG Vorbis through libvorbisfile, both converted to the mix format.
#include "platform/audio/SoundDecoder.h"

#include <SDL.h>

#include <cstring>

#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/PcmConverter.h"
#include "platform/audio/VorbisDecoder.h"

namespace wendry {
namespace {

// Drains the converter into out; false when out would grow past maxFrames.
bool Drain(PcmConverter& converter, std::vector<float>& out, size_t maxFrames) {
    for (;;) {
        const size_t available = converter.AvailableFrames();
        if (available == 0) return true;
        const size_t have = out.size() / kMixChannels;
        if (have + available > maxFrames) return false;
        out.resize((have + available) * kMixChannels);
        const size_t got = converter.Get(out.data() + have * kMixChannels, available);
        out.resize((have + got) * kMixChannels);
        if (got == 0) return true;
    }
}

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Walks the RIFF chunks: every chunk must fit in the bytes present, and there must be a format
// chunk and a non-empty data chunk. SDL's loader trusts declared chunk sizes for its
// allocations, so a 100-byte file claiming 3 GB of samples never reaches it.
bool WavChunksComplete(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    bool format = false, samples = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t length = Le32(data + at + 4);
        if (length > size - at - 8) return false;
        if (std::memcmp(data + at, "fmt ", 4) == 0) format = true;
        if (std::memcmp(data + at, "data", 4) == 0) {
            samples = length > 0;
            break;  // the samples come after the format; nothing after them matters
        }
        at += 8 + size_t(length) + (length & 1);
    }
    return format && samples;
}

}  // namespace

bool DecodeSound(const uint8_t* data, size_t size, std::vector<float>& out, size_t maxFrames) {
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return DecodeWav(data, size, out, maxFrames);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(data, size, out, maxFrames);
    out.clear();
    return false;
}

bool DecodeWav(const uint8_t* data, size_t size, std::vector<float>& out, size_t maxFrames) {
    out.clear();
    if (size > 0x7fffffff || !WavChunksComplete(data, size)) return false;
    // A data chunk shorter than its header says is a truncated file: refuse it rather than play
    // whatever part arrived (SDL's default would pad or drop silently).
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return false;
    SDL_AudioSpec spec{};
    Uint8* pcm = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &bytes)) return false;
    bool ok = false;
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (bytes > 0 && frameBytes > 0 && bytes / frameBytes > 0 &&
        uint64_t(bytes / frameBytes) * kMixRate / (spec.freq > 0 ? spec.freq : 1) <= maxFrames) {
        PcmConverter converter(spec.format, spec.channels, spec.freq);
        const size_t frames = bytes / frameBytes;
        if (converter.Valid() && converter.Put(pcm, frames * frameBytes)) {
            converter.Finish();
            const size_t expected = converter.OutputFrames(frames);
            ok = Drain(converter, out, maxFrames + 8192) && out.size() >= expected * kMixChannels;
            out.resize(expected * kMixChannels);
            ok = ok && expected > 0 && expected <= maxFrames;
        }
    }
    SDL_FreeWAV(pcm);
    if (!ok) out.clear();
    return ok;
}

bool DecodeOgg(const uint8_t* data, size_t size, std::vector<float>& out, size_t maxFrames) {
    out.clear();
    if (!OggEndsComplete(data, size)) return false;
    auto decoder = VorbisDecoder::Open(ByteSource::FromMemory(data, size));
    if (!decoder) return false;
    PcmConverter converter(AUDIO_F32SYS, kMixChannels, decoder->Rate());
    if (!converter.Valid()) return false;
    const size_t sourceLimit = size_t(uint64_t(maxFrames) * decoder->Rate() / kMixRate) + 1;
    size_t decodedFrames = 0;
    float chunk[4096 * kMixChannels];
    for (;;) {
        const long got = decoder->Decode(chunk, 4096);
        if (got < 0) {  // a hole or a corrupt packet: the file is damaged
            out.clear();
            return false;
        }
        if (got == 0) break;
        decodedFrames += static_cast<size_t>(got);
        if (decodedFrames > sourceLimit ||
            !converter.Put(chunk, static_cast<size_t>(got) * sizeof(float) * kMixChannels) ||
            !Drain(converter, out, maxFrames)) {
            out.clear();
            return false;
        }
    }
    converter.Finish();
    const size_t expected = converter.OutputFrames(decodedFrames);
    if (!Drain(converter, out, maxFrames + 8192) || out.size() < expected * kMixChannels || expected == 0 ||
        expected > maxFrames) {
        out.clear();
        return false;
    }
    out.resize(expected * kMixChannels);
    return true;
}

}  // namespace wendry
