// Vertex data to GL through a small set of reused buffers (see GlStreamRing.h).
#include "platform/gpu/GlStreamRing.h"

#include <cstring>

namespace wendry::gpu {

namespace {

bool Passed(GLsync fence, GLbitfield flags, GLuint64 timeout) {
    const GLenum status = glClientWaitSync(fence, flags, timeout);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED || status == GL_WAIT_FAILED;
}

}  // namespace

void GlStreamRing::Initialize() {
    Buffer& first = buffers_[0];
    glGenBuffers(1, &first.name);
    glBindBuffer(GL_ARRAY_BUFFER, first.name);
    first.size = kBufferBytes;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(first.size), nullptr, GL_STREAM_DRAW);
    count_ = 1;
    current_ = 0;
    position_ = 0;
}

void GlStreamRing::Destroy() {
    for (int i = 0; i < count_; ++i) {
        if (buffers_[i].fence) glDeleteSync(buffers_[i].fence);
        glDeleteBuffers(1, &buffers_[i].name);
        buffers_[i] = Buffer{};
    }
    count_ = 0;
}

int GlStreamRing::NextBuffer() {
    // A buffer whose draws are done (or that was never drawn from).
    for (int step = 1; step < count_; ++step) {
        const int i = (current_ + step) % count_;
        if (!buffers_[i].fence || Passed(buffers_[i].fence, 0, 0)) return i;
    }
    if (count_ < kMaxBuffers) {
        Buffer& added = buffers_[count_];
        glGenBuffers(1, &added.name);
        glBindBuffer(GL_ARRAY_BUFFER, added.name);
        added.size = kBufferBytes;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(added.size), nullptr, GL_STREAM_DRAW);
        return count_++;
    }
    // All busy: sleep until the oldest is free. The driver's wait blocks on a condition, it does
    // not spin; the flush makes sure the fence is on its way.
    int oldest = current_ == 0 ? 1 : 0;
    for (int i = 0; i < count_; ++i)
        if (i != current_ && buffers_[i].retired < buffers_[oldest].retired) oldest = i;
    while (!Passed(buffers_[oldest].fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull)) {
    }
    return oldest;
}

size_t GlStreamRing::Reserve(size_t bytes, unsigned stride, bool& moved) {
    moved = false;
    Buffer* buffer = &buffers_[current_];
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    size_t offset = (position_ + stride - 1) / stride * stride;
    if (offset + bytes <= buffer->size) {
        position_ = offset + bytes;
        return offset;
    }
    // Full: mark where its last draw ends and continue in another buffer.
    if (buffer->fence) glDeleteSync(buffer->fence);
    buffer->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    buffer->retired = ++retirements_;
    current_ = NextBuffer();
    buffer = &buffers_[current_];
    if (buffer->fence) {
        glDeleteSync(buffer->fence);
        buffer->fence = nullptr;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
    if (bytes > buffer->size) {
        // Larger than any buffer so far: this one grows (it is idle, so nothing is lost).
        buffer->size = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(buffer->size), nullptr, GL_STREAM_DRAW);
    }
    moved = true;
    position_ = bytes;
    return 0;
}

void GlStreamRing::Write(size_t offset, const void* data, size_t bytes) {
    // Each range is written once between two uses of the buffer, and a buffer is only reused
    // after its fence passed, so no draw can still be reading it: no synchronisation needed.
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target) {
        std::memcpy(target, data, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    }
}

}  // namespace wendry::gpu
