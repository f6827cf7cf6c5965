// Decoding an image file into texels the way texture loading does: the loader of the kind the
// caller got from TextureImageKindOf, the copy clipped to the decoded image and to the target,
// and the per-format texel rules.
#include "engine/TextureImage.h"

#include <algorithm>
#include <cstdio>

#include "engine/BitmapEx.h"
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
    // With no texel memory nothing is written, but the caller has already decoded the file, so a
    // damaged file still throws before this point.
    if (!target.Bits) return;
    // Each extent is the smallest of sprite, decoded image and target. For example, a 100-high
    // sprite of the 64 x 64 placeholder in a 128-high texture copies 64 rows.
    const int32_t rows = std::min({spriteHeight, int32_t(image.Height()), target.Height});
    const int32_t columns = std::min({spriteWidth, int32_t(image.Width()), target.Width});
    // The source steps by the bitmap's own pixel size (3 or 4 bytes), while texels always step by
    // 4.
    const int bytes = image.BytesPerPixel();
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* pixel = image.Row(r);
        // Rows are Pitch bytes apart, which may be more than Width * 4. The offset is computed at
        // pointer width, not as an int32 product.
        uint8_t* texel = target.Bits + intptr_t(r) * target.Pitch;
        for (int32_t c = 0; c < columns; ++c, pixel += bytes, texel += 4) write(texel, pixel);
    }
}

// BitsPerPixel comes from the decoded rows, so it is 24 or 32 whatever depth the file had.
DecodedImage Describe(const Bitmap& image, std::string source) {
    return DecodedImage{image.Width(), image.Height(), image.BytesPerPixel() * 8, std::move(source)};
}

DecodedImage TexelsFromBmp(const std::string& fileName, int32_t w, int32_t h, int32_t colorKey, const TexelTarget& t) {
    BmpInfo info;
    const Bitmap image = LoadBmp(fileName, &info);
    // Only the fourth byte of a 32-bit bitmap survives. Its colour bytes are replaced by white.
    if (image.Format() == PixelFormat::Bits32) {
        // A 32-bit bitmap is a white shape cut out by its fourth byte; draws tint it.
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = pixel[3];
        });
    } else {
        const bool keyed = colorKey != -1;
        // The key is 0x00BBGGRR with red in the low byte. Pixels are stored B, G, R, so 0x00FF0080
        // means red 0x80, green 0x00, blue 0xFF, matched against pixel[2], pixel[1] and pixel[0].
        const uint8_t keyRed = uint8_t(colorKey), keyGreen = uint8_t(colorKey >> 8), keyBlue = uint8_t(colorKey >> 16);
        CopyArea(image, w, h, t, [&](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2];
            const bool transparent = keyed && pixel[0] == keyBlue && pixel[1] == keyGreen && pixel[2] == keyRed;
            texel[3] = transparent ? 0 : 255;
        });
    }
    // Builds a label such as "BMP 24-bit bottom-up".
    std::string source = "BMP " + BitsText(info.bitsPerPixel);
    if (info.compression == 3 || info.compression == 6) source += " bitfields";
    source += info.topDown ? " top-down" : " bottom-up";
    return Describe(image, source);
}

DecodedImage TexelsFromJpg(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    JpegInfo info;
    const Bitmap image = LoadJpeg(fileName, &info);
    CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
        texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = 255;
    });
    // Builds a label such as "JPEG colour progressive"; a single-component file is reported as
    // grey.
    return Describe(image, std::string("JPEG ") + (info.components == 1 ? "grey" : "colour") +
                               (info.progressive ? " progressive" : ""));
}

DecodedImage TexelsFromPng(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    PngInfo info;
    const Bitmap image = LoadPng(fileName, &info);
    const bool alpha = image.Format() == PixelFormat::Bits32;
    CopyArea(image, w, h, t, [alpha](uint8_t* texel, const uint8_t* pixel) {
        texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2];
        texel[3] = alpha ? pixel[3] : 255;
    });
    // The table is indexed by the PNG colour type. The clamp keeps any reported value inside the
    // seven entries, and the types 1 and 5 read "?". Type 6 at depth 8 gives "PNG RGBA 8-bit".
    static const char* const kTypes[] = {"grey", "?", "RGB", "palette", "grey+alpha", "?", "RGBA"};
    std::string source = std::string("PNG ") + kTypes[std::clamp(info.colorType, 0, 6)] + " " +
                         std::to_string(info.bitDepth) + "-bit";
    if (info.interlaced) source += " interlaced";
    // Bit 4 of the colour type marks a stored alpha channel. Alpha without that bit comes from a
    // transparency chunk.
    if (info.hasAlpha && !(info.colorType & 4)) source += " with tRNS";
    return Describe(image, source);
}

DecodedImage TexelsFromTga(const std::string& fileName, int32_t w, int32_t h, const TexelTarget& t) {
    TBitmapEx image;
    // The check runs before LoadFromFile because that call turns a missing file into the
    // placeholder without any sign that it did.
    const bool exists = FileExists(fileName);
    // The placeholder shows on screen where the picture is missing; the line says which file.
    if (!exists)
        std::fprintf(stderr, "Texture %s: the file is missing; showing the NO IMAGE placeholder\n",
                     DisplayPath(fileName).c_str());
    image.LoadFromFile(fileName);
    // The placeholder is 32-bit, so a missing file takes this branch with opaque alpha.
    if (image.Format() == PixelFormat::Bits32) {
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = pixel[3];
        });
    } else {
        CopyArea(image, w, h, t, [](uint8_t* texel, const uint8_t* pixel) {
            texel[0] = pixel[0], texel[1] = pixel[1], texel[2] = pixel[2], texel[3] = 255;
        });
    }
    // The label reports the decoded depth, not the file's compression or row order.
    return Describe(image, exists ? "TGA " + BitsText(image.BytesPerPixel() * 8) : "missing TGA: placeholder");
}

}  // namespace

DecodedImage DecodeIntoTexels(TextureImageKind Kind, const std::string& FileName, int32_t SpriteWidth,
                              int32_t SpriteHeight, int32_t ColorKey, const TexelTarget& Target) {
    switch (Kind) {
    case TextureImageKind::Bmp: return TexelsFromBmp(FileName, SpriteWidth, SpriteHeight, ColorKey, Target);
    case TextureImageKind::Jpg: return TexelsFromJpg(FileName, SpriteWidth, SpriteHeight, Target);
    case TextureImageKind::Tga: return TexelsFromTga(FileName, SpriteWidth, SpriteHeight, Target);
    case TextureImageKind::Png: return TexelsFromPng(FileName, SpriteWidth, SpriteHeight, Target);
    // None decodes nothing. The zero-sized result leaves the target untouched.
    case TextureImageKind::None: break;
    }
    return {};
}

}  // namespace wendry
