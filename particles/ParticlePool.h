#pragma once
// Storage for the particle engine's live records. Records come from fixed blocks and go back to
// a free list, so a game whose particle count has levelled off allocates nothing per frame, and a
// record keeps its address for its whole life (the emitter handle table points at records).
#include <cstddef>
#include <memory>
#include <vector>

#include "particles/Particle.h"

namespace wendry {

class ParticlePool {
public:
    ParticlePool() = default;
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // A record holding a copy of `source`. Allocates a new block only when every record of the
    // existing blocks is in use.
    TParticle* Acquire(const TParticle& source);
    // Gives a record from Acquire back; it may be handed out again by the next Acquire.
    void Release(TParticle* record);

    size_t Capacity() const { return capacity_; }

    static constexpr size_t kBlockRecords = 1024;

private:
    std::vector<std::unique_ptr<TParticle[]>> blocks_;
    std::vector<TParticle*> free_;
    size_t capacity_ = 0;
};

}  // namespace wendry
