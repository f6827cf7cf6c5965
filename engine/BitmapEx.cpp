// TGA reading and writing for TBitmapEx, and the dispatch of other names to the platform's
// image files.
#include "engine/BitmapEx.h"

#include <algorithm>
#include <cstring>

#include "engine/TextureImageKind.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/image/BmpFile.h"
#include "platform/image/JpegFile.h"

namespace wendry {
namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kDescriptorRightToLeft = 0x10;
constexpr uint8_t kDescriptorTopDown = 0x20;
constexpr uint32_t kPlaceholderOrange = 0xFFFFAE00;  // red 255, green 174, blue 0
constexpr uint32_t kPlaceholderInk = 0xFF000000;

}  // namespace

void TBitmapEx::LoadFromFile(const std::string& FileName) {
    if (!FileExists(FileName)) {
        MakePlaceholder();
        return;
    }
    switch (TextureImageKindOf(FileName)) {
    case TextureImageKind::Tga: {
        const std::vector<uint8_t> data = ReadWholeFile(FileName);
        LoadTgaFromMemory(data.data(), data.size(), FileName);
        break;
    }
    case TextureImageKind::Jpg: static_cast<Bitmap&>(*this) = LoadJpeg(FileName); break;
    // The bitmap reads no PNG: that name, like any other, goes to the BMP reader, which refuses
    // what is not a BMP with an error naming the file.
    case TextureImageKind::Bmp:
    case TextureImageKind::Png:
    case TextureImageKind::None: static_cast<Bitmap&>(*this) = LoadBmp(FileName); break;
    }
}

void TBitmapEx::LoadTgaFromMemory(const uint8_t* Data, size_t Size, const std::string& FileName) {
    const auto endOfFile = [&] { return FileError(FileName, "read beyond end of file"); };
    if (Size < kHeaderSize) throw endOfFile();
    const uint8_t idLength = Data[0];
    const uint8_t colorMapType = Data[1];
    const uint8_t imageType = Data[2];
    const int width = Data[12] | Data[13] << 8;
    const int height = Data[14] | Data[15] << 8;
    const uint8_t depth = Data[16];
    const uint8_t descriptor = Data[17];

    if (imageType != 2 && imageType != 10) throw FileError(FileName, "TGA graphics is not in True-Color");
    if (colorMapType != 0) throw FileError(FileName, "Color-mapped TGA is not supported");
    if (depth != 32 && depth != 24) throw FileError(FileName, "Invalid TGA Bit-depth!");
    if (descriptor & kDescriptorRightToLeft) throw FileError(FileName, "Mirrored TGA is not supported!");
    const bool bottomUp = !(descriptor & kDescriptorTopDown);

    size_t position = kHeaderSize + idLength;
    if (position > Size) throw endOfFile();
    const size_t remaining = Size - position;
    const size_t bytesPerPixel = depth / 8;
    const size_t pixels = size_t(width) * size_t(height);
    const size_t total = pixels * bytesPerPixel;
    // Refuse before allocating when the file cannot possibly hold the picture: raw data needs
    // every byte, and a run-length packet of at least one byte yields at most 128 pixels.
    if ((imageType == 2 && total > remaining) || (imageType == 10 && pixels > remaining * 128)) throw endOfFile();
    if (width > kMaxImageSide || height > kMaxImageSide || int64_t(pixels) > kMaxImagePixels)
        throw FileError(FileName, "image too large");

    Bitmap decoded(width, height, depth == 32 ? PixelFormat::Bits32 : PixelFormat::Bits24);
    uint8_t* buffer = decoded.Data();
    if (imageType == 2) {
        if (total) std::memcpy(buffer, Data + position, total);
    } else {
        // Packets run on across row ends: the buffer position is one running byte count. A
        // packet that would run past the end of the picture (a damaged file) is cut off there.
        size_t filled = 0;
        while (filled < total) {
            if (position >= Size) throw endOfFile();
            const uint8_t packet = Data[position++];
            const size_t count = size_t(packet & 0x7F) + 1;
            const size_t bytes = std::min(count * bytesPerPixel, total - filled);
            if (packet & 0x80) {
                if (Size - position < bytesPerPixel) throw endOfFile();
                for (size_t done = 0; done < bytes; done += bytesPerPixel)
                    std::memcpy(buffer + filled + done, Data + position, bytesPerPixel);
                position += bytesPerPixel;
            } else {
                if (Size - position < bytes) throw endOfFile();
                std::memcpy(buffer + filled, Data + position, bytes);
                position += bytes;
            }
            filled += bytes;
        }
    }
    if (bottomUp) {
        // The file's first row is the bottom row of the picture.
        std::vector<uint8_t> swap(decoded.RowBytes());
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            if (swap.empty()) break;
            std::memcpy(swap.data(), decoded.Row(top), swap.size());
            std::memcpy(decoded.Row(top), decoded.Row(bottom), swap.size());
            std::memcpy(decoded.Row(bottom), swap.data(), swap.size());
        }
    }
    static_cast<Bitmap&>(*this) = std::move(decoded);
}

std::vector<uint8_t> TBitmapEx::EncodeTga() const {
    std::vector<uint8_t> out(kHeaderSize, 0);
    out[2] = 2;
    out[12] = uint8_t(Width());
    out[13] = uint8_t(Width() >> 8);
    out[14] = uint8_t(Height());
    out[15] = uint8_t(Height() >> 8);
    out[16] = Format() == PixelFormat::Bits24 ? 24 : 32;
    out[17] = kDescriptorTopDown;
    out.reserve(kHeaderSize + RowBytes() * size_t(Height()));
    for (int y = 0; y < Height(); ++y) out.insert(out.end(), Row(y), Row(y) + RowBytes());
    return out;
}

void TBitmapEx::SaveToFile(const std::string& FileName) const {
    if (TextureImageKindOf(FileName) != TextureImageKind::Tga) {
        SaveBmp(*this, FileName);
        return;
    }
    if (Width() > 0xFFFF || Height() > 0xFFFF) throw FileError(FileName, "image too large for TGA");
    const std::vector<uint8_t> data = EncodeTga();
    WriteFileAtomically(FileName, data.data(), data.size());
}

void TBitmapEx::MakePlaceholder() {
    static_cast<Bitmap&>(*this) = Bitmap(64, 64, PixelFormat::Bits32);
    FillRect(0, 0, 64, 64, kPlaceholderInk);
    HatchRect(0, 0, 64, 64, kPlaceholderOrange);
    TextOut(5, 25, "NO IMAGE", kPlaceholderInk, kPlaceholderOrange);
}

}  // namespace wendry
