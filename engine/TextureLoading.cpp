// TTirraTexture's image loading: NextPow2, LoadFromFile, LoadPatternFromFile and the four
// loaders, over the decoders of platform/image and TBitmapEx.
//
// Safety rules on top of the plain copy: the copy is clipped to the decoded image (a sprite
// size larger than the picture, typically the 64 x 64 placeholder, reads no row that is not
// there) and to the locked texture (whose size comes from the caller's sprite size, not from
// the picture); the texture is unlocked even when decoding fails.
#include "engine/TextureLoading.h"

#include <algorithm>
#include <vector>

#include "engine/BitmapEx.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/image/BmpFile.h"
#include "platform/image/JpegFile.h"
#include "platform/image/PngFile.h"

namespace wendry {
namespace {

std::string BitsText(int bits) { return std::to_string(bits) + "-bit"; }

// Calls write(texel, pixel) for each texel of the clipped image area, left to right, top to
// bottom; `pixel` points at the bitmap's pixel of the same position.
template <typename Write>
void CopyArea(const Bitmap& image, int32_t spriteWidth, int32_t spriteHeight, const TexelTarget& target,
              Write write) {
    if (!target.Bits) return;
    const int32_t rows = std::min({spriteHeight, int32_t(image.Height()), target.Height});
    const int32_t columns = std::min({spriteWidth, int32_t(image.Width()), target.Width});
    const int bytes = image.BytesPerPixel();
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* pixel = image.Row(r);
        uint8_t* texel = target.Bits + intptr_t(r) * target.Pitch;
        for (int32_t c = 0; c < columns; ++c, pixel += bytes, texel += 4) write(texel, pixel);
    }
}

DecodedImage Describe(const Bitmap& image, std::string source) {
    return DecodedImage{image.Width(), image.Height(), image.BytesPerPixel() * 8, std::move(source)};
}

DecodedImage DecodeBmp(const std::string& fileName, int32_t w, int32_t h, int32_t colorKey, const TexelTarget& t) {
    BmpInfo info;
    const Bitmap image = LoadBmp(fileName, &info);
    if (image.Format() == PixelFormat::Bits32) {
        // A 32-bit bitmap is a white shape cut out by its fourth byte; draws tint it.
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = pixel[3];
        });
    } else {
        const bool keyed = colorKey != -1;
        const uint8_t keyRed = uint8_t(colorKey), keyGreen = uint8_t(colorKey >> 8), keyBlue = uint8_t(colorKey >> 16);
        CopyArea(image, w, h, t, [&](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2];
            const bool transparent = keyed && pixel[0] == keyBlue && pixel[1] == keyGreen && pixel[2] == keyRed;
            texel[3] = transparent ? 0 : 255;
        });
    }
    std::string source = "BMP " + BitsText(info.bitsPerPixel);
    if (info.compression == 3 || info.compression == 6) source += " bitfields";
    source += info.topDown ? " top-down" : " bottom-up";
    return Describe(image, source);
}

DecodedImage DecodeJpg(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    JpegInfo info;
    const Bitmap image = LoadJpeg(fileName, &info);
    CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
        texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = 255;
    });
    return Describe(image, std::string("JPEG ") + (info.components == 1 ? "grey" : "colour") +
                               (info.progressive ? " progressive" : ""));
}

DecodedImage DecodePng(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    PngInfo info;
    const Bitmap image = LoadPng(fileName, &info);
    const bool alpha = image.Format() == PixelFormat::Bits32;
    CopyArea(image, w, h, t, [alpha](uint8_t* texel, const uint8_t* pixel) {
        texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2];
        texel[3] = alpha ? pixel[3] : 255;
    });
    static const char* const kTypes[] = {"grey", "?", "RGB", "palette", "grey+alpha", "?", "RGBA"};
    std::string source = std::string("PNG ") + kTypes[std::clamp(info.colorType, 0, 6)] + " " +
                         std::to_string(info.bitDepth) + "-bit";
    if (info.interlaced) source += " interlaced";
    if (info.hasAlpha && !(info.colorType & 4)) source += " with tRNS";
    return Describe(image, source);
}

DecodedImage DecodeTga(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    TBitmapEx image;
    const bool exists = FileExists(fileName);
    image.LoadFromFile(fileName);
    if (image.Format() == PixelFormat::Bits32) {
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = pixel[3];
        });
    } else {
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = 255;
        });
    }
    return Describe(image, exists ? "TGA " + BitsText(image.BytesPerPixel() * 8) : "missing TGA: placeholder");
}

// Everything below the last lock is released on the way out, whatever happens in between.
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

TextureImageKind TextureImageKindOf(const std::string& FileName) {
    if (FileName.size() < 4) return TextureImageKind::None;
    std::string tail = FileName.substr(FileName.size() - 4);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (tail == ".BMP") return TextureImageKind::Bmp;
    if (tail == ".JPG") return TextureImageKind::Jpg;
    if (tail == ".TGA") return TextureImageKind::Tga;
    if (tail == ".PNG") return TextureImageKind::Png;
    return TextureImageKind::None;
}

DecodedImage DecodeIntoTexels(TextureImageKind Kind, const std::string& FileName, int32_t SpriteWidth,
                              int32_t SpriteHeight, int32_t ColorKey, const TexelTarget& Target) {
    switch (Kind) {
    case TextureImageKind::Bmp: return DecodeBmp(FileName, SpriteWidth, SpriteHeight, ColorKey, Target);
    case TextureImageKind::Jpg: return DecodeJpg(FileName, SpriteWidth, SpriteHeight, Target);
    case TextureImageKind::Tga: return DecodeTga(FileName, SpriteWidth, SpriteHeight, Target);
    case TextureImageKind::Png: return DecodePng(FileName, SpriteWidth, SpriteHeight, Target);
    case TextureImageKind::None: break;
    }
    return {};
}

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
    SpriteWidth = Width;
    SpriteHeight = Height;
    const int32_t width = NextPow2(Width);
    const int32_t height = NextPow2(Height);

    IDirect3DTexture9* texture = nullptr;
    if (Render && Render->Device)
        Render->Device->CreateTexture(UINT(width), UINT(height), 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                      D3DPOOL_MANAGED, &texture);
    if (texture) {
        AddTexture(Stage, texture);
        texture->Release();  // the item holds its own reference
    }

    const TextureImageKind kind = TextureImageKindOf(FileName);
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
}

void TTirraTexture::LoadPatternFromFile(uint8_t Stage, const std::string& FileName, int32_t Width, int32_t Height,
                                        int32_t PatternWidth, int32_t PatternHeight, int32_t ColorKey) {
    LoadFromFile(Stage, FileName, Width, Height, ColorKey);
    this->PatternWidth = PatternWidth;
    this->PatternHeight = PatternHeight;
}

namespace {
TexelTarget TargetOf(const D3DLOCKED_RECT& rect, int32_t spriteWidth, int32_t spriteHeight) {
    // The locked level was created NextPow2(sprite size) texels large.
    return TexelTarget{static_cast<uint8_t*>(rect.pBits), rect.Pitch, NextPow2(spriteWidth), NextPow2(spriteHeight)};
}
}  // namespace

void TTirraTexture::LoadBMP(const std::string& FileName, const D3DLOCKED_RECT& Rect, int32_t ColorKey) {
    const DecodedImage image = DecodeIntoTexels(TextureImageKind::Bmp, FileName, SpriteWidth, SpriteHeight,
                                                ColorKey, TargetOf(Rect, SpriteWidth, SpriteHeight));
    TextureWidth = NextPow2(image.Width);
    TextureHeight = NextPow2(image.Height);
}

void TTirraTexture::LoadJPG(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    const DecodedImage image = DecodeIntoTexels(TextureImageKind::Jpg, FileName, SpriteWidth, SpriteHeight, -1,
                                                TargetOf(Rect, SpriteWidth, SpriteHeight));
    TextureWidth = NextPow2(image.Width);
    TextureHeight = NextPow2(image.Height);
}

void TTirraTexture::LoadPNG(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    const DecodedImage image = DecodeIntoTexels(TextureImageKind::Png, FileName, SpriteWidth, SpriteHeight, -1,
                                                TargetOf(Rect, SpriteWidth, SpriteHeight));
    TextureWidth = NextPow2(image.Width);
    TextureHeight = NextPow2(image.Height);
}

void TTirraTexture::LoadTGA(const std::string& FileName, const D3DLOCKED_RECT& Rect) {
    const DecodedImage image = DecodeIntoTexels(TextureImageKind::Tga, FileName, SpriteWidth, SpriteHeight, -1,
                                                TargetOf(Rect, SpriteWidth, SpriteHeight));
    TextureWidth = NextPow2(image.Width);
    TextureHeight = NextPow2(image.Height);
}

}  // namespace wendry
