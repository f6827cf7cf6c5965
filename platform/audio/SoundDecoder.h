#pragma once
// Whole-file decoding of a sound (WAV or OGG Vorbis, told apart by their first bytes) into the
// mix format (MixFormat.h). Used for samples at load time and for WAV music.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendry {

// Fills out with interleaved stereo float frames at 44100 Hz. False for empty, damaged,
// truncated or unsupported data, for an empty sound, and for one longer than maxFrames.
bool DecodeSound(const uint8_t* data, size_t size, std::vector<float>& out,
                 size_t maxFrames);
bool DecodeWav(const uint8_t* data, size_t size, std::vector<float>& out, size_t maxFrames);
bool DecodeOgg(const uint8_t* data, size_t size, std::vector<float>& out, size_t maxFrames);

}  // namespace wendry
