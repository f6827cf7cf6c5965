// Draw merging of the GL device (see GlDrawBatch.h).
#include "platform/gpu/GlDrawBatch.h"

#include <cassert>
#include <cstring>

namespace wendry::gpu {

// Only list types: their primitives stand alone, whereas concatenating strips or fans would join
// the last vertices of one draw to the first of the next.
bool Mergeable(D3DPRIMITIVETYPE type) {
    return type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_TRIANGLELIST;
}

void DrawTraits::Merge(const DrawTraits& other) {
    white = white && other.white;
    opaque = opaque && other.opaque;
    steps.Merge(other.steps);
}

// An empty batch accepts nothing, so the first draw always goes in through Add on an empty batch
// rather than being merged.
bool GlDrawBatch::Accepts(D3DPRIMITIVETYPE type, UINT stride, size_t bytes) const {
    return !Empty() && Mergeable(type) && type == draw_.type && stride == draw_.stride &&
           draw_.bytes + bytes <= staging_.size();
}

void GlDrawBatch::Add(D3DPRIMITIVETYPE type, UINT stride, const uint8_t* vertices, UINT count, size_t bytes,
                      const DrawTraits& traits) {
    assert((Empty() || Accepts(type, stride, bytes)) && "GlDrawBatch::Add: Take the waiting draw first");
    assert(bytes <= staging_.size() && "GlDrawBatch::Add: draw a larger draw on its own");
    if (Empty())
        draw_.traits = traits;
    else
        draw_.traits.Merge(traits);
    // Appends after the bytes already waiting; vertices is reset to the start of staging so the
    // merged draw reads from the first one on.
    std::memcpy(staging_.data() + draw_.bytes, vertices, bytes);
    draw_.type = type;
    draw_.stride = stride;
    draw_.count += count;
    draw_.bytes += bytes;
    draw_.vertices = staging_.data();
}

// The returned Draw's vertices still point into staging, valid until the next Add overwrites it.
GlDrawBatch::Draw GlDrawBatch::Take() {
    const Draw draw = draw_;
    draw_ = Draw{};
    return draw;
}

}  // namespace wendry::gpu
