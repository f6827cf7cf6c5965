// Block-allocated records with a free list (see ParticlePool.h).
#include "particles/ParticlePool.h"

namespace wendry {

TParticle* ParticlePool::Acquire(const TParticle& source) {
    if (free_.empty()) {
        blocks_.push_back(std::make_unique<TParticle[]>(kBlockRecords));
        TParticle* block = blocks_.back().get();
        capacity_ += kBlockRecords;
        free_.reserve(capacity_);
        // Pushed in reverse so records are handed out in address order, which keeps a fresh
        // burst of particles contiguous in memory.
        for (size_t i = kBlockRecords; i-- > 0;) free_.push_back(block + i);
    }
    TParticle* record = free_.back();
    free_.pop_back();
    *record = source;
    return record;
}

void ParticlePool::Release(TParticle* record) {
    if (record) free_.push_back(record);
}

}  // namespace wendry
