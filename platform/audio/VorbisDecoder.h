#pragma once
// Incremental OGG Vorbis decoding with libvorbisfile over a ByteSource: stereo float frames at
// the file's own rate (mono is doubled, channels past the second are dropped). The music stream
// decodes through this a chunk at a time; samples decode whole through SoundDecoder.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wendry {

class ByteSource;

class VorbisDecoder {
public:
    // nullptr when the source is not a readable Vorbis stream.
    static std::unique_ptr<VorbisDecoder> Open(std::unique_ptr<ByteSource> source);
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    int Rate() const { return rate_; }
    // Decodes up to maxFrames stereo frames into out. Returns the frames written, 0 at the end
    // of the stream, -1 on damaged data (a hole or a bad packet; decoding may go on past it).
    long Decode(float* out, size_t maxFrames);
    bool Rewind();

private:
    VorbisDecoder() = default;
    struct State;
    std::unique_ptr<State> state_;
    int rate_ = 0;
    int channels_ = 0;
};

// True when the last Ogg page in data (CRC-checked) ends exactly at the end and closes its
// stream: a file cut short, or with garbage after it, fails this.
bool OggEndsComplete(const uint8_t* data, size_t size);

}  // namespace wendry
