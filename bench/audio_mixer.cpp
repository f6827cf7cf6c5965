// Cost of the audio mix per second of output: 16 sample channels playing plus the looping music
// stream, with and without the stream's Vorbis decoding (which runs on the feeder thread in the
// game, not on the audio thread). The "realtime" counter is how many seconds of audio one CPU
// second mixes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"

namespace wendry {
namespace {

constexpr size_t kDeviceBlock = 1024;  // frames per device callback

// Sixteen channels of a ten-second sample, so all of them play through every measured second.
struct Setup {
    AudioMixer mixer;
    MusicStream* stream = nullptr;
    std::vector<uint32_t> channels;
    explicit Setup(bool music) {
        std::vector<float> pcm(size_t(kMixRate) * 10 * 2);
        uint32_t x = 12345;
        for (float& v : pcm) {
            x = x * 1664525u + 1013904223u;
            v = (float(x >> 8) / 8388608.0f - 1.0f) * 0.05f;
        }
        const uint32_t sample = mixer.AddSample(pcm, 16, BASS_SAMPLE_OVER_POS);
        for (int i = 0; i < 16; ++i) {
            channels.push_back(mixer.GetChannel(sample));
            mixer.SetVolume(channels.back(), 0.8f);
            mixer.Play(channels.back(), false);
        }
        if (music) {
            auto s = MusicStream::Open(ByteSource::FromFile("data/music/starfall_drive.ogg", 0, 0), true);
            if (s) {
                stream = s.get();
                const uint32_t handle = mixer.AddStream(std::move(s));
                mixer.Play(handle, false);
            }
        }
    }
    void KeepPlaying() {
        for (uint32_t channel : channels)
            if (mixer.State(channel) != BASS_ACTIVE_PLAYING) mixer.Play(channel, true);
    }
};

void MixOneSecond(benchmark::State& state, bool music, bool decodeInLoop) {
    Setup setup(music);
    if (music && !setup.stream) {
        state.SkipWithError("data/music/starfall_drive.ogg did not open (run from the repository root)");
        return;
    }
    std::vector<int16_t> out(kDeviceBlock * 2);
    for (auto _ : state) {
        if (setup.stream && !decodeInLoop) {
            state.PauseTiming();
            setup.KeepPlaying();
            setup.stream->Fill();
            state.ResumeTiming();
        }
        for (size_t done = 0; done < size_t(kMixRate); done += kDeviceBlock) {
            if (setup.stream && decodeInLoop) setup.stream->Fill();
            setup.mixer.MixS16(out.data(), kDeviceBlock);
            benchmark::DoNotOptimize(out.data());
        }
        if (!setup.stream) {
            state.PauseTiming();
            setup.KeepPlaying();
            state.ResumeTiming();
        }
    }
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mix16ChannelsAndMusic_MixOnly(benchmark::State& state) { MixOneSecond(state, true, false); }
void BM_Mix16ChannelsAndMusic_WithDecoding(benchmark::State& state) { MixOneSecond(state, true, true); }
void BM_Mix16Channels_NoMusic(benchmark::State& state) { MixOneSecond(state, false, false); }

BENCHMARK(BM_Mix16ChannelsAndMusic_MixOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16ChannelsAndMusic_WithDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix16Channels_NoMusic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendry
