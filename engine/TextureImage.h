#pragma once
// The image-file side of TTirraTexture::LoadFromFile (engine/TextureLoading.cpp): decoding a
// file with the loader its name selects (TextureImageKind.h), and copying the image area into
// 32-bit texels (B, G, R, A in memory) of a locked texture level, or of any memory laid out like
// one.
// Kept apart from the device so that tools and tests decode exactly as the texture does
// without a GPU.
#include <cstdint>
#include <string>

#include "engine/TextureImageKind.h"

namespace wendry {

// Where the texels go: level 0 of the texture, Width x Height texels, rows Pitch bytes apart.
struct TexelTarget {
    uint8_t* Bits = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// What the decoder delivered.
struct DecodedImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;  // of the decoded rows: 24 or 32
    std::string Source;        // the file's own format, e.g. "TGA 32-bit run-length bottom-up"
};

// Decodes the file with the loader `Kind` names and writes texel (c, r) for every row r below
// SpriteHeight and column c below SpriteWidth that lies inside both the decoded image and the
// target; nothing else is written. Texel rules:
//   BMP 24-bit (and lower depths, expanded): colour, alpha 255, or 0 where the colour equals
//     ColorKey (0x00BBGGRR; -1 = no key);
//   BMP 32-bit: white, alpha = the pixel's fourth byte;
//   JPEG: colour, alpha 255;
//   PNG: colour, alpha from the alpha channel or transparency chunk, else 255;
//   TGA: the four bytes as stored (a 24-bit file gets alpha 255); a missing TGA file gives the
//     64 x 64 "NO IMAGE" placeholder.
// Throws FileError naming the file when it cannot be read or decoded. Kind None writes
// nothing and returns an image of size 0.
DecodedImage DecodeIntoTexels(TextureImageKind Kind, const std::string& FileName, int32_t SpriteWidth,
                              int32_t SpriteHeight, int32_t ColorKey, const TexelTarget& Target);

}  // namespace wendry
