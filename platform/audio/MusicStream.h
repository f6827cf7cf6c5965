#pragma once
// A stream that plays a long sound without decoding it whole: OGG Vorbis is decoded a chunk at
// a time on a feeder thread of the stream's own into a ring of about 1.5 s of mix-format
// frames, which the mixer drains on the audio thread without locks. Neither the audio thread nor
// the game thread ever waits for the decoder. Looping rewinds the decoder at the end and keeps
// feeding the same converter, so the last frame of the track is followed directly by the first.
// WAV streams are PCM already: they are converted whole when opened and served the same way.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wendry {

class ByteSource;
class PcmConverter;
class VorbisDecoder;

class MusicStream {
public:
    // nullptr when the source is empty, damaged, truncated or holds no sound.
    static std::unique_ptr<MusicStream> Open(std::unique_ptr<ByteSource> source, bool loop);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Decodes on a background thread from now on (MusicStreamFeeder.cpp); in a browser, which
    // gives the game no threads, before every frame instead (MusicStreamFeederWeb.cpp). Without
    // it (tests, benchmarks), Fill() must be called to keep the ring topped up.
    void StartFeeder();
    // Decodes until the ring is full or the sound has ended; any thread but the audio thread.
    void Fill();

    // Audio thread: copies up to frames frames into out; fewer when the ring runs short.
    size_t Read(float* out, size_t frames);
    // Audio thread: a non-looping stream has played its last frame.
    bool Finished() const;
    // Back to the start: Read gives nothing until the feeder has rewound and refilled.
    void Rewind();

    static constexpr size_t kRingFrames = 65536;

private:
    MusicStream() = default;
    void FeederLoop();
    void StopFeeder();  // the destructor's: nothing decodes into the stream afterwards
    size_t DecodeChunk(float* out, size_t maxFrames);  // source-rate frames; 0 at the end
    bool RewindSource();

    bool loop_ = false;
    std::unique_ptr<VorbisDecoder> vorbis_;
    std::unique_ptr<PcmConverter> converter_;
    std::vector<float> pcm_;  // a WAV stream, already in the mix format
    size_t pcmPosition_ = 0;
    size_t framesSinceRewind_ = 0;
    int damagedChunks_ = 0;
    bool sourceEnded_ = false;
    std::vector<float> chunk_;

    std::vector<float> ring_;
    std::atomic<uint64_t> readCount_{0};
    std::atomic<uint64_t> writeCount_{0};
    std::atomic<bool> rewindRequested_{false};
    std::atomic<bool> finished_{false};

    std::mutex fillMutex_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> quit_{false};
    std::thread feeder_;
};

}  // namespace wendry
