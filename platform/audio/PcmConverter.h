#pragma once
// Converts PCM of any format, channel count and rate SDL knows into the mix format (stereo float,
// 44100 Hz). Built on SDL_AudioStream, which keeps its resampler state between calls: feeding a
// looping track through one converter makes the loop seam as smooth as the rest of the track.
#include <cstddef>
#include <cstdint>

struct _SDL_AudioStream;

namespace wendry {

class PcmConverter {
public:
    // sdlFormat: an SDL_AudioFormat value (AUDIO_S16LSB, AUDIO_F32SYS, ...).
    PcmConverter(uint16_t sdlFormat, int channels, int rate);
    ~PcmConverter();
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    bool Valid() const { return stream_ != nullptr; }
    bool Put(const void* data, size_t bytes);
    // Marks the end of the input so the resampler's tail comes out. SDL's resampler keeps back
    // a window of input even when flushed, so this first feeds that much silence; the caller
    // trims the output to OutputFrames(input frames).
    void Finish();
    // The number of output frames that input frames at the source rate make.
    size_t OutputFrames(size_t inputFrames) const;
    size_t AvailableFrames() const;
    // Up to frames stereo frames into out; returns frames written.
    size_t Get(float* out, size_t frames);
    void Clear();

private:
    _SDL_AudioStream* stream_ = nullptr;
    uint16_t format_ = 0;
    int frameBytes_ = 0;
    int rate_ = 0;
};

}  // namespace wendry
