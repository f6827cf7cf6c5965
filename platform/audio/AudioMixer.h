#pragma once
// The mixer: every sample, its playback channels and the streams, and the one function that
// turns them into output frames. It is plain code with no device behind it: the SDL device's
// callback calls MixS16 on the audio thread, and tests and benchmarks call Mix directly to
// render into buffers. The handle operations come from the game thread; one mutex guards the
// channel table, held only for table updates and the mix itself (never during decoding).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace wendry {

class MusicStream;

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // pcm: interleaved stereo float frames at 44100 Hz (not empty). maxPlaybacks >= 1.
    uint32_t AddSample(std::vector<float> pcm, uint32_t maxPlaybacks, uint32_t flags);
    bool FreeSample(uint32_t sample);
    uint32_t GetChannel(uint32_t sample);

    uint32_t AddStream(std::unique_ptr<MusicStream> stream);
    bool FreeStream(uint32_t stream);

    // Channels and streams alike.
    bool Play(uint32_t handle, bool restart);
    bool Pause(uint32_t handle);
    bool Stop(uint32_t handle);
    bool SetVolume(uint32_t handle, float volume);
    uint32_t State(uint32_t handle);      // BASS_ACTIVE_* values
    int64_t Position(uint32_t handle);    // frames played of a sample channel; -1 otherwise

    // Renders frames stereo frames into out (overwritten): the sum of every playing channel and
    // stream, each times its volume, unclipped.
    void Mix(float* out, size_t frames);
    // The same, converted to signed 16-bit with clipping at full scale.
    void MixS16(int16_t* out, size_t frames);

    void Clear();

private:
    enum : uint8_t { kStopped, kPlaying, kPaused };
    struct Channel {
        uint32_t handle = 0;
        size_t position = 0;  // frames
        float volume = 1.0f;  // as set
        float gain = 1.0f;    // as applied: follows volume over one block, so changes do not click
        uint8_t state = kStopped;
        // A playback taken over by a new one fades out over kTakeoverFadeFrames instead of
        // stopping dead, which would click.
        size_t fadePosition = 0;
        float fadeGain = 0.0f;
        uint32_t fadeLeft = 0;
    };
    struct Sample {
        uint32_t handle = 0;
        uint32_t flags = 0;
        std::vector<float> pcm;
        size_t frames = 0;
        std::vector<Channel> channels;  // one per allowed playback, allocated at load
    };
    struct Stream {
        uint32_t handle = 0;
        std::unique_ptr<MusicStream> music;
        float volume = 1.0f;
        float gain = 1.0f;
        uint8_t state = kStopped;
    };

    static constexpr uint32_t kTakeoverFadeFrames = 256;  // about 6 ms

    uint32_t NewHandle();
    Channel* FindChannel(uint32_t handle);
    Stream* FindStream(uint32_t handle);
    static void AddScaled(float* out, const float* in, size_t frames, float& gain, float target);

    std::mutex mutex_;
    uint32_t nextHandle_ = 1;
    std::vector<std::unique_ptr<Sample>> samples_;
    std::vector<Stream> streams_;
    std::vector<float> scratch_;  // stream reads and MixS16's float block, sized once
};

}  // namespace wendry
