// Render-target surfaces: reference counting delegated to their container.
#include "platform/gpu/GlSurface.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlTexture.h"

namespace wendry::gpu {

GlSurface::GlSurface(GlDevice* device, GlTexture* container, GLuint framebuffer, UINT width, UINT height,
                     D3DFORMAT format)
    : device_(device), container_(container), framebuffer_(framebuffer), width_(width), height_(height),
      format_(format) {}

// A surface with a container forwards its count to the texture, so holding the surface keeps the
// texture alive; the back buffer (null container) counts on the device instead. The returned count
// is therefore the owner's, not the surface's.
ULONG GlSurface::AddRef() { return container_ ? container_->AddRef() : device_->AddRef(); }
ULONG GlSurface::Release() { return container_ ? container_->Release() : device_->Release(); }

// The device comes back with a reference added, which the caller must release.
HRESULT GlSurface::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                            D3DMULTISAMPLE_NONE, 0, width_, height_};
    return D3D_OK;
}

// Bind and Unbind do nothing for the back buffer, which has no container.
void GlSurface::Bind() {
    if (container_) container_->Bind();
}
void GlSurface::Unbind() {
    if (container_) container_->Unbind();
}

}  // namespace wendry::gpu
