// The desktop and ES profiles of the GL device (see GlProfile.h). The calls only desktop OpenGL
// has are made here and nowhere else, so that a browser build, whose headers lack them, leaves
// them out in this one file.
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

const GlProfile& CurrentContextProfile() {
#ifdef __EMSCRIPTEN__
    return kEs;
#else
    return epoxy_is_desktop_gl() ? kDesktop : kEs;
#endif
}

bool ContextVersionSupported(const GlProfile& profile, int& major, int& minor) {
#ifdef __EMSCRIPTEN__
    major = 3, minor = 0;  // a WebGL 2 context is ES 3.0
    return true;
#else
    const int version = epoxy_gl_version();
    major = version / 10, minor = version % 10;
    return version >= (profile.es ? 30 : 33);
#endif
}

void ClearDepthValue(const GlProfile& profile, float depth) {
#ifndef __EMSCRIPTEN__
    if (!profile.es) {
        glClearDepth(depth);
        return;
    }
#endif
    (void)profile;
    glClearDepthf(depth);
}

void DepthRangeValues(const GlProfile& profile, float nearZ, float farZ) {
#ifndef __EMSCRIPTEN__
    if (!profile.es) {
        glDepthRange(nearZ, farZ);
        return;
    }
#endif
    (void)profile;
    glDepthRangef(nearZ, farZ);
}

void PolygonFillMode(const GlProfile& profile, GLenum mode) {
#ifndef __EMSCRIPTEN__
    if (profile.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, mode);
#else
    (void)profile, (void)mode;
#endif
}

void BindFragmentOutputs(const GlProfile& profile, GLuint program) {
#ifndef __EMSCRIPTEN__
    if (profile.es) return;
    static const char* const kNames[] = {"o_Color0", "o_Color1", "o_Color2", "o_Color3"};
    for (GLuint i = 0; i < 4; ++i) glBindFragDataLocation(program, i, kNames[i]);
#else
    (void)profile, (void)program;
#endif
}

void AskRetrievableBinary(GLuint program) {
#ifndef __EMSCRIPTEN__
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
    (void)program;
#endif
}

void ReadTextureBgra(const GlProfile& profile, GLuint texture, GLint level, GLsizei width, GLsizei height,
                     uint8_t* bgra) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
#ifndef __EMSCRIPTEN__
    if (profile.getTexImage) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        return;
    }
#else
    (void)profile;
#endif
    // ES reads textures only as a framebuffer's colour: the level is attached to a framebuffer
    // of its own for the read. RGBA / UNSIGNED_BYTE is the pair every ES context reads.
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
