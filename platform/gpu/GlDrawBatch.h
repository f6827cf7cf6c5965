#pragma once
// Draw merging for the GL device (internal to platform/gpu, free of GL): consecutive list draws
// under unchanged state are concatenated here and reach GL as one draw when the state changes or
// the frame ends. The batch only keeps the bytes and what is known of them; the device decides
// when to flush and draws what Take hands over.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlTexelSteps.h"
#include "platform/gpu/SourceAlphaIsOne.h"

namespace wendry::gpu {

// What is known of a draw's vertices: what their diffuse colours allow (SourceAlphaIsOne.h) and
// how far their texture coordinates move per screen pixel (GlTexelSteps.h; unknown unless
// measured, which keeps every texture on its mip filter).
struct DrawTraits : VertexColourTraits {
    GlTexelSteps steps{false};

    // The vertices of both draws together: white or opaque only where both are, the larger of
    // each texel step, unknown steps if either's are.
    void Merge(const DrawTraits& other);
};

class GlDrawBatch {
public:
    // The draw waiting for GL. `vertices` points into the batch and stays valid until the next Add.
    struct Draw {
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
        UINT stride = 0;
        UINT count = 0;
        const uint8_t* vertices = nullptr;
        size_t bytes = 0;
        DrawTraits traits;  // of every merged vertex together
    };

    explicit GlDrawBatch(size_t capacity) : staging_(capacity) {}

    bool Empty() const { return draw_.count == 0; }
    // Bytes a batch holds at most; a larger draw goes to GL on its own.
    size_t Capacity() const { return staging_.size(); }
    // Whether a draw can join the waiting one: a list of the same type and stride, and room.
    bool Accepts(D3DPRIMITIVETYPE type, UINT stride, size_t bytes) const;
    // Copies a draw in, after the waiting one; the batch must be empty or accept it (flush first).
    void Add(D3DPRIMITIVETYPE type, UINT stride, const uint8_t* vertices, UINT count, size_t bytes,
             const DrawTraits& traits);
    // Hands the waiting draw over and empties the batch.
    Draw Take();

private:
    std::vector<uint8_t> staging_;
    Draw draw_;
};

// Whether consecutive draws of the type can be concatenated into one (the list types).
bool Mergeable(D3DPRIMITIVETYPE type);

}  // namespace wendry::gpu
