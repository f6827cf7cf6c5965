// Sample decoding and loading: WAV (8/16-bit, mono/stereo, several rates) and OGG Vorbis come
// out as a 441 Hz tone of the right length and level at 44100 Hz stereo; empty, truncated,
// damaged and foreign files give no sound and, through BASS_SampleLoad, handle 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/MixFormat.h"
#include "platform/audio/SoundDecoder.h"

namespace wendry {
namespace {

// A relative path, so the fixtures resolve only when the tests run from the directory that holds
// tests/fixtures/audio.
const std::string kDir = "tests/fixtures/audio/";

// Reads the whole file into memory; a missing or unreadable file yields an empty vector, which the
// good-file test catches with ASSERT_FALSE before decoding.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Frequency from rising zero crossings of the left channel, skipping the edges.
double Frequency(const std::vector<float>& pcm) {
    // The pcm is interleaved stereo, so the left channel sits at even indices and a frame is two
    // floats.
    const size_t frames = pcm.size() / 2;
    size_t first = 0, last = 0, count = 0;
    for (size_t i = 1000; i + 1000 < frames; ++i)
        if (pcm[2 * (i - 1)] < 0 && pcm[2 * i] >= 0) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    // From the first to the last crossing there are count - 1 whole periods. For 0.25 s at 44100
    // Hz, a 441 Hz tone has a 100-frame period and about 90 crossings between frames 1000 and
    // 10025, so 89 * 44100 / 8900 = 441. With fewer than two crossings the result is 0, which
    // fails the 441 check.
    return count < 2 ? 0 : double(count - 1) * kMixRate / double(last - first);
}

// Peak away from the edges, where a resampler rings on the tone's abrupt end.
float Peak(const std::vector<float>& pcm) {
    float p = 0;
    // Skipping 2000 samples at each end spans the same 1000 stereo frames that Frequency skips.
    // Both channels are scanned.
    for (size_t i = 2000; i + 2000 < pcm.size(); ++i) p = std::max(p, std::fabs(pcm[i]));
    return p;
}

// The seconds field is the expected decoded length. The peakTolerance field is how far the peak
// may stray from 0.5, looser for 8-bit, low-rate and Vorbis fixtures.
struct GoodFile {
    const char* name;
    double seconds;
    float peakTolerance;
};
const GoodFile kGoodFiles[] = {
    {"tone_mono16_44100.wav", 0.25, 0.01f},  {"tone_stereo16_48000.wav", 0.25, 0.02f},
    {"tone_mono8_22050.wav", 0.25, 0.03f},   {"tone_stereo8_11025.wav", 0.25, 0.04f},
    {"tone_mono_44100.ogg", 0.5, 0.05f},     {"tone_stereo_22050.ogg", 0.5, 0.05f},
    {"loop_stereo_44100.ogg", 1.0, 0.05f},   {"loop_mono16_22050.wav", 1.0, 0.02f},
};
const char* const kBadFiles[] = {
    "empty.wav",       "empty.ogg",          "truncated.wav", "header_only.wav",  "bad_format.wav",
    "zero_channels.wav", "truncated.ogg",    "damaged_header.ogg", "noise.bin", "garbage_riff.wav",
    "garbage_ogg.ogg",
};

TEST(AudioDecode, GoodFilesBecomeTheToneAt44100Stereo) {
    for (const GoodFile& file : kGoodFiles) {
        SCOPED_TRACE(file.name);
        const auto bytes = Bytes(kDir + file.name);
        ASSERT_FALSE(bytes.empty());
        std::vector<float> pcm;
        ASSERT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames));
        const double frames = double(pcm.size() / 2);
        // The allowed slack is 0.002 * 44100 = 88.2 frames, so a 0.25 s file must give 11025 ± 88
        // frames.
        EXPECT_NEAR(frames, file.seconds * kMixRate, 0.002 * kMixRate);
        EXPECT_NEAR(Frequency(pcm), 441.0, 1.0);
        EXPECT_NEAR(Peak(pcm), 0.5f, file.peakTolerance);
        double sideDifference = 0;  // mono is doubled; the stereo fixtures are in phase
        // Takes the largest left/right gap over every frame, which stays near zero only when both
        // channels carry the same tone.
        for (size_t i = 0; i < pcm.size(); i += 2) sideDifference = std::max<double>(sideDifference, std::fabs(pcm[i] - pcm[i + 1]));
        EXPECT_LT(sideDifference, 0.01);
    }
}

TEST(AudioDecode, BrokenFilesAreRefused) {
    for (const char* name : kBadFiles) {
        SCOPED_TRACE(name);
        const auto bytes = Bytes(kDir + name);
        // The vector is pre-filled with one value so that the emptiness check proves DecodeSound
        // clears its output on refusal instead of leaving it untouched.
        std::vector<float> pcm = {1.0f};
        EXPECT_FALSE(DecodeSound(bytes.data(), bytes.size(), pcm, kMaxSampleFrames));
        EXPECT_TRUE(pcm.empty());
    }
}

TEST(AudioDecode, EveryCutOfAGoodFileIsRefusedOrDecodesShorter) {
    // Cutting a file anywhere must never crash; cut OGG files are refused outright.
    for (const char* name : {"tone_mono16_44100.wav", "tone_mono_44100.ogg"}) {
        const auto bytes = Bytes(kDir + name);
        const bool ogg = std::string(name).find(".ogg") != std::string::npos;
        // Cuts start at 0, so an empty buffer is tried. The last cut is below bytes.size(), so the
        // whole file is never passed.
        for (size_t cut = 0; cut < bytes.size(); cut += ogg ? 7 : 97) {
            std::vector<float> pcm;
            const bool ok = DecodeSound(bytes.data(), cut, pcm, kMaxSampleFrames);
            EXPECT_FALSE(ok) << name << " cut at " << cut;
        }
    }
}

TEST(AudioDecode, LengthLimitRefusesLongSounds) {
    const auto bytes = Bytes(kDir + "tone_mono16_44100.wav");
    std::vector<float> pcm;
    // This file decodes to 11025 frames, so a limit of 1000 refuses it and a limit of 20000 admits
    // it.
    EXPECT_FALSE(DecodeSound(bytes.data(), bytes.size(), pcm, 1000));
    EXPECT_TRUE(DecodeSound(bytes.data(), bytes.size(), pcm, 20000));
}

class AudioSampleLoad : public ::testing::Test {
protected:
    // Each test initialises the library afresh; TearDown frees it so that the next SetUp's
    // BASS_Init is not refused as already initialised.
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }
};

TEST_F(AudioSampleLoad, GoodFilesLoadFromFileAndMemoryBadOnesGiveZero) {
    const uint32_t flags = BASS_UNICODE | BASS_SAMPLE_OVER_POS;
    for (const GoodFile& file : kGoodFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = kDir + file.name;
        // The fourth argument is 3, the maximum number of simultaneous playbacks; a maximum of 0
        // is refused further down.
        const HSAMPLE fromFile = BASS_SampleLoad(false, path.c_str(), 0, 0, 3, flags);
        EXPECT_NE(fromFile, 0u);
        const auto bytes = Bytes(path);
        const HSAMPLE fromMemory = BASS_SampleLoad(true, bytes.data(), 0, static_cast<uint32_t>(bytes.size()), 3, flags);
        EXPECT_NE(fromMemory, 0u);
        // Loading the same sound twice must yield two distinct handles, each freed on its own.
        EXPECT_NE(fromFile, fromMemory);
        EXPECT_NE(BASS_SampleGetChannel(fromFile, false), 0u);
        EXPECT_TRUE(BASS_SampleFree(fromFile));
        EXPECT_TRUE(BASS_SampleFree(fromMemory));
    }
    for (const char* name : kBadFiles) {
        SCOPED_TRACE(name);
        const std::string path = kDir + name;
        // Each bad file is tried three ways: as a sample from its path, as a sample from memory,
        // and as a looping stream.
        EXPECT_EQ(BASS_SampleLoad(false, path.c_str(), 0, 0, 3, flags), 0u);
        const auto bytes = Bytes(path);
        EXPECT_EQ(BASS_SampleLoad(true, bytes.data(), 0, static_cast<uint32_t>(bytes.size()), 3, flags), 0u);
        EXPECT_EQ(BASS_StreamCreateFile(false, path.c_str(), 0, 0, flags | BASS_SAMPLE_LOOP), 0u);
    }
    EXPECT_EQ(BASS_SampleLoad(false, "tests/fixtures/audio/no_such_file.wav", 0, 0, 3, flags), 0u);
    EXPECT_EQ(BASS_SampleLoad(false, "", 0, 0, 3, flags), 0u);
    EXPECT_EQ(BASS_SampleLoad(false, "tests/fixtures/audio", 0, 0, 3, flags), 0u) << "a directory";
    // A null path is tried through both the narrow and the wide overload.
    EXPECT_EQ(BASS_SampleLoad(false, static_cast<const void*>(nullptr), 0, 0, 3, flags), 0u);
    EXPECT_EQ(BASS_SampleLoad(false, static_cast<const wchar_t*>(nullptr), 0, 0, 3, flags), 0u);
    EXPECT_EQ(BASS_SampleLoad(false, (kDir + "tone_mono16_44100.wav").c_str(), 0, 0, 0, flags), 0u) << "max 0";
}

TEST_F(AudioSampleLoad, BackslashPathsAndFileWindows) {
    EXPECT_NE(BASS_SampleLoad(false, "tests\\fixtures\\audio\\tone_mono16_44100.wav", 0, 0, 3, BASS_UNICODE), 0u);
    // Wide and UTF-16 paths, as a caller keeping file names in 16-bit strings passes them.
    EXPECT_NE(BASS_SampleLoad(false, L"tests\\fixtures\\audio\\tone_mono16_44100.wav", 0, 0, 3, BASS_UNICODE), 0u);
    EXPECT_NE(BASS_SampleLoad(false, u"tests\\fixtures\\audio\\tone_mono_44100.ogg", 0, 0, 3, BASS_UNICODE), 0u);
    EXPECT_NE(BASS_StreamCreateFile(false, L"tests/fixtures/audio/loop_stereo_44100.ogg", 0, 0, BASS_SAMPLE_LOOP), 0u);
    EXPECT_NE(BASS_StreamCreateFile(false, u"tests/fixtures/audio/loop_stereo_44100.ogg", 0, 0, BASS_SAMPLE_LOOP), 0u);
    EXPECT_EQ(BASS_SampleLoad(false, L"tests/fixtures/audio/t\u00f6ne.wav", 0, 0, 3, 0), 0u) << "no such file";

    // A sound stored inside a larger file, found by offset and length.
    const auto wav = Bytes(kDir + "tone_mono16_44100.wav");
    // The wav sits at offset 100 with 0xAB filler on both sides, so any read outside the window
    // sees filler instead of audio.
    std::vector<uint8_t> container(100 + wav.size() + 50, 0xAB);
    std::copy(wav.begin(), wav.end(), container.begin() + 100);
    const std::string path = ::testing::TempDir() + "audio_container.bin";
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(container.data()), container.size());
    const auto size = static_cast<uint32_t>(wav.size());
    EXPECT_NE(BASS_SampleLoad(false, path.c_str(), 100, size, 3, 0), 0u);
    // Starting one byte early puts a 0xAB filler byte where the RIFF header should begin.
    EXPECT_EQ(BASS_SampleLoad(false, path.c_str(), 99, size, 3, 0), 0u) << "window misses the header";
    EXPECT_EQ(BASS_SampleLoad(false, path.c_str(), 100, size / 2, 3, 0), 0u) << "window cuts the data";
    // The offset lies one byte beyond the file, with a length of 0.
    EXPECT_EQ(BASS_SampleLoad(false, path.c_str(), container.size() + 1, 0, 3, 0), 0u) << "offset past the end";
    EXPECT_NE(BASS_StreamCreateFile(false, path.c_str(), 100, size, BASS_SAMPLE_LOOP), 0u);
    // The temporary container is deleted so that repeated runs start clean.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace wendry
