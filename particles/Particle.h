#pragma once
// TParticle: the one record shape of the particle engine. An effect file holds two of them (the
// emitter and the particle template); live emitters and live particles are the same record, told
// apart by `Kind`.
//
// The file record is 264 bytes, little-endian, with fixed offsets (ParticleOffset below). In
// memory the record keeps the same fields and types, but `Template` is a real pointer, so a record
// is converted field by field on reading and writing instead of being copied as raw bytes.
#include <cstddef>
#include <cstdint>

namespace wendry {

enum TParticleKind : uint8_t {
    pkEmitter = 1,
    pkParticle = 2,
};

struct TParticle {
    double X = 0;               // drawn position (base position plus wave offset), pixels
    double Y = 0;
    int32_t SpreadX = 0;        // emitter: full width of the spawn area, 1/100 pixel
    int32_t SpreadY = 0;
    double BaseX = 0;           // position without the wave offset
    double BaseY = 0;
    uint32_t Color = 0;         // current draw colour, 0xAARRGGBB
    float ColorRDelta = 0;      // channel change per second
    float ColorGDelta = 0;
    float ColorBDelta = 0;
    float ColorADelta = 0;
    float ColorR = 0;           // channels 0..255 while fading
    float ColorG = 0;
    float ColorB = 0;
    float ColorA = 0;
    uint32_t ColorStart = 0;    // template: colour at emission
    uint32_t ColorEnd = 0;      // template: colour reached after ColorTime
    double ColorTime = 0;       // fade duration in seconds; counts down while positive
    double AccelX = 0;          // per update; in a template the lower end of the range
    double AccelY = 0;
    double AccelXMax = 0;
    double AccelYMax = 0;
    double SpeedX = 0;          // pixels per update; in a template the lower end of the range
    double SpeedY = 0;
    double SpeedXMax = 0;
    double SpeedYMax = 0;
    int32_t Size = 0;           // drawing scale in 1/256; template: lower end of the range
    int32_t SizeMax = 0;        // template: upper end (exclusive)
    double Life = 0;            // seconds left; removed once not positive
    uint16_t Frame = 0;         // sprite-sheet frame
    uint8_t Kind = 0;           // pkEmitter or pkParticle (any byte may come from a file)
    uint8_t WaveX = 0;          // non-zero: horizontal sine wave
    double WaveXPhase = 0;      // radians
    double WaveXAmp = 0;        // pixels
    double WaveXAmpDelta = 0;   // per update
    uint8_t WaveY = 0;          // non-zero: vertical cosine wave
    double WaveYPhase = 0;
    double WaveYAmp = 0;
    double WaveYAmpDelta = 0;
    double Reserved = 0;        // read and kept; no effect
    TParticle* Template = nullptr;  // emitter: its particle template (4 ignored bytes in the file)
    uint8_t Converge = 0;       // emitter: particles fly to the emitter instead of random speeds
    int32_t Rate = 0;           // emitter: particles per second
    float RateAccum = 0;        // emitter: fraction of a particle carried to the next update

    // In memory only, not part of the file record: the handle-table entry that holds this live
    // emitter, or -1. Lets the engine find an emitter's slot without scanning the table.
    int32_t Slot = -1;
};

constexpr size_t kParticleRecordSize = 264;
constexpr size_t kEffectFileSize = 2 * kParticleRecordSize;  // emitter record, then template

// Byte offsets of the fields inside the 264-byte file record. The gaps (84, 178, 182, 209..215,
// 253..255) are ignored on reading and written as zeros.
namespace ParticleOffset {
constexpr size_t X = 0, Y = 8, SpreadX = 16, SpreadY = 20, BaseX = 24, BaseY = 32, Color = 40;
constexpr size_t ColorRDelta = 44, ColorGDelta = 48, ColorBDelta = 52, ColorADelta = 56;
constexpr size_t ColorR = 60, ColorG = 64, ColorB = 68, ColorA = 72;
constexpr size_t ColorStart = 76, ColorEnd = 80, ColorTime = 88;
constexpr size_t AccelX = 96, AccelY = 104, AccelXMax = 112, AccelYMax = 120;
constexpr size_t SpeedX = 128, SpeedY = 136, SpeedXMax = 144, SpeedYMax = 152;
constexpr size_t Size = 160, SizeMax = 164, Life = 168, Frame = 176, Kind = 180, WaveX = 181;
constexpr size_t WaveXPhase = 184, WaveXAmp = 192, WaveXAmpDelta = 200, WaveY = 208;
constexpr size_t WaveYPhase = 216, WaveYAmp = 224, WaveYAmpDelta = 232, Reserved = 240;
constexpr size_t Template = 248, Converge = 252, Rate = 256, RateAccum = 260;
}  // namespace ParticleOffset

// Converts one file record. `Template` comes back null and `Slot` -1: the 4 bytes stored for the
// template reference mean nothing outside the program that wrote them.
TParticle ReadParticleRecord(const uint8_t* bytes);
// Writes all 264 bytes: fields at their offsets, gaps and the template reference as zeros.
void WriteParticleRecord(const TParticle& particle, uint8_t* bytes);

}  // namespace wendry
