#pragma once
// Windows bitmap files (.bmp): reading 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and
// top-down, BI_RGB, BI_BITFIELDS and the run-length BI_RLE8/BI_RLE4 that image editors write
// for palette pictures; writing 24-bit and 32-bit (with alpha) files.
//
// Pixel formats below 24 bits are expanded to 24-bit rows on reading. A 32-bit file keeps its
// fourth byte per pixel: the alpha mask's value when the file has one, otherwise the byte as
// stored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace wendry {

// What the file itself said, for tools and tests.
struct BmpInfo {
    int bitsPerPixel = 0;    // 1, 4, 8, 16, 24 or 32
    uint32_t compression = 0;  // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4, 3 BI_BITFIELDS, 6 BI_ALPHABITFIELDS
    bool topDown = false;
    bool hasAlphaMask = false;
};

// Throw FileError naming `path` when the file is missing, truncated or not a bitmap we read.
Bitmap LoadBmp(const std::string& path, BmpInfo* info = nullptr);
// `name` only labels the error messages.
Bitmap DecodeBmp(const uint8_t* data, size_t size, const std::string& name, BmpInfo* info = nullptr);

// 24-bit bitmaps are written as 24-bit BI_RGB files; 32-bit bitmaps as 32-bit BI_BITFIELDS
// files with a version-4 header and an alpha mask, which other programs read as RGBA.
// Rows are stored bottom-up, as most readers expect. Throws FileError when writing fails.
void SaveBmp(const Bitmap& bitmap, const std::string& path);
std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap);

}  // namespace wendry
