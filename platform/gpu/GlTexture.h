#pragma once
// A 2D texture of the GL device, kept in Direct3D orientation (row 0 = top row, v = 0 at the
// top). Managed textures have a CPU copy of each level that LockRect hands out and UnlockRect
// uploads (B, G, R, A bytes, uploaded as GL_BGRA, or reordered for OpenGL ES); A8R8G8B8 ones free it after the upload and
// read it back on the next lock. With D3DUSAGE_AUTOGENMIPMAP the mip chain is made again from
// level 0 on the CPU (MipChain.h). Render-target textures live only on the GPU and carry the
// framebuffer object that draws into them.
#include "platform/gpu/GlApi.h"

#include <memory>
#include <vector>

#include "platform/gpu/GlResource.h"

namespace wendry::gpu {

class GlSurface;

class GlTexture final : public GlResource<IDirect3DTexture9> {
public:
    // Validates the arguments; null with *result set when they are not supported.
    static GlTexture* Create(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool, HRESULT* result);
    ~GlTexture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return levels_; }
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    GLuint Name() const { return texture_; }
    GLuint Framebuffer() const { return framebuffer_; }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    bool HasAlpha() const { return format_ == D3DFMT_A8R8G8B8; }
    // Every texel of every level samples alpha 1: a format without alpha, or a managed texture
    // whose uploaded levels all hold alpha 255 (a JPEG, an opaque image). Filtering and
    // generated mipmaps of such texels keep alpha 1.
    bool AlphaIsOne() const { return !HasAlpha() || opaqueLevels_ == levels_; }

private:
    GlTexture(GlDevice* device) : GlResource(device) {}
    UINT LevelWidth(UINT level) const { return width_ >> level ? width_ >> level : 1; }
    UINT LevelHeight(UINT level) const { return height_ >> level ? height_ >> level : 1; }
    // A managed RGBA texture drops a level's CPU copy once uploaded, and reads it back from GL
    // when the level is locked again: textures loaded once hold no second copy.
    bool KeepsNoCopy() const;
    bool RestoreCopy(UINT level);
    void UploadMipChain();  // levels 1.. of an AUTOGENMIPMAP texture from copies_[0]
    // The format texels are handed to GL in: GL_BGRA on desktop; on ES (which has no GL_BGRA)
    // GL_RGBA, or GL_RGB for X8R8G8B8, reordered on the CPU by Upload.
    GLenum UploadFormat() const;
    // A level's B, G, R, A texels to GL (the texture bound).
    void Upload(UINT level, const uint8_t* bgra);

    UINT width_ = 0, height_ = 0;
    UINT levels_ = 1;    // levels Direct3D shows (1 for AUTOGENMIPMAP)
    UINT glLevels_ = 1;  // levels the GL texture has
    DWORD usage_ = 0;
    D3DFORMAT format_ = D3DFMT_A8R8G8B8;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    std::vector<std::vector<uint8_t>> copies_;  // managed: one per Direct3D level (empty: in GL only)
    std::vector<uint8_t> locked_;               // per level: 1 while locked
    std::vector<uint8_t> readOnly_;
    std::vector<uint8_t> levelOpaque_;          // per level: its last upload had alpha 255 throughout
    UINT opaqueLevels_ = 0;
    std::unique_ptr<GlSurface> surface_;        // level 0 of a render target
};

}  // namespace wendry::gpu
