#pragma once
// PNG files through libpng. Every PNG colour type decodes: true colour without alpha gives a
// 24-bit bitmap; anything with an alpha channel or a transparency chunk (tRNS) gives a 32-bit
// bitmap. Palette and grey pixels are expanded to blue, green, red; 16-bit samples keep their
// high byte. Stored sample values are delivered as they are (no gamma conversion).
// Every failure (missing, truncated, damaged, CRC error) throws FileError naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace wendry {

struct PngInfo {
    int colorType = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 0;
    bool interlaced = false;
    bool hasAlpha = false;  // alpha channel or tRNS: the bitmap is 32-bit
};

Bitmap LoadPng(const std::string& path, PngInfo* info = nullptr);
Bitmap DecodePng(const uint8_t* data, size_t size, const std::string& name, PngInfo* info = nullptr);

// 24-bit bitmaps are written as RGB, 32-bit bitmaps as RGBA, 8 bits per sample.
void SavePng(const Bitmap& bitmap, const std::string& path);
std::vector<uint8_t> EncodePng(const Bitmap& bitmap);

}  // namespace wendry
