#pragma once
// A render-target surface of the GL device: level 0 of a render-target texture, or the
// off-screen back buffer. A texture's surface counts its references on the texture, as
// Direct3D does; the back buffer's on the device.
#include "platform/gpu/GlApi.h"

#include "platform/gpu/D3D9.h"

namespace wendry::gpu {

class GlDevice;
class GlTexture;

class GlSurface final : public IDirect3DSurface9 {
public:
    GlSurface(GlDevice* device, GlTexture* container, GLuint framebuffer, UINT width, UINT height,
              D3DFORMAT format);
    ~GlSurface() override = default;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;

    // Binding as the render target keeps the container alive.
    void Bind();
    void Unbind();

    GLuint Framebuffer() const { return framebuffer_; }
    GlTexture* Container() const { return container_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    bool HasAlpha() const { return format_ == D3DFMT_A8R8G8B8; }

private:
    GlDevice* device_;
    GlTexture* container_;  // null for the back buffer
    GLuint framebuffer_;
    UINT width_, height_;
    D3DFORMAT format_;
};

}  // namespace wendry::gpu
