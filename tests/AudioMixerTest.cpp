// The mixer rendered into buffers for known inputs: volumes, several channels summed, the
// playback limit with and without takeover of the playback furthest along, pause and resume
// keeping the position, volume changes without a step, and the 16-bit output's clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"

namespace wendry {
namespace {

// A stereo sample whose left value is a * frame + b and right value c * frame + d.
std::vector<float> Ramp(size_t frames, float a, float b, float c, float d) {
    // Frames are interleaved, left at even indexes and right at odd; for example Ramp(3, 2, 1, 0,
    // 0) gives left values 1, 3, 5 and right values all 0.
    std::vector<float> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        pcm[2 * i] = a * static_cast<float>(i) + b;
        pcm[2 * i + 1] = c * static_cast<float>(i) + d;
    }
    return pcm;
}
// Zero slopes, so every frame holds the same left and right value.
std::vector<float> Constant(size_t frames, float left, float right) { return Ramp(frames, 0, left, 0, right); }
// Left channel = position * kUnit: the output tells where each playback stands.
constexpr float kUnit = 1e-5f;
// Position(10000) reaches only 9999 * kUnit, about 0.1, so several such playbacks summed stay far
// below full scale and each frame's value reads back as a frame number.
std::vector<float> Position(size_t frames) { return Ramp(frames, kUnit, 0, 0, 0); }

// One Mix call renders the whole request, and every playing channel moves forward by that many
// frames.
std::vector<float> Render(AudioMixer& mixer, size_t frames) {
    std::vector<float> out(frames * 2, 123.0f);  // Mix must overwrite, not accumulate
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, VolumeScalesAndChannelsSum) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> playbacks;  // (constant left value, volume)
        float expected;
    };
    // The summed case works out to 0.1 * 1.0 + 0.2 * 0.5 + (-0.3) * 0.8 = -0.04. A volume of 3.0
    // acts as 1.0, so 0.5 stays 0.5. The float output is left unclipped at 1.5.
    const Case cases[] = {
        {"one channel at full volume", {{0.5f, 1.0f}}, 0.5f},
        {"one channel at half volume", {{0.5f, 0.5f}}, 0.25f},
        {"silent", {{0.5f, 0.0f}}, 0.0f},
        {"volume above one is clamped", {{0.5f, 3.0f}}, 0.5f},
        {"three channels summed", {{0.1f, 1.0f}, {0.2f, 0.5f}, {-0.3f, 0.8f}}, 0.1f + 0.1f - 0.24f},
        {"sum may exceed full scale before clipping", {{0.8f, 1.0f}, {0.7f, 1.0f}}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioMixer mixer;
        for (const auto& [value, volume] : c.playbacks) {
            // The right channel holds the negated value, so a left/right swap or a fold to mono
            // fails the right-channel check. The 3 allows up to three playbacks of the sample;
            // flags are 0.
            const uint32_t sample = mixer.AddSample(Constant(300, value, -value), 3, 0);
            const uint32_t channel = mixer.GetChannel(sample);
            ASSERT_NE(channel, 0u);
            // The volume is set before Play, and frame 0 already matches exactly, so no ramp
            // applies to a channel that is not yet playing.
            EXPECT_TRUE(mixer.SetVolume(channel, volume));
            EXPECT_TRUE(mixer.Play(channel, false));
        }
        // The 300-frame sample is rendered into 400 frames, so the last 100 frames must come back
        // as 0 rather than the 123 filler.
        const auto out = Render(mixer, 400);
        for (size_t i = 0; i < 300; ++i) {
            ASSERT_NEAR(out[2 * i], c.expected, 1e-6) << "frame " << i;
            ASSERT_NEAR(out[2 * i + 1], -c.expected, 1e-6) << "frame " << i;
        }
        for (size_t i = 300; i < 400; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "after the end, frame " << i;
    }
}

TEST(AudioMixer, SampleEndsAndFreesItsChannel) {
    AudioMixer mixer;
    // Only one playback is allowed, so while it plays the sample has no free channel.
    const uint32_t sample = mixer.AddSample(Position(100), 1, 0);
    const uint32_t channel = mixer.GetChannel(sample);
    ASSERT_TRUE(mixer.Play(channel, false));
    EXPECT_EQ(mixer.State(channel), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(mixer.GetChannel(sample), 0u) << "the only playback is busy and there is no takeover";
    // 150 frames run past the 100-frame end; frame 99 carries the last value, 99 * kUnit.
    const auto out = Render(mixer, 150);
    EXPECT_NEAR(out[2 * 99], 99 * kUnit, 1e-9);
    EXPECT_EQ(mixer.State(channel), BASS_ACTIVE_STOPPED);
    EXPECT_NE(mixer.GetChannel(sample), 0u) << "a finished playback is free again";
}

TEST(AudioMixer, FourthPlaybackOfThreeTakesOverTheOneFurthestAlong) {
    for (const bool overPos : {true, false}) {
        SCOPED_TRACE(overPos ? "BASS_SAMPLE_OVER_POS" : "no takeover flag");
        AudioMixer mixer;
        const uint32_t sample = mixer.AddSample(Position(10000), 3, overPos ? BASS_SAMPLE_OVER_POS : 0);
        // a starts first and is paused early; b, started later, ends up furthest along: the
        // takeover goes by position, not by age.
        const uint32_t a = mixer.GetChannel(sample);
        mixer.Play(a, false);
        Render(mixer, 100);
        mixer.Pause(a);
        const uint32_t b = mixer.GetChannel(sample);
        mixer.Play(b, false);
        Render(mixer, 50);
        const uint32_t c = mixer.GetChannel(sample);
        mixer.Play(c, false);
        Render(mixer, 300);
        // Positions: a played 100 frames before its pause; b played 50 + 300 = 350; c played 300.
        ASSERT_EQ(mixer.Position(a), 100);
        ASSERT_EQ(mixer.Position(b), 350);
        ASSERT_EQ(mixer.Position(c), 300);

        // All three playbacks are taken, and the paused one still holds its slot. Without the flag
        // there is no fourth. With the flag, b at 350 goes rather than c at 300 or the paused a at
        // 100.
        const uint32_t d = mixer.GetChannel(sample);
        if (!overPos) {
            EXPECT_EQ(d, 0u);
            continue;
        }
        ASSERT_NE(d, 0u);
        EXPECT_NE(d, b);
        EXPECT_EQ(mixer.State(b), BASS_ACTIVE_STOPPED) << "b was taken over: its handle is gone";
        EXPECT_FALSE(mixer.Play(b, false));
        EXPECT_EQ(mixer.Position(d), 0);
        EXPECT_EQ(mixer.State(a), BASS_ACTIVE_PAUSED);
        EXPECT_EQ(mixer.State(c), BASS_ACTIVE_PLAYING);

        ASSERT_TRUE(mixer.Play(d, false));
        const auto out = Render(mixer, 400);
        // c at 300 + i, d at 0 + i, a paused; b, taken over at 350, fades out over 256 frames
        // rather than stopping dead.
        for (size_t i = 0; i < 400; ++i) {
            // At i = 0 the expected left value is 300 + 0 + 350 = 650 units. At i = 128, b adds
            // (350 + 128) * 128 / 256 = 239 units. From i = 256 on, b adds nothing.
            const double fade = i < 256 ? (350.0 + i) * (256.0 - i) / 256.0 : 0.0;
            ASSERT_NEAR(out[2 * i], (300 + i + i + fade) * kUnit, 1e-6) << i;
        }
    }
}

TEST(AudioMixer, PauseAndResumeKeepThePosition) {
    AudioMixer mixer;
    const uint32_t sample = mixer.AddSample(Position(5000), 3, BASS_SAMPLE_OVER_POS);
    const uint32_t channel = mixer.GetChannel(sample);
    ASSERT_FALSE(mixer.Pause(channel)) << "not playing yet";
    mixer.Play(channel, false);
    // The channel stands at frame 1234 when it is paused.
    Render(mixer, 1234);
    ASSERT_TRUE(mixer.Pause(channel));
    EXPECT_EQ(mixer.State(channel), BASS_ACTIVE_PAUSED);
    auto out = Render(mixer, 700);
    // Zeros, not the 123 filler: the paused channel adds nothing and Mix still clears the buffer.
    for (float v : out) ASSERT_EQ(v, 0.0f) << "a paused channel is silent";
    EXPECT_EQ(mixer.Position(channel), 1234);

    ASSERT_TRUE(mixer.Play(channel, false));  // restart false: resume
    out = Render(mixer, 3);
    EXPECT_NEAR(out[0], 1234 * kUnit, 1e-7);
    // out[4] is the left value of the third frame, so the playback went on 1234, 1235, 1236.
    EXPECT_NEAR(out[4], 1236 * kUnit, 1e-7);

    ASSERT_TRUE(mixer.Play(channel, false));  // playing already: goes on
    out = Render(mixer, 1);
    // The three frames just rendered ended at 1236, so a Play on a playing channel neither
    // restarts it nor skips ahead.
    EXPECT_NEAR(out[0], 1237 * kUnit, 1e-7);

    ASSERT_TRUE(mixer.Play(channel, true));  // restart true: from the beginning
    out = Render(mixer, 1);
    EXPECT_EQ(out[0], 0.0f);
    out = Render(mixer, 1);
    EXPECT_NEAR(out[0], 1 * kUnit, 1e-9);

    ASSERT_TRUE(mixer.Stop(channel));
    EXPECT_EQ(mixer.State(channel), BASS_ACTIVE_STOPPED);
    // A stopped channel reads position 0, unlike a paused one, which keeps 1234.
    EXPECT_EQ(mixer.Position(channel), 0);
}

TEST(AudioMixer, VolumeChangeWhilePlayingRampsInsteadOfStepping) {
    AudioMixer mixer;
    const uint32_t sample = mixer.AddSample(Constant(20000, 1.0f, 1.0f), 1, 0);
    const uint32_t channel = mixer.GetChannel(sample);
    mixer.Play(channel, false);
    // The channel is already playing when the volume changes, which is the case the ramp is for.
    Render(mixer, 64);
    mixer.SetVolume(channel, 0.0f);
    auto out = Render(mixer, 100);
    EXPECT_NEAR(out[0], 0.99f, 1e-5);
    for (size_t i = 1; i < 100; ++i) ASSERT_LT(out[2 * i], out[2 * (i - 1)]);
    // The first frame is already one step down at 0.99, the values fall at every frame, and they
    // reach 0 at frame 99, so the change spans 100 frames instead of a single jump.
    EXPECT_NEAR(out[2 * 99], 0.0f, 1e-5);
    out = Render(mixer, 10);
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(AudioMixer, SixteenBitOutputClipsAtFullScale) {
    struct Case {
        float left, right;  // each of two playbacks
        int16_t outLeft, outRight;
    } const cases[] = {{0.25f, -0.25f, 16384, -16384}, {0.9f, -0.9f, 32767, -32767}, {0.0f, 0.125f, 0, 8192}};
    for (const Case& c : cases) {
        AudioMixer m;
        for (int i = 0; i < 2; ++i) {  // two playbacks: 2 * 0.9 must clip, not wrap around
            const uint32_t ch = m.GetChannel(m.AddSample(Constant(3000, c.left, c.right), 1, 0));
            m.Play(ch, false);
        }
        std::vector<int16_t> out(2500 * 2);
        m.MixS16(out.data(), 2500);  // more than one internal block
        for (size_t i = 0; i < 2500; ++i) {
            ASSERT_NEAR(out[2 * i], c.outLeft, 1) << i;
            ASSERT_NEAR(out[2 * i + 1], c.outRight, 1) << i;
        }
    }
}

TEST(AudioMixer, StaleAndZeroHandlesAreRefused) {
    AudioMixer mixer;
    const uint32_t sample = mixer.AddSample(Constant(10, 0.5f, 0.5f), 2, 0);
    const uint32_t channel = mixer.GetChannel(sample);
    mixer.Play(channel, false);
    // Both refused samples return handle 0 and leave the playing channel alone.
    EXPECT_EQ(mixer.AddSample({}, 3, 0), 0u) << "an empty sample";
    EXPECT_EQ(mixer.AddSample(Constant(10, 0, 0), 0, 0), 0u) << "zero playbacks";
    // 0 is the handle every failed call returns, and 999999 was never issued; each operation must
    // refuse both.
    for (uint32_t handle : {0u, 999999u}) {
        EXPECT_FALSE(mixer.Play(handle, false));
        EXPECT_FALSE(mixer.Pause(handle));
        EXPECT_FALSE(mixer.Stop(handle));
        EXPECT_FALSE(mixer.SetVolume(handle, 0.5f));
        EXPECT_EQ(mixer.GetChannel(handle), 0u);
        EXPECT_FALSE(mixer.FreeSample(handle));
        EXPECT_FALSE(mixer.FreeStream(handle));
    }
    EXPECT_FALSE(mixer.FreeStream(sample)) << "a sample is not a stream";
    ASSERT_TRUE(mixer.FreeSample(sample));
    // A second free fails because the handle no longer exists.
    EXPECT_FALSE(mixer.FreeSample(sample));
    EXPECT_FALSE(mixer.Play(channel, false)) << "the sample's channels went with it";
    // The freed sample's playing channel no longer sounds: the mix is pure silence.
    for (float v : Render(mixer, 10)) ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace wendry
