#pragma once
// The buffers that carry vertex data to GL (internal to platform/gpu). Draws append to the
// current buffer; when it is full, drawing moves on to a buffer the GPU has finished with
// (its fence has passed), to a new one while there are fewer than kMaxBuffers, or else waits,
// asleep, for the oldest. Buffers are reused, never orphaned: orphaning hands out fresh storage
// that the system has to fault in and clear, page by page, every time a buffer fills.
//
// Writes map without synchronisation, which is only safe while the fences tell the truth. When
// they cannot (no fence was made, or waiting on one failed) the ring waits for the whole GPU
// (glFinish) before reusing a buffer; when an unmap reports the data lost, the range is written
// again through glBufferSubData, which GL orders after the draws still reading the buffer.
//
// On the ES profile (GlProfile.h) every write goes through glBufferSubData, as WebGL has no
// mapping, and fences are only polled (timeout 0, WebGL's longest): a buffer that is still busy
// when all are taken is written all the same, because GL orders those writes after the draws
// reading it. The fences then only steer the ring towards buffers the GPU is done with.
#include "platform/gpu/GlApi.h"

#include <cstddef>
#include <cstdint>

namespace wendry::gpu {

// The GL calls whose results the ring relies on, replaceable so a test can feed it a null
// fence, a failed wait or a lost mapping. The defaults call GL.
struct GlStreamSync {
    GLsync (*fence)();
    GLenum (*wait)(GLsync fence, GLbitfield flags, GLuint64 timeout);
    GLboolean (*unmap)();  // of GL_ARRAY_BUFFER
    void (*finish)();
};

class GlStreamRing {
public:
    static constexpr int kMaxBuffers = 4;
    static constexpr size_t kBufferBytes = 4u << 20;

    // Creates the first buffer (the context must be current); `synchronisedWrites` (the ES
    // profile) writes with glBufferSubData and never waits on a fence.
    void Initialize(bool synchronisedWrites = false);
    // Deletes the buffers and fences (the context must be current).
    void Destroy();
    // Makes room for `bytes` at a multiple of `stride`, binds the buffer that will hold them to
    // GL_ARRAY_BUFFER and returns their offset. `moved` is set when that is another buffer than
    // the previous data went to: attribute pointers must then be set again.
    size_t Reserve(size_t bytes, unsigned stride, bool& moved);
    // Writes the reserved range (the buffer Reserve bound is still bound).
    void Write(size_t offset, const void* data, size_t bytes);

    // Replaces the GL calls above for every ring (null: GL's own). For tests.
    static void SetSync(const GlStreamSync* sync);

private:
    struct Buffer {
        GLuint name = 0;
        size_t size = 0;
        GLsync fence = nullptr;  // passes when the draws reading the buffer are done
        bool drawn = false;      // draws may still read it (with no fence: wait for everything)
        uint64_t retired = 0;    // when the buffer was left (older first when all are busy)
    };
    int NextBuffer();
    // Waits for the GPU to finish everything: every buffer but the current one is then free.
    void FinishAll();

    Buffer buffers_[kMaxBuffers];
    bool synchronisedWrites_ = false;
    int count_ = 0;
    int current_ = 0;
    size_t position_ = 0;
    uint64_t retirements_ = 0;
};

}  // namespace wendry::gpu
