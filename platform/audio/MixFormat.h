#pragma once
// The one format everything is converted to before mixing: interleaved stereo float frames at
// 44100 Hz, full scale at +-1.0. Samples are stored in it and the mixer works in it; the device
// gets signed 16-bit (SDL converts further when the hardware wants something else).
#include <cstddef>

namespace wendry {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
// A decoded sample may be at most ten minutes long; longer (or a damaged header claiming so)
// fails the load instead of exhausting memory.
constexpr size_t kMaxSampleFrames = size_t(kMixRate) * 600;

}  // namespace wendry
