#pragma once
// The GL and SDL results the device turns into errors (internal to platform/gpu): a storage
// error after a texture is made, a framebuffer's completeness, a program's link status, making
// the context current, and the swap interval. They sit behind one replaceable table so that a
// test can make each of them fail on a real context and check that the failure reaches the
// caller; the defaults ask GL and SDL.
#include "platform/gpu/GlApi.h"

namespace wendry::gpu {

struct GlDriverChecks {
    GLenum (*error)();                               // glGetError
    GLenum (*framebufferStatus)(GLenum target);      // glCheckFramebufferStatus
    GLint (*linkStatus)(GLuint program);             // glGetProgramiv(GL_LINK_STATUS)
    int (*makeCurrent)(void* window, void* context); // SDL_GL_MakeCurrent(SDL_Window*, SDL_GLContext)
    int (*swapInterval)(int interval);               // SDL_GL_SetSwapInterval
};

// GL's and SDL's own calls.
GlDriverChecks DefaultDriverChecks();
// The table in use.
const GlDriverChecks& DriverChecks();
// Replaces the table (null: the defaults). For tests.
void SetDriverChecks(const GlDriverChecks* checks);

// Empties GL's error flags, so that the next error read belongs to the calls made after this.
void ClearGlErrors();

}  // namespace wendry::gpu
