// The audio library on real SDL devices: without any device every call is harmless and every
// handle 0; with the dummy driver it initialises once; with the disk driver (headless output to
// a file) a played sample and the music come out of the device exactly as mixed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/SoundDecoder.h"

namespace wendry {
namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const char* const kGameSounds[] = {"data\\sound\\shot1.wav", "data\\sound\\boom.wav", "data\\sound\\shot2.ogg",
                                   "data\\sound\\explosion.wav"};

TEST(AudioDevice, WithoutADeviceEveryHandleStaysZeroAndNothingCrashes) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    for (const char* name : kGameSounds)
        EXPECT_EQ(BASS_SampleLoad(false, name, 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS), 0u) << name;
    EXPECT_EQ(BASS_StreamCreateFile(false, "data\\music\\starfall_drive.ogg", 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP), 0u);
    // What the game and the shell do with the zero handles.
    const HCHANNEL channel = BASS_SampleGetChannel(0, false);
    EXPECT_EQ(channel, 0u);
    EXPECT_FALSE(BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, 0.8f));
    EXPECT_FALSE(BASS_ChannelPlay(channel, false));
    EXPECT_FALSE(BASS_ChannelPause(0));
    EXPECT_EQ(BASS_ChannelIsActive(0), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_SampleFree(0));
    EXPECT_FALSE(BASS_StreamFree(0));
    EXPECT_FALSE(BASS_Free());
}

TEST(AudioDevice, InitialisesOnceAndRefusesDevicesThatDoNotExist) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_FALSE(BASS_Init(1000, 44100, 0, nullptr, nullptr)) << "no thousandth device";
    EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << "already initialised";
    HSAMPLE samples[4];
    for (int i = 0; i < 4; ++i) {
        samples[i] = BASS_SampleLoad(false, kGameSounds[i], 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS);
        EXPECT_NE(samples[i], 0u) << kGameSounds[i];
        const HCHANNEL channel = BASS_SampleGetChannel(samples[i], false);
        EXPECT_TRUE(BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, 0.8f));
        EXPECT_TRUE(BASS_ChannelPlay(channel, false));
    }
    const HSTREAM music = BASS_StreamCreateFile(false, "data\\music\\starfall_drive.ogg", 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BASS_StreamCreateFile(false, "data\\music\\", 0, 0, BASS_SAMPLE_LOOP), 0u) << "an empty music name";
    EXPECT_TRUE(BASS_ChannelPlay(music, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(BASS_ChannelPause(music));
    EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_PAUSED);
    EXPECT_TRUE(BASS_ChannelPlay(music, false));
    EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_PLAYING);
    // Shutdown in the shell's order: samples, the stream, the library.
    for (HSAMPLE sample : samples) EXPECT_TRUE(BASS_SampleFree(sample));
    EXPECT_TRUE(BASS_StreamFree(music));
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Free());
    EXPECT_FALSE(BASS_ChannelPlay(music, false));
}

// Waits (up to 20 s) until the disk driver has written at least bytes: it writes in real time,
// but a loaded machine can starve the audio thread, so wall-clock sleeps alone are not enough.
void WaitForOutput(const std::string& path, size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in && static_cast<size_t>(in.tellg()) >= bytes) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

constexpr size_t kBytesPerSecond = kMixRate * 4;

// Runs the library on SDL's disk driver, which writes the device's output to a file in real
// time, and returns what was written (signed 16-bit stereo frames).
template <typename Play>
std::vector<int16_t> RecordDiskOutput(const std::string& name, Play play) {
    const std::string path = ::testing::TempDir() + name;
    std::remove(path.c_str());
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", path);
        if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
            ADD_FAILURE() << "the disk audio driver did not open";
            return {};
        }
        play(path);
        BASS_Free();
    }
    const auto bytes = Bytes(path);
    std::remove(path.c_str());
    std::vector<int16_t> frames(bytes.size() / 2);
    std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
    return frames;
}

// The frames the device must have played for pcm at a volume: the mixer's 16-bit rounding.
std::vector<int16_t> Expected(const std::vector<float>& pcm, float volume) {
    std::vector<int16_t> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrintf(std::clamp(pcm[i] * volume, -1.0f, 1.0f) * 32767.0f));
    return out;
}

// Finds expected inside recorded (aligned on its first non-zero value) and returns the largest
// difference, or -1 when it is not there at all.
int LargestDifference(const std::vector<int16_t>& recorded, const std::vector<int16_t>& expected) {
    size_t e = 0, r = 0;
    while (e < expected.size() && expected[e] == 0) ++e;
    while (r < recorded.size() && recorded[r] == 0) ++r;
    if (e == expected.size() || r < e || (r - e) % 2 != 0) return -1;
    const size_t start = r - e;
    if (start + expected.size() > recorded.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(recorded[start + i] - expected[i]));
    return worst;
}

TEST(AudioDevice, DiskDriverPlaysTheShotAsMixed) {
    const auto bytes = Bytes("data/sound/shot1.wav");
    std::vector<float> pcm;
    ASSERT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames));
    const auto recorded = RecordDiskOutput("audio_disk_shot.raw", [](const std::string& path) {
        const HSAMPLE shot = BASS_SampleLoad(false, "data\\sound\\shot1.wav", 0, 0, 3, BASS_UNICODE | BASS_SAMPLE_OVER_POS);
        ASSERT_NE(shot, 0u);
        WaitForOutput(path, kBytesPerSecond / 10);
        const HCHANNEL channel = BASS_SampleGetChannel(shot, false);
        BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, 0.8f);
        BASS_ChannelPlay(channel, false);
        for (int i = 0; i < 1000 && BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last block reaches the file
    });
    ASSERT_GT(recorded.size(), pcm.size());
    EXPECT_LE(LargestDifference(recorded, Expected(pcm, 0.8f)), 1);
    EXPECT_GE(LargestDifference(recorded, Expected(pcm, 0.8f)), 0);
}

TEST(AudioDevice, DiskDriverPlaysTheMusicFromItsStart) {
    const auto bytes = Bytes("data/music/starfall_drive.ogg");
    std::vector<float> pcm;
    ASSERT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames));
    pcm.resize(kMixRate / 2 * 2);  // the first half second
    const auto recorded = RecordDiskOutput("audio_disk_music.raw", [](const std::string& path) {
        const HSTREAM music = BASS_StreamCreateFile(false, "data\\music\\starfall_drive.ogg", 0, 0, BASS_UNICODE | BASS_SAMPLE_LOOP);
        ASSERT_NE(music, 0u);
        BASS_ChannelSetAttribute(music, BASS_ATTRIB_VOL, 1.0f);
        WaitForOutput(path, 1);
        std::ifstream started(path, std::ios::binary | std::ios::ate);
        const size_t before = started ? static_cast<size_t>(started.tellg()) : 0;
        BASS_ChannelPlay(music, false);
        WaitForOutput(path, before + kBytesPerSecond);  // the half second compared, and then some
    });
    const int difference = LargestDifference(recorded, Expected(pcm, 1.0f));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);
}

}  // namespace
}  // namespace wendry
