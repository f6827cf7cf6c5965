// TParticleEngine: effect loading, emitters, the per-frame advance and the additive drawing.
#include "particles/ParticleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/TirraRender.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/Random.h"

namespace wendry {
namespace {

constexpr size_t kInitialSlots = 256;
// 100 degrees per second, in radians: how fast the wave phases turn.
constexpr double kWavePhaseSpeed = 1.7453292519943295;

// A count for Random() from a range that a file may make negative, huge or not a number. The
// generator draws nothing for a range of zero or less; larger ranges are capped to its limit.
int RandomLimit(double range) {
    if (!(range > 0)) return 0;
    if (range >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int(range);
}

// Nearest integer, a value exactly halfway going to the even one (the default rounding mode).
double Nearest(double value) { return std::nearbyint(value); }

// A fading channel kept within 0..255. A channel that became not-a-number (a zero fade time
// in a damaged file gives infinite deltas) counts as 0.
float ClampChannel(float value) {
    if (value > 255.0f) return 255.0f;
    if (!(value >= 0.0f)) return 0.0f;
    return value;
}

uint32_t ChannelByte(float value) { return uint32_t(ClampChannel(value)); }

double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

void CheckDrawnSize(const std::string& Name, const char* Field, int32_t Value) {
    if (Value >= -kMaxParticleSize && Value <= kMaxParticleSize) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s is %d; a particle may be drawn at most %d (1/256 of a sheet frame) either way, "
                  "so that a frame of them still draws in time (a damaged Size?)",
                  Field, int(Value), int(kMaxParticleSize));
    throw FileError(Name, text);
}

}  // namespace

TParticleEngine::TParticleEngine(TTirraRender* Render, TTirraTexture* Texture)
    : Slots(kInitialSlots), Render(Render), Texture(Texture) {}

TParticleEngine::~TParticleEngine() = default;  // the pool and the effect store own every record

int32_t TParticleEngine::LoadEffect(const std::string& FileName) {
    uint8_t bytes[kEffectFileSize];
    {
        FileStream file(FileName);
        file.Read(bytes, kEffectFileSize);
    }
    return LoadEffect(bytes, kEffectFileSize, FileName);
}

int32_t TParticleEngine::LoadEffect(const uint8_t* Data, size_t Size, const std::string& Name) {
    if (Size < kEffectFileSize) throw FileError(Name, "read beyond end of file");
    const TParticle emitterRecord = ReadParticleRecord(Data);
    const TParticle particleRecord = ReadParticleRecord(Data + kParticleRecordSize);
    const double asked = LiveParticlesAsked(emitterRecord, particleRecord);
    if (!(asked <= double(kLiveParticleBudget))) {
        char text[160];
        std::snprintf(text, sizeof text, "%g particles a second living %g s ask for up to %.0f live particles",
                      double(emitterRecord.Rate), particleRecord.Life, asked);
        throw FileError(Name, std::string(text) + "; an effect may keep at most " +
                                  std::to_string(kLiveParticleBudget) + " (a damaged Rate or Life?)");
    }
    // A record is drawn when its Kind says particle: every particle made from the template, and
    // the emitter record itself when a file gives it that Kind. Emitters are never drawn.
    CheckDrawnSize(Name, "particle.Size", particleRecord.Size);
    CheckDrawnSize(Name, "particle.SizeMax", particleRecord.SizeMax);
    if (emitterRecord.Kind == pkParticle) CheckDrawnSize(Name, "emitter.Size", emitterRecord.Size);
    TParticle& emitter = effectStore_.emplace_back(emitterRecord);
    TParticle& particle = effectStore_.emplace_back(particleRecord);
    emitter.Template = &particle;
    Effects.push_back(&emitter);
    return int32_t(Effects.size() - 1);
}

double TParticleEngine::LiveParticlesAsked(const TParticle& Emitter, const TParticle& Particle) {
    if (Emitter.Kind != pkEmitter || Emitter.Rate <= 0) return 0;
    const double life = Particle.Life > 0 ? Particle.Life : 0.0;  // NaN too
    const double rate = double(Emitter.Rate);
    return (rate + std::min(rate, 60.0)) * (life + 1.0);
}

int32_t TParticleEngine::StartEffect(int32_t Effect, bool Looping, double X, double Y) {
    if (Effect < 0 || size_t(Effect) >= Effects.size())
        throw Exception("List index out of bounds (" + std::to_string(Effect) + ")");
    const TParticle& source = *Effects[size_t(Effect)];

    TParticle* emitter = pool_.Acquire(source);
    emitter->Template = pool_.Acquire(*source.Template);
    emitter->X = X;
    emitter->Y = Y;
    emitter->BaseX = X;
    emitter->BaseY = Y;
    emitter->RateAccum = 0;

    const int32_t slot = FindFreeSlot();
    Slots[size_t(slot)] = TEmitterSlot{Looping, emitter, true};
    emitter->Slot = slot;
    Particles.push_back(emitter);
    return slot;
}

void TParticleEngine::MoveEffect(int32_t Handle, double X, double Y) {
    if (Handle < 0 || size_t(Handle) >= Slots.size() || !Slots[size_t(Handle)].Used) return;
    TParticle* emitter = Slots[size_t(Handle)].Emitter;
    emitter->X = X;
    emitter->BaseX = X;
    emitter->Y = Y;
    emitter->BaseY = Y;
}

void TParticleEngine::StopEffect(int32_t& Handle) {
    if (Handle < 0 || size_t(Handle) >= Slots.size() || !Slots[size_t(Handle)].Used) return;
    TEmitterSlot& slot = Slots[size_t(Handle)];
    slot.Emitter->Life = -1.0;
    // The entry forgets its emitter as it is freed, so that the only entry naming a live emitter
    // is the one it was started in.
    slot.Used = false;
    slot.Emitter->Slot = -1;
    slot.Emitter = nullptr;
    Handle = -1;
}

void TParticleEngine::KillAll() {
    for (TParticle* record : Particles) record->Life = -1.0;
}

int32_t TParticleEngine::FindFreeSlot() {
    for (size_t i = 0; i < Slots.size(); ++i)
        if (!Slots[i].Used) return int32_t(i);
    Slots.emplace_back();
    return int32_t(Slots.size() - 1);
}

bool TParticleEngine::IsLooping(const TParticle& Record) const {
    if (Record.Slot < 0 || size_t(Record.Slot) >= Slots.size()) return false;
    const TEmitterSlot& slot = Slots[size_t(Record.Slot)];
    return slot.Emitter == &Record && slot.Looping;
}

void TParticleEngine::RemoveDead() {
    // One order-keeping pass: survivors move up over the gaps, the dead go back to the pool.
    size_t kept = 0;
    for (size_t i = 0; i < Particles.size(); ++i) {
        TParticle* record = Particles[i];
        if (record->Life > 0) {
            Particles[kept++] = record;
            continue;
        }
        // Anything started by StartEffect frees its template copy and its handle, whatever its
        // Kind says: an effect file may carry any Kind byte in its emitter record.
        if (record->Template) pool_.Release(record->Template);
        if (record->Slot >= 0 && size_t(record->Slot) < Slots.size()) {
            TEmitterSlot& slot = Slots[size_t(record->Slot)];
            if (slot.Emitter == record) {
                slot.Used = false;
                slot.Emitter = nullptr;
            }
        }
        pool_.Release(record);
    }
    Particles.resize(kept);
}

void TParticleEngine::Update(double Delta) {
    if (Particles.empty()) return;
    RemoveDead();

    const size_t count = Particles.size();
    for (size_t i = 0; i < count; ++i) {
        TParticle& r = *Particles[i];

        // Motion: drop last frame's wave offset, then step per update (not per second).
        r.X = r.BaseX;
        r.Y = r.BaseY;
        r.Life -= Delta;
        r.X += r.SpeedX;
        r.Y += r.SpeedY;
        r.SpeedX += r.AccelX;
        r.SpeedY += r.AccelY;
        r.BaseX = r.X;
        r.BaseY = r.Y;

        // Waves use the phase from before this step's advance.
        if (r.WaveX) {
            r.X += std::sin(r.WaveXPhase) * r.WaveXAmp;
            r.WaveXPhase += kWavePhaseSpeed * Delta;
            r.WaveXAmp += r.WaveXAmpDelta;
        }
        if (r.WaveY) {
            r.Y += std::cos(r.WaveYPhase) * r.WaveYAmp;
            r.WaveYPhase += kWavePhaseSpeed * Delta;
            r.WaveYAmp += r.WaveYAmpDelta;
        }

        if (r.ColorTime > 0) {
            r.ColorR = ClampChannel(float(r.ColorR + r.ColorRDelta * Delta));
            r.ColorG = ClampChannel(float(r.ColorG + r.ColorGDelta * Delta));
            r.ColorB = ClampChannel(float(r.ColorB + r.ColorBDelta * Delta));
            r.ColorA = ClampChannel(float(r.ColorA + r.ColorADelta * Delta));
            // Each channel goes back into the byte it was read from at emission.
            r.Color = ChannelByte(r.ColorA) << 24 | ChannelByte(r.ColorR) << 16 |
                      ChannelByte(r.ColorG) << 8 | ChannelByte(r.ColorB);
            r.ColorTime -= Delta;
        }

        if (r.Kind != pkEmitter) continue;
        if (IsLooping(r)) r.Life = 1.0;
        r.RateAccum = float(r.RateAccum + double(r.Rate) * Delta);
        const double whole = std::trunc(double(r.RateAccum));
        if (whole >= 1) {
            // One more than the whole units taken: 0.5 + 0.5 gives two particles, not one.
            const double emit = std::min(whole + 1, double(kLiveParticleBudget));
            for (double n = 0; n < emit && Particles.size() < kLiveParticleBudget; ++n) EmitParticle(i);
            r.RateAccum = float(r.RateAccum - whole);
        }
    }
}

void TParticleEngine::EmitParticle(size_t Index) {
    const TParticle& e = *Particles[Index];
    if (!e.Template) return;  // only records made by StartEffect carry a template
    TParticle* p = pool_.Acquire(*e.Template);
    p->Template = nullptr;
    p->Slot = -1;

    // Spawn point: uniform over SpreadX x SpreadY hundredths of a pixel centred on the emitter's
    // drawn position, in steps of 0.01 pixel.
    p->X = e.X + Random(e.SpreadX) / 100.0 - e.SpreadX / 200.0;
    p->Y = e.Y + Random(e.SpreadY) / 100.0 - e.SpreadY / 200.0;
    p->BaseX = p->X;
    p->BaseY = p->Y;

    if (e.Converge) {
        // Reaches the point of emission as its life ends, at 60 updates a second. A template
        // life of 0 would divide by zero; such a particle dies at the next update anyway.
        p->SpeedX = p->Life != 0 ? FiniteOrZero((e.X - p->X) / p->Life / 60) : 0.0;
        p->SpeedY = p->Life != 0 ? FiniteOrZero((e.Y - p->Y) / p->Life / 60) : 0.0;
        p->AccelX = 0;
        p->AccelY = 0;
    } else {
        // The speed range is rounded to whole pixels before it is scaled (a range of 0.4 gives no
        // variation at all); the acceleration range is scaled first. Kept as drawn.
        p->SpeedX += Random(RandomLimit(Nearest(p->SpeedXMax - p->SpeedX) * 1000)) / 1000.0;
        p->SpeedY += Random(RandomLimit(Nearest(p->SpeedYMax - p->SpeedY) * 1000)) / 1000.0;
        p->AccelX += Random(RandomLimit(Nearest((p->AccelXMax - p->AccelX) * 1000))) / 1000.0;
        p->AccelY += Random(RandomLimit(Nearest((p->AccelYMax - p->AccelY) * 1000))) / 1000.0;
    }

    p->Size += Random(RandomLimit(double(p->SizeMax) - double(p->Size)));

    p->Color = p->ColorStart;
    p->ColorR = float((p->ColorStart >> 16) & 0xFF);
    p->ColorG = float((p->ColorStart >> 8) & 0xFF);
    p->ColorB = float(p->ColorStart & 0xFF);
    p->ColorA = float(p->ColorStart >> 24);
    if (p->ColorTime > 0) {
        p->ColorRDelta = float((double((p->ColorEnd >> 16) & 0xFF) - p->ColorR) / p->ColorTime);
        p->ColorGDelta = float((double((p->ColorEnd >> 8) & 0xFF) - p->ColorG) / p->ColorTime);
        p->ColorBDelta = float((double(p->ColorEnd & 0xFF) - p->ColorB) / p->ColorTime);
        p->ColorADelta = float((double(p->ColorEnd >> 24) - p->ColorA) / p->ColorTime);
    } else {
        p->ColorRDelta = p->ColorGDelta = p->ColorBDelta = p->ColorADelta = 0;
    }

    p->Kind = pkParticle;
    Particles.push_back(p);
}

void TParticleEngine::Draw(float Alpha) {
    if (Particles.empty() || !Render || !Texture) return;
    // In 1/256: the whole range is exact in integers, and 1.0 leaves every colour as it is.
    const uint32_t scale = !(Alpha > 0.0f) ? 0u : Alpha >= 1.0f ? 256u : static_cast<uint32_t>(Alpha * 256.0f);
    const TTirraBlendMode saved = Render->BlendMode;
    Render->SetBlendMode(bmSrcAlphaAdd);
    for (const TParticle* p : Particles) {
        if (p->Kind != pkParticle) continue;
        const uint32_t alpha = ((p->Color >> 24) * scale) >> 8;
        const uint32_t color = (p->Color & 0x00FFFFFFu) | (alpha << 24);
        Texture->DrawFrameRot(p->X, p->Y, 0, p->Size / 256.0, p->Frame, color);
    }
    Render->SetBlendMode(saved);
}

}  // namespace wendry
