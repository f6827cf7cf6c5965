// Read-back: a render target or the back buffer as RGBA rows top first, and the presented
// picture (the same scaling Present makes, into a framebuffer that can be read).
#include "platform/gpu/GlDevice.h"

#include <SDL.h>

#include <cstdio>

#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/GlPresenter.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"

namespace wendry::gpu {

HRESULT GlDevice::ReadPixels(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, UINT* width, UINT* height) {
    GlSurface* gl = surface ? As<GlSurface>(surface) : d3d_.renderTarget;
    if (!gl || (gl != back_.surface.get() && (!gl->Container() || gl->Container()->Owner() != this)))
        return D3DERR_INVALIDCALL;
    FlushPending();
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->Framebuffer());
    gl_.dirty = true;
    // An incomplete framebuffer reads as undefined bytes: no picture rather than a wrong one.
    const GLenum status = DriverChecks().framebufferStatus(GL_READ_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "GL device: read-back of an incomplete framebuffer (status 0x%04X)\n", status);
        rgba.clear();
        return D3DERR_INVALIDCALL;
    }
    rgba.resize(size_t(gl->Width()) * gl->Height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Stored top row first, so GL's row order is already Direct3D's.
    glReadPixels(0, 0, GLsizei(gl->Width()), GLsizei(gl->Height()), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (width) *width = gl->Width();
    if (height) *height = gl->Height();
    return D3D_OK;
}

HRESULT GlDevice::ReadPresentedPixels(std::vector<uint8_t>& rgba, UINT* width, UINT* height) {
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_->Native(), &w, &h);
    if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
    // The same scaling blit Present makes, into a framebuffer we can read (a window's back
    // buffer is undefined after the swap), stored top row first.
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    gl_.dirty = true;
    // A drawable too large for the driver leaves the renderbuffer without storage.
    const GLenum status = DriverChecks().framebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        GlPresenter::Scale(back_.framebuffer, back_.width, back_.height, framebuffer, w, h, false);
        rgba.resize(size_t(w) * size_t(h) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "GL device: read-back of an incomplete %d x %d framebuffer (status 0x%04X)\n", w, h,
                     status);
        rgba.clear();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (width) *width = UINT(w);
    if (height) *height = UINT(h);
    return D3D_OK;
}


}  // namespace wendry::gpu
