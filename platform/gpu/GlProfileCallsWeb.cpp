// The profile-dependent GL calls of a browser build (see GlProfile.h): WebGL 2 is always the ES
// profile, at version 3.0. Emscripten's headers and GL library lack the calls only desktop
// OpenGL has, and WebGL has neither buffer mapping nor program binaries: those are answered
// here with what the device does without them.
#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {

const GlProfile& CurrentContextProfile() { return EsGlProfile(); }

bool ContextVersionSupported(const GlProfile&, int& major, int& minor) {
    major = 3, minor = 0;  // a WebGL 2 context is ES 3.0
    return true;
}

void ClearDepthValue(const GlProfile&, float depth) { glClearDepthf(depth); }

void DepthRangeValues(const GlProfile&, float nearZ, float farZ) { glDepthRangef(nearZ, farZ); }

// No glPolygonMode: every fill mode draws solid (the device says so once).
void PolygonFillMode(const GlProfile&, GLenum) {}

// ES shaders give their outputs' locations themselves.
void BindFragmentOutputs(const GlProfile&, GLuint) {}

void AskRetrievableBinary(GLuint) {}

void ReadTextureBgra(const GlProfile&, GLuint texture, GLint level, GLsizei width, GLsizei height, uint8_t* bgra) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    ReadTextureBgraThroughFramebuffer(texture, level, width, height, bgra);
}

bool ProgramBinariesAvailable() { return false; }

bool LoadProgramBinary(GLuint, GLenum, const void*, GLsizei) { return false; }

GLsizei GetProgramBinaryBytes(GLuint, GLsizei, GLenum&, void*) { return 0; }

void* MapArrayBufferRange(GLintptr, GLsizeiptr) { return nullptr; }

// Never reached: nothing is mapped.
GLboolean UnmapArrayBuffer() { return GL_FALSE; }

}  // namespace wendry::gpu
