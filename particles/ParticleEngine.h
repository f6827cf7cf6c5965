#pragma once
// TParticleEngine plays particle effects: it loads effect files (an emitter record and a particle
// template each, see Particle.h), starts emitters from them at a position, advances every live
// emitter and particle once per frame and draws the particles as additive sprites from one sheet.
//
// Handles: an effect is named by its index in `Effects`; a running emitter by the index of its
// entry in `Slots` (-1 names none). Slot indices are reused once an emitter is gone.
//
// Random draws come from the process-wide generator (platform/base/Random.h) in a fixed order per
// particle, so a seeded run is repeatable: spread x, spread y, then (unless the emitter converges)
// speed x, speed y, acceleration x, acceleration y, then size.
//
// Speeds, accelerations and amplitude changes act per update call; lives, fades, emission rates
// and wave phases run on the seconds handed to Update. The effects are tuned for 60 updates a
// second.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "particles/Particle.h"
#include "particles/ParticlePool.h"

namespace wendry {

class TTirraRender;
class TTirraTexture;

// The live-particle budget. An effect whose one emitter could keep more particles alive is
// refused at load, and emission stops adding particles while this many records (emitters and
// particles together) are live, whatever runs at once. A played game peaks at about 430 live
// records in all (tools/autoplay), and the most LoadEffect counts for one of its effects is
// 1632 (spark). bench/particles.cpp updates one in about 10 ns; drawing one on a software
// rasteriser takes about 2 us, so a full budget still draws in a few tens of milliseconds. The
// file format puts no bound on a rate: a damaged effect must neither exhaust memory nor slow
// the game to a frame every few seconds.
inline constexpr size_t kLiveParticleBudget = 16384;

// The largest drawing scale of a particle, either way (a negative one draws mirrored, as large):
// Size and SizeMax in 1/256 of the 32-pixel sheet frame, so 1024 is four frames, 128 pixels
// across. The game's own effects reach 352 (44 pixels). The time a sprite takes to draw grows
// with its area: a bullet trail's 360 live particles (LiveParticlesAsked) at 128 pixels cover
// about 6 million pixels, twice what the blue burst at its own sizes can, while a damaged Size of
// 262144 makes each one cover the whole screen and a frame take seconds on a software
// rasteriser. An effect whose drawn records could be larger is refused at load.
inline constexpr int32_t kMaxParticleSize = 1024;

struct TEmitterSlot {
    bool Looping = false;          // the emitter's Life is held at 1.0 until it is stopped
    TParticle* Emitter = nullptr;  // the live emitter holding this entry
    bool Used = false;
};

class TParticleEngine {
public:
    // Neither the render device nor the sprite sheet is owned; both must outlive the engine.
    // The sheet's frames are drawn centred on each particle.
    TParticleEngine(TTirraRender* Render, TTirraTexture* Texture);
    ~TParticleEngine();
    TParticleEngine(const TParticleEngine&) = delete;
    TParticleEngine& operator=(const TParticleEngine&) = delete;

    // Reads the first 528 bytes of an effect file (later bytes are ignored) and returns the new
    // effect's index. Throws FileError naming the file when it is missing or shorter than 528
    // bytes, when one emitter of it could keep more than kLiveParticleBudget particles alive
    // (LiveParticlesAsked), or when a record it draws could be larger than kMaxParticleSize (the
    // template's Size or SizeMax, or the emitter record's Size when its Kind makes it a drawn
    // particle), naming the field; `Effects` is then unchanged. Otherwise the records are taken
    // as they are: the engine copes with any other value.
    int32_t LoadEffect(const std::string& FileName);
    // The same from bytes in memory (tools, fuzzing); `Name` labels the error.
    int32_t LoadEffect(const uint8_t* Data, size_t Size, const std::string& Name);

    // Starts an emitter of `Effect` at (X, Y) and returns its handle. Throws Exception
    // "List index out of bounds (<Effect>)" for an index outside `Effects`, changing nothing.
    int32_t StartEffect(int32_t Effect, bool Looping, double X, double Y);
    // Puts a running emitter (drawn and base position) at (X, Y); an invalid or free handle is
    // ignored.
    void MoveEffect(int32_t Handle, double X, double Y);
    // Ends a running emitter at the next Update and sets `Handle` to -1; its particles live on.
    // An invalid or free handle is ignored and left as it is.
    void StopEffect(int32_t& Handle);
    // Ends every emitter and particle at the next Update. Until then they are still drawn and
    // their handles still work.
    void KillAll();

    // One frame: removes the dead, then advances every record that existed at the start of the
    // pass, emitting new particles (which are first advanced by the next Update).
    void Update(double Delta);
    // Draws every particle (emitters are invisible) in list order with additive alpha blending,
    // restoring the device's blend mode afterwards. Between BeginRender and EndRender. Alpha
    // (0..1, clamped) scales every particle's alpha, and so its glow: the player's reduced
    // flashing. The particles themselves are not changed.
    void Draw(float Alpha = 1.0f);

    // The most particles one running emitter of the effect keeps alive, as LoadEffect counts
    // them. An emitter record that is not pkEmitter, or has no positive Rate, emits nothing.
    // Otherwise: the rate plus one a second for each of the 60 updates a second the effects are
    // tuned for (an emitting update makes one more than the whole units it takes, so 30 a second
    // gives 2 every other update), times the particles' Life (0 when not positive or not a
    // number) plus a second: a particle is removed at the first update after its life has run
    // out, and a slow frame makes that wait long. Infinite for particles that never die.
    static double LiveParticlesAsked(const TParticle& Emitter, const TParticle& Particle);

    // The engine's state, readable by the game's tools and tests. Records in `Particles` are in
    // creation order; an emitter's particles follow every record that existed when they were made.
    std::vector<TParticle*> Particles;
    std::vector<TParticle*> Effects;  // emitter records; each one's Template is its particle template
    std::vector<TEmitterSlot> Slots;  // 256 free entries at creation; grows by one when full
    TTirraRender* Render;
    TTirraTexture* Texture;

private:
    void EmitParticle(size_t Index);
    void RemoveDead();
    int32_t FindFreeSlot();
    bool IsLooping(const TParticle& Record) const;

    ParticlePool pool_;               // live emitters, their template copies, particles
    std::deque<TParticle> effectStore_;  // loaded effects' records; stable addresses
};

}  // namespace wendry
