// The replaceable GL and SDL results of GlDriverChecks.h.
#include "platform/gpu/GlDriverChecks.h"

#include <SDL.h>

namespace wendry::gpu {
namespace {

GLenum Error() { return glGetError(); }
GLenum FramebufferStatus(GLenum target) { return glCheckFramebufferStatus(target); }
GLint LinkStatus(GLuint program) {
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok;
}
int MakeCurrent(void* window, void* context) {
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
}
int SwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval); }

GlDriverChecks g_checks = DefaultDriverChecks();

}  // namespace

GlDriverChecks DefaultDriverChecks() { return GlDriverChecks{Error, FramebufferStatus, LinkStatus, MakeCurrent, SwapInterval}; }

const GlDriverChecks& DriverChecks() { return g_checks; }

void SetDriverChecks(const GlDriverChecks* checks) { g_checks = checks ? *checks : DefaultDriverChecks(); }

void ClearGlErrors() {
    // GL keeps one flag per kind of error; a handful of reads empties them all (and a lost
    // context that keeps reporting cannot hold us here).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace wendry::gpu
