#pragma once
// JPEG files through libjpeg(-turbo). Colour and greyscale files both decode to 24-bit rows
// (grey is repeated into blue, green and red); CMYK files are refused.
// libjpeg's errors are caught before they leave the library; every failure, including a file
// that ends early, throws FileError naming the file and libjpeg's reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace wendry {

struct JpegInfo {
    int components = 0;  // 1 grey, 3 colour
    bool progressive = false;
};

Bitmap LoadJpeg(const std::string& path, JpegInfo* info = nullptr);
Bitmap DecodeJpeg(const uint8_t* data, size_t size, const std::string& name, JpegInfo* info = nullptr);

// Writes the colour of a 24- or 32-bit bitmap (alpha is dropped); quality 1..100.
void SaveJpeg(const Bitmap& bitmap, const std::string& path, int quality = 90);
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90);

}  // namespace wendry
