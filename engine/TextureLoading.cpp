// TTirraTexture's image loading: NextPow2, LoadFromFile, LoadPatternFromFile and the four
// loaders, over the decoding of engine/TextureImage.
//
// Safety rules on top of the plain copy: the copy is clipped to the decoded image (a sprite
// size larger than the picture, typically the 64 x 64 placeholder, reads no row that is not
// there) and to the locked texture (whose size comes from the caller's sprite size, not from
// the picture); the texture is unlocked even when decoding fails.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/TextureImage.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/image/Bitmap.h"

namespace wendry {
namespace {

// Holds level 0 locked for its lifetime, so the texture is unlocked also when decoding throws.
class LevelLock {
public:
    LevelLock(IDirect3DTexture9* texture, D3DLOCKED_RECT& rect) : texture_(texture) {
        locked_ = texture_ && SUCCEEDED(texture_->LockRect(0, &rect, nullptr, 0)) && rect.pBits;
    }
    ~LevelLock() {
        if (locked_) texture_->UnlockRect(0);
    }
    LevelLock(const LevelLock&) = delete;
    LevelLock& operator=(const LevelLock&) = delete;
    bool Locked() const { return locked_; }

private:
    IDirect3DTexture9* texture_;
    bool locked_ = false;
};

}  // namespace

int32_t NextPow2(int32_t N) {
    // Sizes below 1 have no meaning for a texture; they get the smallest texture. The largest
    // power of two an int32 holds caps the result.
    if (N <= 1) return 1;
    if (N > (int32_t(1) << 30)) return int32_t(1) << 30;
    int32_t p = 1;
    while (p < N) p <<= 1;
    return p;
}

void TTirraTexture::LoadFromFile(uint8_t Stage, const std::string& FileName, int32_t Width, int32_t Height,
                                 int32_t ColorKey) {
    const TextureImageKind kind = TextureImageKindOf(FileName);
    if (kind == TextureImageKind::None)
        throw FileError(FileName, "not an image file this game reads (BMP, JPG, TGA or PNG)");
    SpriteWidth = Width;
    SpriteHeight = Height;
    const int32_t width = NextPow2(Width);
    const int32_t height = NextPow2(Height);

    IDirect3DTexture9* texture = nullptr;
    HRESULT stored = D3DERR_INVALIDCALL;
    if (Render && Render->Device)
        stored = Render->Device->CreateTexture(UINT(width), UINT(height), 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                               D3DPOOL_MANAGED, &texture, nullptr);
    if (texture) {
        AddTexture(Stage, texture);
        texture->Release();  // the item holds its own reference
    }

    D3DLOCKED_RECT rect{};
    LevelLock lock(texture, rect);
    std::vector<uint8_t> scratch;
    if (!lock.Locked()) {
        // Without a device texture the file is still decoded, into memory that is then thrown
        // away, so that a damaged file fails the same way on every machine and the sizes are set.
        rect = D3DLOCKED_RECT{};
        if (int64_t(width) * height <= kMaxImagePixels) {
            scratch.assign(size_t(width) * size_t(height) * 4, 0);
            rect.pBits = scratch.data();
            rect.Pitch = width * 4;
        }
    }
    switch (kind) {
    case TextureImageKind::Bmp: LoadBMP(FileName, rect, ColorKey); break;
    case TextureImageKind::Jpg: LoadJPG(FileName, rect); break;
    case TextureImageKind::Tga: LoadTGA(FileName, rect); break;
    case TextureImageKind::Png: LoadPNG(FileName, rect); break;
    case TextureImageKind::None: break;
    }
    // The picture is good but the device has nowhere to keep it: the sprite would be drawn
    // blank (or not at all) with no word of why.
    if (Render && Render->Device && !lock.Locked()) {
        char error[16];
        const HRESULT result = FAILED(stored) ? stored : D3DERR_INVALIDCALL;
        std::snprintf(error, sizeof error, "0x%08X", static_cast<unsigned>(result));
        throw FileError(FileName, "the image was read, but the graphics device could not store it in a " +
                                      std::to_string(width) + " x " + std::to_string(height) + " texture (error " +
                                      error + ")");
    }
}

void TTirraTexture::LoadPatternFromFile(uint8_t Stage, const std::string& FileName, int32_t Width, int32_t Height,
                                        int32_t PatternWidth, int32_t PatternHeight, int32_t ColorKey) {
    LoadFromFile(Stage, FileName, Width, Height, ColorKey);
    this->PatternWidth = PatternWidth;
    this->PatternHeight = PatternHeight;
}

namespace {
// What every loader does: decode into the locked level, which was created NextPow2(sprite size)
// texels large, and take the texture coordinates' scale from the picture's own size.
void DecodeInto(TTirraTexture& texture, TextureImageKind kind, const std::string& fileName,
                const D3DLOCKED_RECT& rect, int32_t colorKey) {
    const TexelTarget target{static_cast<uint8_t*>(rect.pBits), rect.Pitch, NextPow2(texture.SpriteWidth),
                             NextPow2(texture.SpriteHeight)};
    const DecodedImage image =
        DecodeIntoTexels(kind, fileName, texture.SpriteWidth, texture.SpriteHeight, colorKey, target);
    texture.TextureWidth = NextPow2(image.Width);
    texture.TextureHeight = NextPow2(image.Height);
}
}  // namespace

void TTirraTexture::LoadBMP(const std::string& FileName, const D3DLOCKED_RECT& Rect, int32_t ColorKey) {
    DecodeInto(*this, TextureImageKind::Bmp, FileName, Rect, ColorKey);
}

void TTirraTexture::LoadJPG(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    DecodeInto(*this, TextureImageKind::Jpg, FileName, Rect, -1);
}

void TTirraTexture::LoadPNG(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    DecodeInto(*this, TextureImageKind::Png, FileName, Rect, -1);
}

void TTirraTexture::LoadTGA(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    DecodeInto(*this, TextureImageKind::Tga, FileName, Rect, -1);
}

}  // namespace wendry
