// The music stream: looping joins the last frame to the first with nothing lost or added and no
// jump in the waveform (also through the resampler); the feeder thread delivers the same frames
// as synchronous decoding; a stream pauses and resumes in place through the mixer, rewinds on
// stop, ends when not looping; broken files open no stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"
#include "platform/audio/SoundDecoder.h"

namespace wendry {
namespace {

const std::string kDir = "tests/fixtures/audio/";

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> DecodeWhole(const std::string& path) {
    const auto bytes = Bytes(path);
    std::vector<float> pcm;
    EXPECT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames));
    return pcm;
}

std::unique_ptr<MusicStream> OpenStream(const std::string& path, bool loop) {
    return MusicStream::Open(ByteSource::FromFile(path, 0, 0), loop);
}

// Reads frames from the stream as the audio thread would, topping it up synchronously.
std::vector<float> ReadSync(MusicStream& stream, size_t frames) {
    std::vector<float> out(frames * 2);
    size_t done = 0;
    int idle = 0;
    while (done < frames && idle < 3) {
        const size_t got = stream.Read(out.data() + done * 2, std::min<size_t>(frames - done, 1000));
        done += got;
        idle = got == 0 ? idle + 1 : 0;
        if (got == 0) stream.Fill();
    }
    out.resize(done * 2);
    return out;
}

double MaxStep(const std::vector<float>& pcm, size_t from, size_t to) {
    double step = 0;
    for (size_t i = from + 1; i < to; ++i) step = std::max<double>(step, std::fabs(pcm[2 * i] - pcm[2 * (i - 1)]));
    return step;
}

TEST(AudioStream, LoopRepeatsTheTrackFrameForFrame) {
    const std::string path = kDir + "loop_stereo_44100.ogg";
    const auto whole = DecodeWhole(path);
    const size_t n = whole.size() / 2;
    ASSERT_EQ(n, 44100u);
    auto stream = OpenStream(path, true);
    ASSERT_TRUE(stream);
    const auto out = ReadSync(*stream, 3 * n + 500);
    ASSERT_EQ(out.size(), (3 * n + 500) * 2);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], whole[i % whole.size()], 1e-6) << "frame " << i / 2 << " (loop " << i / 2 / n << ")";
    // The fixture holds a whole number of periods: across each seam the sine goes on as smoothly
    // as anywhere inside the track.
    const double inside = MaxStep(out, 1000, n - 1000);
    EXPECT_LT(MaxStep(out, n - 100, n + 100), inside * 1.2);
    EXPECT_LT(MaxStep(out, 2 * n - 100, 2 * n + 100), inside * 1.2);
}

TEST(AudioStream, LoopThroughTheResamplerHasNoGapOrJump) {
    auto stream = OpenStream(kDir + "loop_mono16_22050.wav", true);
    ASSERT_TRUE(stream);
    const size_t n = 44100;  // one second at the mix rate
    const auto out = ReadSync(*stream, 3 * n);
    ASSERT_EQ(out.size(), 3 * n * 2);
    const double inside = MaxStep(out, 1000, n - 1000);
    EXPECT_GT(inside, 0.02);  // the 441 Hz tone at 0.5 moves up to 0.031 a frame
    for (size_t seam : {n, 2 * n}) EXPECT_LT(MaxStep(out, seam - 200, seam + 200), inside * 1.2) << "seam at " << seam;
    for (size_t i = 0; i < 3 * n; i += 100)  // a whole number of periods: in phase at every loop
        ASSERT_NEAR(out[2 * i], out[2 * (i % n)], 0.02) << i;
}

TEST(AudioStream, TheGameTrackLoopsSeamlessly) {
    // The music file itself: across the seam the waveform moves no more than it does between
    // neighbouring frames inside the track.
    const std::string path = "data/music/starfall_drive.ogg";
    const auto whole = DecodeWhole(path);
    const size_t n = whole.size() / 2;
    ASSERT_GE(n, size_t(60 * kMixRate)) << "at least a minute";
    std::vector<float> seam(whole.end() - 2 * 2000, whole.end());
    seam.insert(seam.end(), whole.begin(), whole.begin() + 2 * 2000);
    const double across = MaxStep(seam, 1990, 2010);
    double typical = 0;
    for (size_t bar = 1; bar < 40; ++bar) {
        const size_t at = bar * 75600;  // each bar line, where the same kind of note starts
        typical = std::max(typical, MaxStep(whole, at - 10, at + 10));
    }
    EXPECT_LE(across, typical * 1.1);
}

TEST(AudioStream, FeederThreadDeliversTheSameFrames) {
    const std::string path = kDir + "loop_stereo_44100.ogg";
    const auto whole = DecodeWhole(path);
    auto stream = OpenStream(path, true);
    ASSERT_TRUE(stream);
    stream->StartFeeder();
    const size_t frames = 5 * 44100 + 123;
    std::vector<float> out(frames * 2);
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done < frames && std::chrono::steady_clock::now() < deadline) {
        const size_t got = stream->Read(out.data() + done * 2, std::min<size_t>(frames - done, 512));
        done += got;
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(done, frames);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], whole[i % whole.size()], 1e-6) << i / 2;
}

TEST(AudioStream, NonLoopingStreamEnds) {
    const std::string path = kDir + "tone_mono_44100.ogg";
    const auto whole = DecodeWhole(path);
    auto stream = OpenStream(path, false);
    ASSERT_TRUE(stream);
    const auto out = ReadSync(*stream, whole.size());
    const auto rest = ReadSync(*stream, 100000);  // at most a resampler's tail of silence
    EXPECT_LT(rest.size(), 2u * 8192);
    for (float v : rest) EXPECT_NEAR(v, 0.0f, 1e-3);
    EXPECT_TRUE(stream->Finished());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], whole[i], 1e-6);
}

TEST(AudioStream, PauseResumeAndStopThroughTheMixer) {
    const std::string path = kDir + "loop_stereo_44100.ogg";
    const auto whole = DecodeWhole(path);
    AudioMixer mixer;
    auto music = OpenStream(path, true);
    ASSERT_TRUE(music);
    MusicStream* stream = music.get();
    const uint32_t handle = mixer.AddStream(std::move(music));
    ASSERT_NE(handle, 0u);
    std::vector<float> out(2 * 3000);
    auto mix = [&](size_t frames) {
        stream->Fill();
        mixer.Mix(out.data(), frames);
    };
    mixer.SetVolume(handle, 0.5f);
    ASSERT_TRUE(mixer.Play(handle, false));
    mix(3000);
    mix(1000);
    for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(out[2 * i], 0.5f * whole[2 * (3000 + i)], 1e-6);

    ASSERT_TRUE(mixer.Pause(handle));
    EXPECT_EQ(mixer.State(handle), BASS_ACTIVE_PAUSED);
    mix(2000);
    for (size_t i = 0; i < 2000 * 2; ++i) ASSERT_EQ(out[i], 0.0f);
    ASSERT_TRUE(mixer.Play(handle, false));  // resumes at frame 4000
    mix(1000);
    for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(out[2 * i], 0.5f * whole[2 * (4000 + i)], 1e-6) << i;

    ASSERT_TRUE(mixer.Stop(handle));  // stop rewinds
    mix(100);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(out[i], 0.0f);
    ASSERT_TRUE(mixer.Play(handle, false));
    stream->Fill();
    mix(500);
    for (size_t i = 0; i < 500; ++i) ASSERT_NEAR(out[2 * i], 0.5f * whole[2 * i], 1e-6) << i;
    EXPECT_TRUE(mixer.FreeStream(handle));
    EXPECT_FALSE(mixer.Play(handle, false));
}

TEST(AudioStream, BrokenFilesOpenNoStream) {
    for (const char* name : {"empty.ogg", "truncated.ogg", "damaged_header.ogg", "garbage_ogg.ogg", "empty.wav",
                             "truncated.wav", "header_only.wav", "garbage_riff.wav", "noise.bin"}) {
        EXPECT_FALSE(OpenStream(kDir + name, true)) << name;
    }
    EXPECT_FALSE(OpenStream(kDir + "missing.ogg", true));
    EXPECT_FALSE(MusicStream::Open(nullptr, true));
}

}  // namespace
}  // namespace wendry
