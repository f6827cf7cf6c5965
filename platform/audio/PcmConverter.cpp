// Format, channel and rate conversion to the mix format through SDL_AudioStream.
#include "platform/audio/PcmConverter.h"

#include <SDL.h>

#include <vector>

#include "platform/audio/MixFormat.h"

namespace wendry {

// Out-of-range arguments leave stream_ null: Valid is then false and every other method does
// nothing.
PcmConverter::PcmConverter(uint16_t sdlFormat, int channels, int rate) {
    // Rates outside what any real file uses are treated as damage, not converted.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return;
    format_ = sdlFormat;
    // Bytes per input frame, e.g. 16-bit stereo: 16 / 8 * 2 = 4.
    frameBytes_ = SDL_AUDIO_BITSIZE(sdlFormat) / 8 * channels;
    rate_ = rate;
    stream_ = SDL_NewAudioStream(sdlFormat, static_cast<Uint8>(channels), rate, AUDIO_F32SYS,
                                 kMixChannels, kMixRate);
}

PcmConverter::~PcmConverter() {
    if (stream_) SDL_FreeAudioStream(stream_);
}

bool PcmConverter::Put(const void* data, size_t bytes) {
    if (!stream_) return false;
    if (bytes == 0) return true;
    return SDL_AudioStreamPut(stream_, data, static_cast<int>(bytes)) == 0;
}

void PcmConverter::Finish() {
    if (!stream_) return;
    // At the same rate nothing is resampled, so the flush alone is enough.
    if (rate_ != kMixRate && frameBytes_ > 0) {
        // Enough silence to push every held-back input frame through the resampler.
        std::vector<uint8_t> silence(size_t(frameBytes_) * 4096, format_ == AUDIO_U8 ? 0x80 : 0);
        SDL_AudioStreamPut(stream_, silence.data(), static_cast<int>(silence.size()));
    }
    SDL_AudioStreamFlush(stream_);
}

size_t PcmConverter::OutputFrames(size_t inputFrames) const {
    if (rate_ <= 0) return 0;
    // Rounded up: 1000 frames at 48000 Hz give 918.75, so 919.
    return static_cast<size_t>((uint64_t(inputFrames) * kMixRate + uint64_t(rate_) - 1) / uint64_t(rate_));
}

size_t PcmConverter::AvailableFrames() const {
    if (!stream_) return 0;
    // Whole frames only: 8 bytes each (two floats), with any partial frame left out.
    return static_cast<size_t>(SDL_AudioStreamAvailable(stream_)) / (sizeof(float) * kMixChannels);
}

size_t PcmConverter::Get(float* out, size_t frames) {
    if (!stream_ || frames == 0) return 0;
    const int got = SDL_AudioStreamGet(stream_, out, static_cast<int>(frames * sizeof(float) * kMixChannels));
    // A negative return (an SDL error) counts as nothing written.
    return got > 0 ? static_cast<size_t>(got) / (sizeof(float) * kMixChannels) : 0;
}

// Queued input and output are discarded, so a rewound stream starts fresh.
void PcmConverter::Clear() {
    if (stream_) SDL_AudioStreamClear(stream_);
}

}  // namespace wendry
