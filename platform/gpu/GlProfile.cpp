// What both builds share of the GL device's profiles (see GlProfile.h): the two tables, and the
// ES way of reading a texture back, which a native ES context and a browser take alike. The calls
// only desktop OpenGL has are in GlProfileCalls.cpp (GlProfileCallsWeb.cpp in a browser build).
#include "platform/gpu/GlProfile.h"

#include "platform/gpu/GlPixelOrder.h"

namespace wendry::gpu {

namespace {

constexpr GlProfile kDesktop = {
    "OpenGL 3.3 core", false, shader::GlslDialect::Glsl330,
    true, true, true, true, true, true, true, true,
};
constexpr GlProfile kEs = {
    "OpenGL ES 3.0", true, shader::GlslDialect::Essl300,
    false, false, false, false, false, false, false, false,
};

}  // namespace

const GlProfile& DesktopGlProfile() { return kDesktop; }
const GlProfile& EsGlProfile() { return kEs; }

void ReadTextureBgraThroughFramebuffer(GLuint texture, GLint level, GLsizei width, GLsizei height, uint8_t* bgra) {
    // The level is attached to a framebuffer of its own for the read. RGBA / UNSIGNED_BYTE is the
    // pair every ES context reads.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    BgraToRgba(bgra, bgra, size_t(width) * size_t(height));  // the same swap both ways
}

}  // namespace wendry::gpu
