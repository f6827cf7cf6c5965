// 2D textures of the GL device: validation, CPU copies, uploads and render-target framebuffers.
#include "platform/gpu/GlTexture.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/GlPixelOrder.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/MipChain.h"

namespace wendry::gpu {
namespace {

constexpr UINT kMaxSize = 8192;

UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++levels;
    return levels;
}

}  // namespace

GlTexture* GlTexture::Create(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool, HRESULT* result) {
    *result = D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || width > kMaxSize || height > kMaxSize) return nullptr;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return nullptr;
    if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DYNAMIC)) return nullptr;
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool autogen = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    if (target && pool != D3DPOOL_DEFAULT) return nullptr;
    if (pool > D3DPOOL_SCRATCH) return nullptr;
    const UINT chain = FullChain(width, height);
    if (levels > chain) return nullptr;
    if (autogen && levels > 1) return nullptr;

    auto* texture = new GlTexture(device);
    texture->width_ = width;
    texture->height_ = height;
    texture->usage_ = usage;
    texture->format_ = format;
    texture->pool_ = pool;
    texture->levels_ = autogen ? 1 : (levels == 0 ? chain : levels);
    // Render targets are drawn at one level; sampling them needs no chain.
    texture->glLevels_ = target ? 1 : (autogen ? chain : texture->levels_);
    if (!target) {
        texture->copies_.resize(texture->levels_);
        for (UINT l = 0; l < texture->levels_; ++l)
            texture->copies_[l].assign(size_t(texture->LevelWidth(l)) * texture->LevelHeight(l) * 4, 0);
    }
    texture->locked_.assign(texture->levels_, 0);
    texture->readOnly_.assign(texture->levels_, 0);
    texture->levelOpaque_.assign(texture->levels_, 0);

    // X8R8G8B8 is stored without alpha, so sampling and blending read alpha as 1.
    const GLint internal = texture->HasAlpha() ? GL_RGBA8 : GL_RGB8;
    glGenTextures(1, &texture->texture_);
    glBindTexture(GL_TEXTURE_2D, texture->texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->glLevels_ - 1));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ClearGlErrors();
    for (UINT l = 0; l < texture->glLevels_; ++l) {
        // The copies are zeros so far, which read the same in any byte order and are long
        // enough for R, G, B rows too.
        const void* data = l < texture->copies_.size() ? texture->copies_[l].data() : nullptr;
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), internal, static_cast<GLsizei>(texture->LevelWidth(l)),
                     static_cast<GLsizei>(texture->LevelHeight(l)), 0, texture->UploadFormat(), GL_UNSIGNED_BYTE, data);
    }
    // Without storage every later upload and draw would silently do nothing.
    if (const GLenum error = DriverChecks().error(); error != GL_NO_ERROR) {
        std::fprintf(stderr, "GL device: no storage for a %u x %u texture (GL error 0x%04X)\n", width, height, error);
        *result = error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
        device->InvalidateBindings();
        texture->Release();
        return nullptr;
    }
    if (target) {
        glGenFramebuffers(1, &texture->framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, texture->framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->texture_, 0);
        // The device's depth buffer goes with every target, as Direct3D keeps the depth-stencil
        // surface when the render target changes. A target larger than the depth buffer goes
        // without: GL would clip its drawing to the smaller attachment.
        if (width <= device->BackBufferWidth() && height <= device->BackBufferHeight())
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, device->DepthBuffer());
        const GLenum status = DriverChecks().framebufferStatus(GL_FRAMEBUFFER);
        device->InvalidateBindings();
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr,
                         "GL device: the framebuffer of a %u x %u render target is incomplete (status 0x%04X)\n",
                         width, height, status);
            *result = D3DERR_OUTOFVIDEOMEMORY;
            texture->Release();
            return nullptr;
        }
        texture->surface_ = std::make_unique<GlSurface>(device, texture, texture->framebuffer_, width, height, format);
    }
    device->InvalidateBindings();
    *result = D3D_OK;
    return texture;
}

GlTexture::~GlTexture() {
    device_->MakeCurrent();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
    device_->InvalidateBindings();
}

HRESULT GlTexture::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

void GlTexture::GenerateMipSubLevels() {
    if (!(usage_ & D3DUSAGE_AUTOGENMIPMAP) || glLevels_ < 2) return;
    device_->FlushPending();
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGenerateMipmap(GL_TEXTURE_2D);
    device_->InvalidateBindings();
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0,
                            LevelWidth(level), LevelHeight(level)};
    return D3D_OK;
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level != 0 || !surface_) return D3DERR_INVALIDCALL;
    surface_->AddRef();
    *surface = surface_.get();
    return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect) return D3DERR_INVALIDCALL;
    *lockedRect = D3DLOCKED_RECT{0, nullptr};
    if (level >= levels_ || copies_.empty() || locked_[level]) return D3DERR_INVALIDCALL;
    const UINT w = LevelWidth(level), h = LevelHeight(level);
    LONG left = 0, top = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > w || static_cast<UINT>(rect->bottom) > h)
            return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    if (copies_[level].empty() && !RestoreCopy(level)) return D3DERR_OUTOFVIDEOMEMORY;
    locked_[level] = 1;
    readOnly_[level] = (flags & D3DLOCK_READONLY) ? 1 : 0;
    lockedRect->Pitch = static_cast<INT>(w * 4);
    lockedRect->pBits = copies_[level].data() + (size_t(top) * w + size_t(left)) * 4;
    return D3D_OK;
}

HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_ || !locked_[level]) return D3DERR_INVALIDCALL;
    locked_[level] = 0;
    if (readOnly_[level]) {
        if (KeepsNoCopy()) std::vector<uint8_t>().swap(copies_[level]);
        return D3D_OK;
    }
    // Draws already queued must still see the old texels.
    device_->FlushPending();
    glBindTexture(GL_TEXTURE_2D, texture_);
    Upload(level, copies_[level].data());
    if (level == 0 && (usage_ & D3DUSAGE_AUTOGENMIPMAP) && glLevels_ > 1) UploadMipChain();
    if (HasAlpha()) {
        uint8_t alphas = 0xFF;
        const std::vector<uint8_t>& texels = copies_[level];
        for (size_t i = 3; i < texels.size(); i += 4) alphas &= texels[i];
        opaqueLevels_ -= levelOpaque_[level];
        levelOpaque_[level] = alphas == 0xFF ? 1 : 0;
        opaqueLevels_ += levelOpaque_[level];
    }
    // The GL texture now holds these texels; a later lock reads them back (RestoreCopy).
    if (KeepsNoCopy()) std::vector<uint8_t>().swap(copies_[level]);
    device_->InvalidateBindings();  // also makes the device look at AlphaIsOne again
    device_->CountTextureUpload();
    return D3D_OK;
}

bool GlTexture::KeepsNoCopy() const {
    // RGBA8 reads back exactly what was uploaded. X8R8G8B8 is stored without its fourth byte,
    // and a dynamic texture is locked again and again: those keep their copy.
    return pool_ == D3DPOOL_MANAGED && format_ == D3DFMT_A8R8G8B8 && !(usage_ & D3DUSAGE_DYNAMIC);
}

bool GlTexture::RestoreCopy(UINT level) {
    try {
        copies_[level].resize(size_t(LevelWidth(level)) * LevelHeight(level) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ReadTextureBgra(device_->Profile(), texture_, static_cast<GLint>(level), static_cast<GLsizei>(LevelWidth(level)),
                    static_cast<GLsizei>(LevelHeight(level)), copies_[level].data());
    device_->InvalidateBindings();
    return true;
}

void GlTexture::UploadMipChain() {
    // Made on the CPU from the copy just uploaded (MipChain.h says why not glGenerateMipmap).
    std::vector<uint8_t> chain(MipChainBytes(width_, height_));
    MakeMipChain(copies_[0].data(), width_, height_, chain.data());
    const uint8_t* level = chain.data();
    for (UINT l = 1; l < glLevels_; ++l) {
        Upload(l, level);
        level += size_t(LevelWidth(l)) * LevelHeight(l) * 4;
    }
}

GLenum GlTexture::UploadFormat() const {
    if (device_->Profile().bgraTexels) return GL_BGRA;
    return HasAlpha() ? GL_RGBA : GL_RGB;
}

void GlTexture::Upload(UINT level, const uint8_t* bgra) {
    const GLsizei w = static_cast<GLsizei>(LevelWidth(level)), h = static_cast<GLsizei>(LevelHeight(level));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const uint8_t* texels = bgra;
    if (!device_->Profile().bgraTexels) {
        // ES takes R, G, B, A, or R, G, B for the texture without alpha (its fourth byte is
        // dropped here, as GL_RGB8 storage drops it on desktop).
        const size_t count = size_t(w) * size_t(h);
        uint8_t* converted = device_->Staging(HasAlpha() ? count * 4 : RgbRowsBytes(size_t(w), size_t(h)));
        if (HasAlpha())
            BgraToRgba(bgra, converted, count);
        else
            BgrxToRgbRows(bgra, converted, size_t(w), size_t(h));
        texels = converted;
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, UploadFormat(), GL_UNSIGNED_BYTE, texels);
}

}  // namespace wendry::gpu
