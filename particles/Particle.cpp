// Field-by-field conversion between TParticle and its 264-byte little-endian file record.
#include "particles/Particle.h"

#include <bit>
#include <cstring>

namespace wendry {
namespace {
// Every field is copied byte for byte in the host's order. The little-endian file layout therefore
// holds only on a little-endian host, and this assertion stops the build on any other.
static_assert(std::endian::native == std::endian::little,
              "effect records are little-endian; a big-endian build needs byte swaps here");

// Reads a T from any byte offset through memcpy. This works at any alignment, such as WaveX at 181
// or RateAccum at 260, where dereferencing a cast pointer would not. For example, Get<double>(b,
// 8) copies bytes 8..15 into Y.
template <typename T>
T Get(const uint8_t* bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Writes exactly sizeof(T) bytes, with T deduced from the field passed in. A field's in-memory
// type therefore decides its width in the file: widening Kind (offset 180) to 16 bits would
// overwrite WaveX at 181.
template <typename T>
void Put(uint8_t* bytes, size_t offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}
}  // namespace

// The caller must supply 264 readable bytes. Values are taken as stored, with no checks;
// LoadEffect validates the rate, life and sizes afterwards. Template and Slot are set here instead
// of being read, and the gap bytes are skipped.
TParticle ReadParticleRecord(const uint8_t* b) {
    namespace O = ParticleOffset;
    TParticle p;
    p.X = Get<double>(b, O::X);
    p.Y = Get<double>(b, O::Y);
    p.SpreadX = Get<int32_t>(b, O::SpreadX);
    p.SpreadY = Get<int32_t>(b, O::SpreadY);
    p.BaseX = Get<double>(b, O::BaseX);
    p.BaseY = Get<double>(b, O::BaseY);
    p.Color = Get<uint32_t>(b, O::Color);
    p.ColorRDelta = Get<float>(b, O::ColorRDelta);
    p.ColorGDelta = Get<float>(b, O::ColorGDelta);
    p.ColorBDelta = Get<float>(b, O::ColorBDelta);
    p.ColorADelta = Get<float>(b, O::ColorADelta);
    p.ColorR = Get<float>(b, O::ColorR);
    p.ColorG = Get<float>(b, O::ColorG);
    p.ColorB = Get<float>(b, O::ColorB);
    p.ColorA = Get<float>(b, O::ColorA);
    p.ColorStart = Get<uint32_t>(b, O::ColorStart);
    p.ColorEnd = Get<uint32_t>(b, O::ColorEnd);
    p.ColorTime = Get<double>(b, O::ColorTime);
    p.AccelX = Get<double>(b, O::AccelX);
    p.AccelY = Get<double>(b, O::AccelY);
    p.AccelXMax = Get<double>(b, O::AccelXMax);
    p.AccelYMax = Get<double>(b, O::AccelYMax);
    p.SpeedX = Get<double>(b, O::SpeedX);
    p.SpeedY = Get<double>(b, O::SpeedY);
    p.SpeedXMax = Get<double>(b, O::SpeedXMax);
    p.SpeedYMax = Get<double>(b, O::SpeedYMax);
    p.Size = Get<int32_t>(b, O::Size);
    p.SizeMax = Get<int32_t>(b, O::SizeMax);
    p.Life = Get<double>(b, O::Life);
    p.Frame = Get<uint16_t>(b, O::Frame);
    p.Kind = Get<uint8_t>(b, O::Kind);
    p.WaveX = Get<uint8_t>(b, O::WaveX);
    p.WaveXPhase = Get<double>(b, O::WaveXPhase);
    p.WaveXAmp = Get<double>(b, O::WaveXAmp);
    p.WaveXAmpDelta = Get<double>(b, O::WaveXAmpDelta);
    p.WaveY = Get<uint8_t>(b, O::WaveY);
    p.WaveYPhase = Get<double>(b, O::WaveYPhase);
    p.WaveYAmp = Get<double>(b, O::WaveYAmp);
    p.WaveYAmpDelta = Get<double>(b, O::WaveYAmpDelta);
    p.Reserved = Get<double>(b, O::Reserved);
    p.Template = nullptr;
    p.Converge = Get<uint8_t>(b, O::Converge);
    p.Rate = Get<int32_t>(b, O::Rate);
    p.RateAccum = Get<float>(b, O::RateAccum);
    p.Slot = -1;
    return p;
}

// The caller must supply 264 writable bytes. Template and Slot are never written.
void WriteParticleRecord(const TParticle& p, uint8_t* b) {
    namespace O = ParticleOffset;
    // Zeroing the whole record first leaves the gaps and the template reference (248..251) as
    // zeros. Writing the same particle twice therefore gives identical bytes.
    std::memset(b, 0, kParticleRecordSize);
    Put(b, O::X, p.X);
    Put(b, O::Y, p.Y);
    Put(b, O::SpreadX, p.SpreadX);
    Put(b, O::SpreadY, p.SpreadY);
    Put(b, O::BaseX, p.BaseX);
    Put(b, O::BaseY, p.BaseY);
    Put(b, O::Color, p.Color);
    Put(b, O::ColorRDelta, p.ColorRDelta);
    Put(b, O::ColorGDelta, p.ColorGDelta);
    Put(b, O::ColorBDelta, p.ColorBDelta);
    Put(b, O::ColorADelta, p.ColorADelta);
    Put(b, O::ColorR, p.ColorR);
    Put(b, O::ColorG, p.ColorG);
    Put(b, O::ColorB, p.ColorB);
    Put(b, O::ColorA, p.ColorA);
    Put(b, O::ColorStart, p.ColorStart);
    Put(b, O::ColorEnd, p.ColorEnd);
    Put(b, O::ColorTime, p.ColorTime);
    Put(b, O::AccelX, p.AccelX);
    Put(b, O::AccelY, p.AccelY);
    Put(b, O::AccelXMax, p.AccelXMax);
    Put(b, O::AccelYMax, p.AccelYMax);
    Put(b, O::SpeedX, p.SpeedX);
    Put(b, O::SpeedY, p.SpeedY);
    Put(b, O::SpeedXMax, p.SpeedXMax);
    Put(b, O::SpeedYMax, p.SpeedYMax);
    Put(b, O::Size, p.Size);
    Put(b, O::SizeMax, p.SizeMax);
    Put(b, O::Life, p.Life);
    Put(b, O::Frame, p.Frame);
    Put(b, O::Kind, p.Kind);
    Put(b, O::WaveX, p.WaveX);
    Put(b, O::WaveXPhase, p.WaveXPhase);
    Put(b, O::WaveXAmp, p.WaveXAmp);
    Put(b, O::WaveXAmpDelta, p.WaveXAmpDelta);
    Put(b, O::WaveY, p.WaveY);
    Put(b, O::WaveYPhase, p.WaveYPhase);
    Put(b, O::WaveYAmp, p.WaveYAmp);
    Put(b, O::WaveYAmpDelta, p.WaveYAmpDelta);
    Put(b, O::Reserved, p.Reserved);
    Put(b, O::Converge, p.Converge);
    Put(b, O::Rate, p.Rate);
    Put(b, O::RateAccum, p.RateAccum);
}

}  // namespace wendry
