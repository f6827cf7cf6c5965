// The profile-dependent GL calls of a native build (see GlProfile.h). libepoxy resolves desktop
// OpenGL's entry points and ES's alike, so both profiles are here and the context picks one at
// run time. This is the only file of the device that names the calls desktop OpenGL alone has;
// a browser build, whose headers lack them, takes GlProfileCallsWeb.cpp instead.
#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {

const GlProfile& CurrentContextProfile() { return epoxy_is_desktop_gl() ? DesktopGlProfile() : EsGlProfile(); }

bool ContextVersionSupported(const GlProfile& profile, int& major, int& minor) {
    const int version = epoxy_gl_version();
    major = version / 10, minor = version % 10;
    return version >= (profile.es ? 30 : 33);
}

void ClearDepthValue(const GlProfile& profile, float depth) {
    if (profile.es) {
        glClearDepthf(depth);
    } else {
        glClearDepth(depth);
    }
}

void DepthRangeValues(const GlProfile& profile, float nearZ, float farZ) {
    if (profile.es) {
        glDepthRangef(nearZ, farZ);
    } else {
        glDepthRange(nearZ, farZ);
    }
}

void PolygonFillMode(const GlProfile& profile, GLenum mode) {
    if (profile.polygonMode) glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void BindFragmentOutputs(const GlProfile& profile, GLuint program) {
    if (profile.es) return;
    static const char* const kNames[] = {"o_Color0", "o_Color1", "o_Color2", "o_Color3"};
    for (GLuint i = 0; i < 4; ++i) glBindFragDataLocation(program, i, kNames[i]);
}

void AskRetrievableBinary(GLuint program) {
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void ReadTextureBgra(const GlProfile& profile, GLuint texture, GLint level, GLsizei width, GLsizei height,
                     uint8_t* bgra) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (!profile.getTexImage) {
        ReadTextureBgraThroughFramebuffer(texture, level, width, height, bgra);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
}

bool ProgramBinariesAvailable() {
    // An ES context may offer no format at all.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

bool LoadProgramBinary(GLuint program, GLenum format, const void* bytes, GLsizei length) {
    glProgramBinary(program, format, bytes, length);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != GL_FALSE;
}

GLsizei GetProgramBinaryBytes(GLuint program, GLsizei capacity, GLenum& format, void* bytes) {
    GLsizei written = 0;
    glGetProgramBinary(program, capacity, &written, &format, bytes);
    return written;
}

void* MapArrayBufferRange(GLintptr offset, GLsizeiptr bytes) {
    return glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes,
                            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
}

GLboolean UnmapArrayBuffer() { return glUnmapBuffer(GL_ARRAY_BUFFER); }

}  // namespace wendry::gpu
