// The game's own sound files: each one loads, has a sensible length and level, and the mix of a
// busy moment (several effects at the default 0.8 volume over the loudest part of the music at
// full volume) stays below full scale, so nothing clips; every sound is centred on zero.
// config.ini names the track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/ByteSource.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/MusicStream.h"
#include "platform/audio/SoundDecoder.h"

namespace wendry {
namespace {

std::vector<float> Decode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<float> pcm;
    EXPECT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames)) << path;
    return pcm;
}

float Peak(const std::vector<float>& pcm) {
    float p = 0;
    for (float v : pcm) p = std::max(p, std::fabs(v));
    return p;
}

TEST(AudioGameSounds, EffectsHaveTheirLengthAndLevel) {
    struct Case {
        const char* path;
        double minSeconds, maxSeconds;
    } const cases[] = {
        {"data/sound/shot1.wav", 0.1, 0.5},
        {"data/sound/shot2.ogg", 0.1, 0.5},
        {"data/sound/boom.wav", 0.3, 1.2},
        {"data/sound/explosion.wav", 1.0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto pcm = Decode(c.path);
        const double seconds = double(pcm.size() / 2) / kMixRate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        EXPECT_GT(Peak(pcm), 0.2f) << "audible";
        EXPECT_LT(Peak(pcm), 0.45f) << "leaves headroom for the music and other effects";
        EXPECT_NEAR(pcm[0], 0.0f, 0.05f) << "starts without a click";
        EXPECT_NEAR(pcm[pcm.size() - 1], 0.0f, 0.01f) << "ends without a click";
    }
}

// An offset in a sound wastes headroom and thumps where playback starts and stops.
TEST(AudioGameSounds, EverySoundIsCentredOnZero) {
    for (const char* path : {"data/sound/shot1.wav", "data/sound/shot2.ogg", "data/sound/boom.wav",
                             "data/sound/explosion.wav", "data/music/starfall_drive.ogg"}) {
        SCOPED_TRACE(path);
        const auto pcm = Decode(path);
        ASSERT_FALSE(pcm.empty());
        double sum = 0;
        for (float v : pcm) sum += v;
        EXPECT_NEAR(sum / static_cast<double>(pcm.size()), 0.0, 0.002);
    }
}

TEST(AudioGameSounds, ConfigNamesTheMusicTrack) {
    std::ifstream config("config.ini");
    ASSERT_TRUE(config) << "config.ini at the repository root";
    std::string line, section, name;
    while (std::getline(config, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') section = line;
        else if (section == "[music]" && line.rfind("name=", 0) == 0) name = line.substr(5);
    }
    ASSERT_FALSE(name.empty());
    const auto pcm = Decode("data/music/" + name);
    EXPECT_GE(pcm.size() / 2, size_t(60 * kMixRate)) << "at least a minute";
    EXPECT_LT(Peak(pcm), 0.5f);
}

TEST(AudioGameSounds, BusyMomentOverTheMusicDoesNotClip) {
    AudioMixer mixer;
    const float soundVolume = 0.8f;
    auto music = MusicStream::Open(ByteSource::FromFile("data/music/starfall_drive.ogg", 0, 0), true);
    ASSERT_TRUE(music);
    MusicStream* stream = music.get();
    const uint32_t musicHandle = mixer.AddStream(std::move(music));
    mixer.SetVolume(musicHandle, 1.0f);
    const uint32_t shot1 = mixer.AddSample(Decode("data/sound/shot1.wav"), 3, BASS_SAMPLE_OVER_POS);
    const uint32_t shot2 = mixer.AddSample(Decode("data/sound/shot2.ogg"), 3, BASS_SAMPLE_OVER_POS);
    const uint32_t boom = mixer.AddSample(Decode("data/sound/boom.wav"), 3, BASS_SAMPLE_OVER_POS);
    const uint32_t explosion = mixer.AddSample(Decode("data/sound/explosion.wav"), 3, BASS_SAMPLE_OVER_POS);

    // Skip to the last section, the densest part of the track, by playing it silently.
    std::vector<float> block(2 * 441);
    mixer.SetVolume(musicHandle, 0.0f);
    mixer.Play(musicHandle, false);
    for (size_t frames = 0; frames < 32 * 75600; frames += 441) {
        stream->Fill();
        mixer.Mix(block.data(), 441);
    }
    mixer.SetVolume(musicHandle, 1.0f);
    mixer.Mix(block.data(), 441);  // let the volume ramp up

    // Ten-millisecond frames: a volley of shots, two aliens bursting and the ship exploding.
    struct Event {
        int frame;
        uint32_t sample;
    } const events[] = {{0, shot1},  {3, shot2},  {5, boom},   {8, shot2},  {10, shot1}, {12, boom},
                        {14, shot2}, {15, explosion}, {16, boom}, {18, shot1}, {20, shot2}, {22, boom},
                        {25, shot1}, {27, shot2}, {30, boom},  {33, shot1}, {40, shot2}, {50, shot1}};
    float peak = 0;
    for (int frame = 0; frame < 300; ++frame) {
        for (const Event& e : events)
            if (e.frame == frame) {
                const uint32_t channel = mixer.GetChannel(e.sample);
                mixer.SetVolume(channel, soundVolume);
                mixer.Play(channel, false);
            }
        stream->Fill();
        mixer.Mix(block.data(), 441);
        peak = std::max(peak, Peak(block));
    }
    EXPECT_LT(peak, 1.0f) << "the mix clips";
    EXPECT_GT(peak, 0.5f);
    RecordProperty("busy_mix_peak", std::to_string(peak));
    std::printf("busy moment peak: %.3f of full scale\n", peak);
}

}  // namespace
}  // namespace wendry
