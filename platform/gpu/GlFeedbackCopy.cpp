// The copy of the current render target that stages bound to it read (see GlFeedbackCopy.h).
#include "platform/gpu/GlFeedbackCopy.h"

#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"

namespace wendry::gpu {

void GlFeedbackCopy::Copy(const GlTexture& target, int units) {
    const unsigned w = target.Width(), h = target.Height();
    // The copy goes through unit 0, whose own texture is put back afterwards unless unit 0 is
    // one of those that read the copy.
    GLint unit0 = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
    if (!texture_ || width_ != w || height_ != h || alpha_ != target.HasAlpha()) {
        if (!texture_) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // No texels are given, but ES still wants a format that matches the storage.
        const GLenum format = bgraUploads_ ? GL_BGRA : target.HasAlpha() ? GL_RGBA : GL_RGB;
        glTexImage2D(GL_TEXTURE_2D, 0, target.HasAlpha() ? GL_RGBA8 : GL_RGB8, GLsizei(w), GLsizei(h), 0, format,
                     GL_UNSIGNED_BYTE, nullptr);
        width_ = w;
        height_ = h;
        alpha_ = target.HasAlpha();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Framebuffer());
    glBindTexture(GL_TEXTURE_2D, texture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(w), GLsizei(h));
    glBindTexture(GL_TEXTURE_2D, GLuint(unit0));
    for (int s = 0; s < 31; ++s) {
        if (!(units & (1 << s))) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glBindTexture(GL_TEXTURE_2D, texture_);
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlFeedbackCopy::Destroy() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    width_ = height_ = 0;
}

}  // namespace wendry::gpu
