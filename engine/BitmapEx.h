#pragma once
// TBitmapEx: the bitmap extended to read and write Truevision TGA files, the format of the
// game's sprite textures and normal maps.
//
// Reading covers uncompressed (type 2) and run-length encoded (type 10) true-colour images of
// 24 or 32 bits per pixel, stored top-down or bottom-up; pixels are copied as stored (blue,
// green, red[, alpha]), alpha not premultiplied. Writing always produces an uncompressed
// top-down file. Other names go to the platform's readers and writers: ".jpg" to the JPEG
// decoder, everything else to the BMP reader and writer; the name is read by TextureImageKindOf
// (engine/TextureImageKind.h), as it is for textures. A file that does not exist is not an error:
// the bitmap becomes a 64 x 64 "NO IMAGE" placeholder, so a missing texture shows up on screen
// instead of stopping the game.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace wendry {

class TBitmapEx : public Bitmap {
public:
    // Replaces the contents with the file's image, or with the placeholder when no such file
    // exists. Format errors throw FileError naming the file with one of the fixed messages
    // "TGA graphics is not in True-Color", "Color-mapped TGA is not supported",
    // "Invalid TGA Bit-depth!" and "Mirrored TGA is not supported!"; a file that ends early
    // throws FileError "... read beyond end of file". On any error the bitmap is unchanged.
    void LoadFromFile(const std::string& FileName);
    // Writes the bitmap: TGA when the name ends in ".tga" (any letter case), else BMP.
    void SaveToFile(const std::string& FileName) const;

    // The TGA decoder on bytes in memory (what LoadFromFile uses); FileName labels errors.
    void LoadTgaFromMemory(const uint8_t* Data, size_t Size, const std::string& FileName);
    // The bytes SaveToFile writes for a TGA name.
    std::vector<uint8_t> EncodeTga() const;
    // The 64 x 64 "NO IMAGE" placeholder: black, an orange diagonal cross-hatch and the words
    // in black on an orange band; opaque, so it is visible however it is blended.
    void MakePlaceholder();
};

}  // namespace wendry
