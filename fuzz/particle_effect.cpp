// Fuzz target for the particle effect reader and everything the engine does with the records it
// reads: any 528 bytes must load or be refused with FileError, and starting, advancing, moving,
// stopping and killing emitters of that effect must neither crash nor read outside a record. The
// engine runs with the game's own live-particle budget, and no record it would draw may be
// larger than kMaxParticleSize. No render device: drawing is covered by the tests on the GL
// device.
#include <cstddef>
#include <cstdint>

#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wendry;
    TParticleEngine engine(nullptr, nullptr);
    SetRandSeed(1);
    int32_t fx;
    try {
        fx = engine.LoadEffect(data, size, "fuzz.pee");
    } catch (const FileError&) {
        return 0;
    }
    // Bytes after the effect steer the frame times.
    const uint8_t* steer = data + kEffectFileSize;
    const size_t steps = size - kEffectFileSize;
    int32_t looping = engine.StartEffect(fx, true, 512, 384);
    int32_t once = engine.StartEffect(fx, false, 100, 100);
    for (size_t i = 0; i < 8; ++i) {
        const double delta = i < steps ? (int(steer[i]) - 64) / 1000.0 : 1.0 / 60.0;
        engine.MoveEffect(looping, 512 + double(i), 384 - double(i));
        engine.Update(delta);
        for (const TParticle* record : engine.Particles)
            if (record->Kind == pkParticle && (record->Size > kMaxParticleSize || record->Size < -kMaxParticleSize))
                __builtin_trap();  // LoadEffect let through a record too large to draw in a frame
        if (i == 4) engine.StopEffect(once);
    }
    engine.StopEffect(looping);
    engine.KillAll();
    engine.Update(1.0 / 60.0);
    if (!engine.Particles.empty()) __builtin_trap();  // KillAll ends everything at the next update
    return 0;
}
