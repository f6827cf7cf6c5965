// Vertex data to GL through a small set of reused buffers (see GlStreamRing.h).
#include "platform/gpu/GlStreamRing.h"

#include <cstring>

#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {

namespace {

const GlStreamSync kGlSync = {
    [] { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); },
    [](GLsync fence, GLbitfield flags, GLuint64 timeout) { return glClientWaitSync(fence, flags, timeout); },
    [] { return UnmapArrayBuffer(); },
    [] { glFinish(); },
};
const GlStreamSync* activeSync = &kGlSync;

enum class Wait { Passed, Busy, Failed };

Wait WaitFor(GLsync fence, GLbitfield flags, GLuint64 timeout) {
    const GLenum status = activeSync->wait(fence, flags, timeout);
    if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) return Wait::Passed;
    if (status == GL_TIMEOUT_EXPIRED) return Wait::Busy;
    return Wait::Failed;  // GL_WAIT_FAILED or anything unknown: the fence says nothing
}

}  // namespace

void GlStreamRing::SetSync(const GlStreamSync* replacement) { activeSync = replacement ? replacement : &kGlSync; }

void GlStreamRing::FinishAll() {
    activeSync->finish();
    for (int i = 0; i < count_; ++i) {
        if (buffers_[i].fence) glDeleteSync(buffers_[i].fence);
        buffers_[i].fence = nullptr;
        buffers_[i].drawn = false;
    }
}

void GlStreamRing::Initialize(bool synchronisedWrites) {
    synchronisedWrites_ = synchronisedWrites;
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
    // A buffer whose draws are done (or that was never drawn from). One drawn from without a
    // fence is not known to be done: it is left for last.
    for (int step = 1; step < count_; ++step) {
        const int i = (current_ + step) % count_;
        Buffer& buffer = buffers_[i];
        if (!buffer.drawn) return i;
        if (!buffer.fence) continue;
        switch (WaitFor(buffer.fence, 0, 0)) {
            case Wait::Passed: return i;
            case Wait::Busy: break;
            case Wait::Failed:
                // Synchronised writes are safe whatever the fence says.
                if (!synchronisedWrites_) FinishAll();
                return i;
        }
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
    // not spin; the flush makes sure the fence is on its way. Without a fence to wait on, or
    // when waiting fails, only finishing everything makes the buffer safe to overwrite.
    int oldest = current_ == 0 ? 1 : 0;
    for (int i = 0; i < count_; ++i)
        if (i != current_ && buffers_[i].retired < buffers_[oldest].retired) oldest = i;
    // glBufferSubData waits (or copies) inside the driver as it must; nothing to wait for here.
    if (synchronisedWrites_) return oldest;
    if (!buffers_[oldest].fence) {
        FinishAll();
        return oldest;
    }
    for (;;) {
        const Wait wait = WaitFor(buffers_[oldest].fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        if (wait == Wait::Passed) return oldest;
        if (wait == Wait::Failed) {
            FinishAll();
            return oldest;
        }
    }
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
    buffer->fence = activeSync->fence();  // may be null: NextBuffer then cannot trust it to be done
    buffer->drawn = true;
    buffer->retired = ++retirements_;
    current_ = NextBuffer();
    buffer = &buffers_[current_];
    if (buffer->fence) {
        glDeleteSync(buffer->fence);
        buffer->fence = nullptr;
    }
    buffer->drawn = false;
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
    // after its fence passed (or after glFinish), so no draw can still be reading it: no
    // synchronisation needed. An unmap that fails leaves the buffer's contents undefined; the
    // range is written again the synchronised way (earlier ranges are not drawn again), as is
    // one the build cannot map at all.
    if (!synchronisedWrites_) {
        if (void* target = MapArrayBufferRange(GLintptr(offset), GLsizeiptr(bytes))) {
            std::memcpy(target, data, bytes);
            if (activeSync->unmap()) return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
}

}  // namespace wendry::gpu
