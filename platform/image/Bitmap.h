#pragma once
// An in-memory picture with 24- or 32-bit rows, top row first, and the little drawing canvas
// the engine needs (solid fill, diagonal cross-hatch, text from a built-in pixel font).
// It plays the part of the class library's device-independent bitmap: the image loaders
// decode into it and the texture loader copies its rows into locked textures.
//
// Pixels are stored in Direct3D's A8R8G8B8 byte order: blue, green, red for 24-bit rows and
// blue, green, red, alpha for 32-bit rows, rows packed without padding. Colours passed to and
// returned by the pixel and canvas functions are 32-bit words 0xAARRGGBB (a D3DCOLOR).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wendry {

enum class PixelFormat : uint8_t {
    Bits24,  // blue, green, red
    Bits32,  // blue, green, red, alpha
};

int BytesPerPixel(PixelFormat format);

// Images larger than this many pixels are refused by every decoder (a damaged or hostile
// header must not make us allocate gigabytes).
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
constexpr int kMaxImageSide = 32768;

class Bitmap {
public:
    Bitmap() = default;  // 0 x 0, 24-bit
    // All pixels zero (black; transparent black in 32-bit). Throws Exception when the size is
    // negative or above kMaxImageSide / kMaxImagePixels.
    Bitmap(int width, int height, PixelFormat format);

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    int BytesPerPixel() const { return wendry::BytesPerPixel(format_); }
    size_t RowBytes() const { return size_t(width_) * size_t(BytesPerPixel()); }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Changes the size; every pixel becomes zero.
    void SetSize(int width, int height);
    // Converts the pixels: 24 -> 32 adds alpha 255 (opaque), 32 -> 24 drops alpha.
    void SetPixelFormat(PixelFormat format);

    // Row y (0 = top row): Width() pixels of BytesPerPixel() bytes. y must be in range.
    uint8_t* Row(int y) { return pixels_.data() + size_t(y) * RowBytes(); }
    const uint8_t* Row(int y) const { return pixels_.data() + size_t(y) * RowBytes(); }
    uint8_t* Data() { return pixels_.data(); }
    const uint8_t* Data() const { return pixels_.data(); }

    // 0xAARRGGBB; a 24-bit pixel reads with alpha 0xFF. Out-of-range reads give 0 and
    // out-of-range writes are ignored.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t argb);

    // Canvas. Rectangles run from (x1, y1) inclusive to (x2, y2) exclusive and are clipped to
    // the bitmap. A 24-bit bitmap ignores the colour's alpha.
    void FillRect(int x1, int y1, int x2, int y2, uint32_t argb);
    // Diagonal cross-hatch with 8-pixel spacing, aligned to the bitmap's origin: only the hatch
    // lines are drawn, the pixels between them stay as they are.
    void HatchRect(int x1, int y1, int x2, int y2, uint32_t argb);
    // Draws text with the built-in 5 x 7 pixel font in cells of TextCellWidth x
    // TextCellHeight pixels, top-left corner of the first cell at (x, y). Each cell is filled
    // with `background` first, so the text stands on a band of that colour. Lower-case letters
    // draw as capitals; characters the font lacks draw as blank cells.
    void TextOut(int x, int y, std::string_view text, uint32_t textArgb, uint32_t backgroundArgb);
    static constexpr int TextCellWidth = 6;
    static constexpr int TextCellHeight = 9;
    static int TextWidth(std::string_view text) { return int(text.size()) * TextCellWidth; }

    bool operator==(const Bitmap& other) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bits24;
    std::vector<uint8_t> pixels_;
};

}  // namespace wendry
