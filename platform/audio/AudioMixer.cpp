// Channel bookkeeping and the mix (see AudioMixer.h).
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"

namespace wendry {
namespace {
// Also the size of each half of scratch_. MixS16 splits longer requests into blocks of this size.
constexpr size_t kBlockFrames = 1024;  // the mix works in blocks of this many frames
}

// Two blocks in one vector: the first half is MixS16's float output and the second half is Mix's
// stream read buffer, so the two never overlap.
AudioMixer::AudioMixer() : scratch_(kBlockFrames * kMixChannels * 2) {}

AudioMixer::~AudioMixer() { Clear(); }

// One counter serves samples, channels and streams, so a handle finds at most one of them. Callers
// hold mutex_. After the counter wraps it skips 0, which means none.
uint32_t AudioMixer::NewHandle() {
    const uint32_t handle = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    return handle;
}

// A linear search over every sample's channels. The caller holds mutex_.
AudioMixer::Channel* AudioMixer::FindChannel(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (auto& sample : samples_)
        for (auto& channel : sample->channels)
            if (channel.handle == handle) return &channel;
    return nullptr;
}

AudioMixer::Stream* AudioMixer::FindStream(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (auto& stream : streams_)
        if (stream.handle == handle) return &stream;
    return nullptr;
}

uint32_t AudioMixer::AddSample(std::vector<float> pcm, uint32_t maxPlaybacks, uint32_t flags) {
    // At least one whole frame is needed. A trailing partial frame is dropped by the division
    // below.
    if (pcm.size() < kMixChannels || maxPlaybacks == 0 || maxPlaybacks > 65535) return 0;
    auto sample = std::make_unique<Sample>();
    sample->flags = flags;
    sample->frames = pcm.size() / kMixChannels;
    sample->pcm = std::move(pcm);
    sample->channels.resize(maxPlaybacks);
    std::lock_guard<std::mutex> lock(mutex_);
    sample->handle = NewHandle();
    const uint32_t handle = sample->handle;
    samples_.push_back(std::move(sample));
    return handle;
}

// The sample is moved out under the lock and freed at return, after the lock is released, so the
// mix never waits on freeing its pcm. Its channel handles go with it.
bool AudioMixer::FreeSample(uint32_t handle) {
    std::unique_ptr<Sample> freed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(samples_.begin(), samples_.end(),
                               [handle](const auto& s) { return handle != 0 && s->handle == handle; });
        if (it == samples_.end()) return false;
        freed = std::move(*it);
        samples_.erase(it);
    }
    return true;  // the sample's memory goes outside the lock
}

// Takes the first stopped channel; paused ones are not taken here. With OVER_POS it otherwise
// takes the channel with the largest position, paused or playing, and on ties keeps the first.
uint32_t AudioMixer::GetChannel(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Sample* sample = nullptr;
    for (auto& s : samples_)
        if (handle != 0 && s->handle == handle) sample = s.get();
    if (!sample) return 0;
    Channel* chosen = nullptr;
    for (auto& channel : sample->channels)
        if (channel.state == kStopped) {
            chosen = &channel;
            break;
        }
    if (!chosen && (sample->flags & BASS_SAMPLE_OVER_POS)) {
        for (auto& channel : sample->channels)
            if (!chosen || channel.position > chosen->position) chosen = &channel;
    }
    if (!chosen) return 0;
    // A channel handed out again is a new playback: the old handle stops working.
    const Channel old = *chosen;
    *chosen = Channel{};
    chosen->handle = NewHandle();
    // The displaced playback keeps sounding as a tail. For example, an old channel at frame 5000
    // with gain 0.8 fades from 0.8 toward 0 across 256 frames from frame 5000, while the new
    // playback starts stopped at 0.
    if (old.state == kPlaying) {
        chosen->fadePosition = old.position;
        chosen->fadeGain = old.gain;
        chosen->fadeLeft = kTakeoverFadeFrames;
    }
    return chosen->handle;
}

uint32_t AudioMixer::AddStream(std::unique_ptr<MusicStream> music) {
    if (!music) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    Stream stream;
    stream.handle = NewHandle();
    stream.music = std::move(music);
    streams_.push_back(std::move(stream));
    return streams_.back().handle;
}

bool AudioMixer::FreeStream(uint32_t handle) {
    std::unique_ptr<MusicStream> freed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(streams_.begin(), streams_.end(),
                               [handle](const Stream& s) { return handle != 0 && s.handle == handle; });
        if (it == streams_.end()) return false;
        freed = std::move(it->music);
        streams_.erase(it);
    }
    return true;  // the stream's feeder thread is joined here, outside the lock
}

// Starting from paused or stopped sets gain to volume, so playback starts at full volume with no
// ramp. A finished stream is rewound even without restart.
bool AudioMixer::Play(uint32_t handle, bool restart) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Channel* channel = FindChannel(handle)) {
        if (restart) channel->position = 0;
        if (channel->state != kPlaying) channel->gain = channel->volume;
        channel->state = kPlaying;
        return true;
    }
    if (Stream* stream = FindStream(handle)) {
        if (restart || stream->music->Finished()) stream->music->Rewind();
        if (stream->state != kPlaying) stream->gain = stream->volume;
        stream->state = kPlaying;
        return true;
    }
    return false;
}

bool AudioMixer::Pause(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Channel* channel = FindChannel(handle)) {
        if (channel->state != kPlaying) return false;
        channel->state = kPaused;
        return true;
    }
    if (Stream* stream = FindStream(handle)) {
        if (stream->state != kPlaying) return false;
        stream->state = kPaused;
        return true;
    }
    return false;
}

// Cancelling the fade silences any takeover tail too.
bool AudioMixer::Stop(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Channel* channel = FindChannel(handle)) {
        channel->state = kStopped;
        channel->position = 0;
        channel->fadeLeft = 0;
        return true;
    }
    if (Stream* stream = FindStream(handle)) {
        stream->state = kStopped;
        stream->music->Rewind();
        return true;
    }
    return false;
}

// While a channel or stream is playing, only volume changes and the mix ramps gain toward it.
// Otherwise gain is set at once.
bool AudioMixer::SetVolume(uint32_t handle, float volume) {
    if (!(volume >= 0.0f)) volume = 0.0f;  // also catches NaN
    if (volume > 1.0f) volume = 1.0f;
    std::lock_guard<std::mutex> lock(mutex_);
    if (Channel* channel = FindChannel(handle)) {
        channel->volume = volume;
        if (channel->state != kPlaying) channel->gain = volume;
        return true;
    }
    if (Stream* stream = FindStream(handle)) {
        stream->volume = volume;
        if (stream->state != kPlaying) stream->gain = volume;
        return true;
    }
    return false;
}

uint32_t AudioMixer::State(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t state = kStopped;
    if (Channel* channel = FindChannel(handle)) state = channel->state;
    else if (Stream* stream = FindStream(handle)) state = stream->state;
    return state == kPlaying ? BASS_ACTIVE_PLAYING : state == kPaused ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_STOPPED;
}

int64_t AudioMixer::Position(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Channel* channel = FindChannel(handle)) return static_cast<int64_t>(channel->position);
    return -1;
}

// The ramp path indexes two samples per frame, so it assumes stereo. For example, gain 1 to target
// 0.5 over 1024 frames steps by about -0.00049 per frame. The first frame uses gain plus one step,
// the last uses the target, and gain then equals target.
void AudioMixer::AddScaled(float* out, const float* in, size_t frames, float& gain, float target) {
    const size_t n = frames * kMixChannels;
    if (gain == target) {
        for (size_t i = 0; i < n; ++i) out[i] += in[i] * target;
        return;
    }
    // Ramp linearly to the new volume across this stretch instead of stepping (a step clicks).
    const float step = (target - gain) / static_cast<float>(frames);
    float g = gain;
    for (size_t f = 0; f < frames; ++f) {
        g += step;
        out[2 * f] += in[2 * f] * g;
        out[2 * f + 1] += in[2 * f + 1] * g;
    }
    gain = target;
}

void AudioMixer::Mix(float* out, size_t frames) {
    std::fill(out, out + frames * kMixChannels, 0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& sample : samples_) {
        for (auto& channel : sample->channels) {
            if (channel.fadeLeft > 0) {
                // The tail is bounded by the block, by frames left in the fade and by the sample's
                // end. With fadeLeft 256 the first frame gets fadeGain * 256/256, and the block
                // carries the countdown into the next.
                const size_t n = std::min({frames, size_t(channel.fadeLeft), sample->frames - channel.fadePosition});
                const float* in = sample->pcm.data() + channel.fadePosition * kMixChannels;
                for (size_t f = 0; f < n; ++f) {
                    const float g = channel.fadeGain * float(channel.fadeLeft - f) / float(kTakeoverFadeFrames);
                    out[2 * f] += in[2 * f] * g;
                    out[2 * f + 1] += in[2 * f + 1] * g;
                }
                channel.fadePosition += n;
                channel.fadeLeft = channel.fadePosition >= sample->frames ? 0 : channel.fadeLeft - uint32_t(n);
            }
            if (channel.state != kPlaying) continue;
            // A channel that reaches the sample's end stops and rewinds within this block, and is
            // silent for the rest of it.
            const size_t n = std::min(frames, sample->frames - channel.position);
            AddScaled(out, sample->pcm.data() + channel.position * kMixChannels, n, channel.gain, channel.volume);
            channel.position += n;
            if (channel.position >= sample->frames) {
                channel.state = kStopped;
                channel.position = 0;
            }
        }
    }
    float* buffer = scratch_.data() + kBlockFrames * kMixChannels;
    for (auto& stream : streams_) {
        if (stream.state != kPlaying) continue;
        size_t done = 0;
        // Partial reads keep the loop going. A zero read leaves the rest of the block silent for
        // this stream.
        while (done < frames) {
            const size_t want = std::min(kBlockFrames, frames - done);
            const size_t got = stream.music->Read(buffer, want);
            if (got == 0) break;  // the decoder is behind (or rewinding): silence, no waiting
            AddScaled(out + done * kMixChannels, buffer, got, stream.gain, stream.volume);
            done += got;
        }
        // Rewinding here lets a later Play start from the beginning.
        if (stream.music->Finished()) {
            stream.state = kStopped;
            stream.music->Rewind();
        }
    }
}

// Mixed in chunks because the float block in scratch_ holds only kBlockFrames frames. Clamping
// first keeps the scale inside int16: 1.0 becomes 32767 and -1.0 becomes -32767.
void AudioMixer::MixS16(int16_t* out, size_t frames) {
    float* block = scratch_.data();
    while (frames > 0) {
        const size_t n = std::min(frames, kBlockFrames);
        Mix(block, n);
        for (size_t i = 0; i < n * kMixChannels; ++i) {
            const float v = std::clamp(block[i], -1.0f, 1.0f) * 32767.0f;
            out[i] = static_cast<int16_t>(std::lrintf(v));
        }
        out += n * kMixChannels;
        frames -= n;
    }
}

// The tables are swapped out under the lock and destroyed when the locals go out of scope at
// return, after unlocking, so stream threads are joined without holding mutex_.
void AudioMixer::Clear() {
    std::vector<std::unique_ptr<Sample>> samples;
    std::vector<Stream> streams;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples.swap(samples_);
        streams.swap(streams_);
    }
}

}  // namespace wendry

