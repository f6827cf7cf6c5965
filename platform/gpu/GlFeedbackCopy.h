#pragma once
// Sampling the texture being drawn into is undefined in GL, while Direct3D 9 drivers let a
// pass read its own target. A stage bound to the current target reads a copy of the target
// taken just before the draw instead (internal to platform/gpu).
#include "platform/gpu/GlApi.h"

namespace wendry::gpu {

class GlTexture;

class GlFeedbackCopy {
public:
    // Copies the target's contents and binds the copy to every texture unit in `units` (a bit
    // per unit); other units keep their textures. Leaves texture unit 0 active and
    // GL_READ_FRAMEBUFFER bound to the target.
    void Copy(const GlTexture& target, int units);
    // Deletes the copy (the context must be current).
    void Destroy();
    // Whether storage is made with GL_BGRA as its (unused) upload format: desktop only.
    void SetBgraUploads(bool bgra) { bgraUploads_ = bgra; }

private:
    bool bgraUploads_ = true;
    GLuint texture_ = 0;
    unsigned width_ = 0, height_ = 0;
    bool alpha_ = false;
};

}  // namespace wendry::gpu
