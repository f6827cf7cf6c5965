// The incrementally decoded, seamlessly looping stream (see MusicStream.h).
#include "platform/audio/MusicStream.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/PcmConverter.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/VorbisDecoder.h"

namespace wendry {
namespace {
// Frames decoded per step at the source's own rate; chunk_ is sized for this.
constexpr size_t kChunkFrames = 4096;
// Longest Ogg page (header + 255 segments of 255 bytes): the tail check reads this much.
constexpr size_t kMaxOggPage = 27 + 255 + 255 * 255;
// A stream that keeps failing to decode is treated as ended rather than retried forever.
constexpr int kMaxDamagedChunks = 64;
}  // namespace

std::unique_ptr<MusicStream> MusicStream::Open(std::unique_ptr<ByteSource> source, bool loop) {
    // Fewer than 4 bytes cannot hold the 4-byte signature checked below.
    if (!source || source->Size() < 4) return nullptr;
    uint8_t magic[4] = {};
    // Seeking back to 0 leaves the decoder to read the source from its first byte.
    if (source->Read(magic, 4) != 4 || !source->Seek(0)) return nullptr;
    std::unique_ptr<MusicStream> stream(new MusicStream());
    stream->loop_ = loop;
    if (std::memcmp(magic, "OggS", 4) == 0) {
        std::vector<uint8_t> tail;
        // The last page is checked before decoding starts, so a cut-short file is refused at open
        // and not midway through playback.
        if (!source->ReadTail(kMaxOggPage, tail) || !OggEndsComplete(tail.data(), tail.size()))
            return nullptr;
        stream->vorbis_ = VorbisDecoder::Open(std::move(source));
        if (!stream->vorbis_) return nullptr;
        // The decoder always gives interleaved stereo floats, so only the rate can differ from the
        // mix format.
        stream->converter_ = std::make_unique<PcmConverter>(AUDIO_F32SYS, kMixChannels, stream->vorbis_->Rate());
        if (!stream->converter_->Valid()) return nullptr;
    } else if (std::memcmp(magic, "RIFF", 4) == 0) {
        std::vector<uint8_t> bytes;
        // A WAV is decoded whole here into pcm_ and needs no converter; converter_ stays null, and
        // Fill uses that to tell the two kinds apart.
        if (!source->ReadAll(bytes) || !DecodeWav(bytes.data(), bytes.size(), stream->pcm_, kMaxSampleFrames))
            return nullptr;
    } else {
        return nullptr;
    }
    stream->chunk_.resize(kChunkFrames * kMixChannels);
    stream->ring_.resize(kRingFrames * kMixChannels);
    // The first Fill runs on the caller's thread, before any feeder exists, so the ring is full
    // when Open returns.
    stream->Fill();
    if (stream->writeCount_.load() == 0) return nullptr;  // nothing decodable
    return stream;
}

MusicStream::~MusicStream() { StopFeeder(); }

bool MusicStream::RewindSource() {
    pcmPosition_ = 0;
    framesSinceRewind_ = 0;
    // A WAV rewinds just by resetting pcmPosition_, so it cannot fail.
    return vorbis_ ? vorbis_->Rewind() : true;
}

size_t MusicStream::DecodeChunk(float* out, size_t maxFrames) {
    if (vorbis_) {
        for (;;) {
            const long got = vorbis_->Decode(out, maxFrames);
            // Only a successful decode resets the count, so 64 damaged results in a row, with
            // nothing good between, end the stream.
            if (got > 0) damagedChunks_ = 0;
            if (got >= 0) return static_cast<size_t>(got);
            // A damaged stretch mid-file: skip it and play on, unless nothing but damage follows.
            if (++damagedChunks_ > kMaxDamagedChunks) return 0;
        }
    }
    const size_t total = pcm_.size() / kMixChannels;
    // Once pcmPosition_ reaches the end, n is 0, which ends the source.
    const size_t n = std::min(maxFrames, total - pcmPosition_);
    std::memcpy(out, pcm_.data() + pcmPosition_ * kMixChannels, n * kMixChannels * sizeof(float));
    pcmPosition_ += n;
    return n;
}

void MusicStream::Fill() {
    std::lock_guard<std::mutex> lock(fillMutex_);
    // The rewind is done here, under fillMutex_, so it never runs in the middle of a decode.
    if (rewindRequested_.load(std::memory_order_acquire)) {
        // The audio thread does not touch the ring while a rewind is pending.
        RewindSource();
        if (converter_) converter_->Clear();
        sourceEnded_ = false;
        damagedChunks_ = 0;
        // Dropping the frames still in the ring makes playback resume at the start, not after the
        // old track's buffered tail.
        readCount_.store(writeCount_.load());
        finished_.store(false);
        // The flag is cleared last, so Read only gives frames again once the reset is complete.
        rewindRequested_.store(false, std::memory_order_release);
    }
    for (;;) {
        const uint64_t write = writeCount_.load(std::memory_order_relaxed);
        // Example: with write 65000 and read 1000, 64000 frames are held and space is 1536.
        const size_t space = kRingFrames - static_cast<size_t>(write - readCount_.load(std::memory_order_acquire));
        if (space == 0) return;
        // Where the next frames come from: the converter's output, or straight from a WAV.
        size_t ready = 0;
        if (converter_) {
            ready = converter_->AvailableFrames();
        } else if (!sourceEnded_) {
            // A WAV always has frames ready until it ends, so the decode branch below is only
            // reached with a converter.
            ready = 1;
        }
        if (ready == 0 && !sourceEnded_) {
            const size_t got = DecodeChunk(chunk_.data(), kChunkFrames);
            if (got > 0) {
                framesSinceRewind_ += got;
                converter_->Put(chunk_.data(), got * kMixChannels * sizeof(float));
                continue;
            }
            // The end of the source: loop (when it held anything at all) or drain and stop.
            if (loop_ && framesSinceRewind_ > 0 && RewindSource()) continue;
            sourceEnded_ = true;
            // Finish flushes the resampler's held-back tail so the last frames can still be
            // drained.
            converter_->Finish();
            continue;
        }
        if (ready == 0) {
            finished_.store(true, std::memory_order_release);
            return;
        }
        const size_t at = static_cast<size_t>(write % kRingFrames);
        // A copy never wraps: with write 65000 and space 1536, at is 65000 and n is min(1536, 536)
        // = 536; the rest is written on the next pass from slot 0.
        const size_t n = std::min(space, kRingFrames - at);
        float* destination = ring_.data() + at * kMixChannels;
        size_t got = 0;
        if (converter_) {
            got = converter_->Get(destination, n);
        } else {
            // A WAV copies its frames straight into the ring; pcm_ is already in the mix format.
            got = DecodeChunk(destination, n);
            framesSinceRewind_ += got;
            if (got == 0) {
                if (loop_ && framesSinceRewind_ > 0 && RewindSource()) continue;
                sourceEnded_ = true;
                continue;
            }
        }
        if (got == 0) {  // the converter holds less than a frame: nothing more to come from it
            if (sourceEnded_) {
                finished_.store(true, std::memory_order_release);
                return;
            }
            continue;
        }
        // The release store publishes the frames written above to the audio thread before it can
        // see the new count.
        writeCount_.store(write + got, std::memory_order_release);
    }
}

size_t MusicStream::Read(float* out, size_t frames) {
    // While a rewind is pending, frames from before it are not played.
    if (rewindRequested_.load(std::memory_order_acquire)) return 0;
    const uint64_t read = readCount_.load(std::memory_order_relaxed);
    const uint64_t available = writeCount_.load(std::memory_order_acquire) - read;
    size_t n = static_cast<size_t>(std::min<uint64_t>(available, frames));
    size_t done = 0;
    // At most two passes: one up to the ring's end and one from slot 0.
    while (done < n) {
        const size_t at = static_cast<size_t>((read + done) % kRingFrames);
        const size_t part = std::min(n - done, kRingFrames - at);
        std::memcpy(out + done * kMixChannels, ring_.data() + at * kMixChannels, part * kMixChannels * sizeof(float));
        done += part;
    }
    // Storing the count frees the space, so the feeder may overwrite these slots only after the
    // copy.
    readCount_.store(read + n, std::memory_order_release);
    return n;
}

bool MusicStream::Finished() const {
    // A stream is finished only once the source ended, no rewind is pending and every frame
    // written has been read.
    return finished_.load(std::memory_order_acquire) && !rewindRequested_.load() &&
           readCount_.load() == writeCount_.load(std::memory_order_acquire);
}

void MusicStream::Rewind() {
    rewindRequested_.store(true, std::memory_order_release);
    // This wakes the feeder so it rewinds without waiting out its 10 ms sleep.
    wake_.notify_all();
}

}  // namespace wendry
