// Windows bitmap reading and writing, our own code. Every size and offset taken from the file
// is checked against the file's length before any pixel is read, so a damaged header can
// neither make us read outside the file nor allocate more than the file could describe.
#include "platform/image/BmpFile.h"

#include <array>
#include <bit>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {
namespace {

// Compression codes read from the info header: bitfields mean colour masks supply the channels,
// and the two run-length codes are accepted only with 8- and 4-bit pixels.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
// The file header carries the magic, the file size and, at offset 10, the pixel offset; the info
// header starts right after it.
constexpr size_t kFileHeaderSize = 14;

// Every multi-byte field in the format is little-endian, so these helpers read it byte by byte
// whatever the host order.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Writes in the same little-endian order the readers expect, so an encoded file decodes back to
// the same pixels.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    // Example: mask 0x7C00 gives shift 10 and max 31, so the five bits select a value from 0 to
    // 31.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t Get(uint32_t pixel) const {
        if (!max) return 0;
        const uint64_t value = (pixel & mask) >> shift;
        // Rounds to the nearest of 0..255: with max 31, value 31 gives (7905 + 15) / 31 = 255 and
        // value 16 gives 4095 / 31 = 132.
        return uint8_t((value * 255 + max / 2) / max);
    }
};

// Run-length encoded 8- and 4-bit pixels into one palette index per pixel, file row 0 first
// (the bottom row). Pixels the stream skips keep index 0; pixels beyond the row end or past
// the last row are dropped.
std::vector<uint8_t> DecodeRle(const uint8_t* data, size_t size, size_t position, int bits, int64_t width,
                               int64_t height, const std::string& name) {
    // The caller has already limited width * height to kMaxImagePixels, so this allocation stays
    // bounded whatever the stream holds.
    std::vector<uint8_t> indices(size_t(width * height), 0);
    int64_t x = 0, y = 0;
    const auto next = [&]() -> uint8_t {
        if (position >= size) throw FileError(name, "read beyond end of file");
        return data[position++];
    };
    const auto put = [&](uint8_t index) {
        // Writes outside the image are dropped, but x still advances, so a run too long for its
        // row cannot spill into the next row.
        if (x < width && y < height) indices[size_t(y * width + x)] = index;
        ++x;
    };
    // A count of zero starts an escape: value 0 ends the line, 1 ends the bitmap, 2 is a delta of
    // two more bytes, and 3 or more is an absolute run of that many pixels.
    while (y < height) {
        const uint8_t count = next();
        const uint8_t value = next();
        if (count > 0) {
            // In a 4-bit encoded run the two nibbles alternate, high nibble first, for `count`
            // pixels.
            for (int i = 0; i < count; ++i) put(bits == 8 ? value : (i % 2 ? value & 0x0F : value >> 4));
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += next();
            y += next();
        } else {
            // Example: a 4-bit absolute run of 5 pixels takes 3 bytes; 3 is odd, so one pad byte
            // is skipped after it.
            const size_t bytes = bits == 8 ? value : (value + 1) / 2;
            uint8_t pair = 0;
            for (int i = 0; i < value; ++i) {
                if (bits == 8) {
                    put(next());
                } else {
                    // Two pixels per byte: fetch a byte on even pixels only.
                    if (i % 2 == 0) pair = next();
                    put(i % 2 ? pair & 0x0F : pair >> 4);
                }
            }
            if (bytes % 2) next();  // absolute runs are padded to a 16-bit boundary
        }
    }
    return indices;
}

}  // namespace

Bitmap DecodeBmp(const uint8_t* data, size_t size, const std::string& name, BmpInfo* info) {
    const auto truncated = [&] { return FileError(name, "read beyond end of file"); };
    // Fewer than two bytes is reported as truncation; two bytes that are not 'BM' as a wrong file
    // type.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        if (size < 2) throw truncated();
        throw FileError(name, "not a Windows bitmap file");
    }
    // The 18 bytes checked here cover the file header and the header-size word at offset 14.
    if (size < kFileHeaderSize + 4) throw truncated();
    const uint32_t pixelOffset = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    // A 12-byte header has 16-bit width and height and no compression field; the other accepted
    // headers run from 40 to 124 bytes.
    const bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 124)) throw FileError(name, "unsupported bitmap header");
    if (size < kFileHeaderSize + headerSize) throw truncated();
    const uint8_t* h = data + kFileHeaderSize;

    int64_t width, height;
    int bits;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        bits = U16(h + 10);
    } else {
        // Width and height are signed here; a negative height marks rows stored top row first.
        width = int32_t(U32(h + 4));
        height = int32_t(U32(h + 8));
        bits = U16(h + 14);
        compression = U32(h + 16);
        colorsUsed = U32(h + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // The product is taken in 64 bits, so two large sides cannot overflow before the pixel limit
    // is checked.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        width * height > kMaxImagePixels)
        throw FileError(name, "invalid image size " + std::to_string(width) + " x " + std::to_string(height));

    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (compression != kBiRgb && !bitfields && !rle)
        throw FileError(name, "unsupported bitmap compression " + std::to_string(compression));
    const bool depthFits = bitfields ? (bits == 16 || bits == 32)
                           : rle     ? bits == (compression == kBiRle8 ? 8 : 4)
                                     : (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!depthFits) throw FileError(name, "unsupported bit depth " + std::to_string(bits));
    // Run-length data is decoded bottom-up only, so a negative height with RLE is refused.
    if (rle && topDown) throw FileError(name, "a run-length bitmap cannot be stored top-down");

    // Colour masks: inside a version 2+ header, or just after a plain 40-byte header.
    size_t tableStart = kFileHeaderSize + headerSize;
    // Without bitfields, 16-bit pixels use five bits per channel with these masks.
    Channel red(0x7C00), green(0x03E0), blue(0x001F), alpha;
    bool alphaMask = false;
    if (bitfields) {
        const size_t maskCount = compression == kBiAlphaBitfields ? 4 : 3;
        const uint8_t* m;
        // A header of at least 52 bytes holds the red, green and blue masks at offset 40, and one
        // of at least 56 bytes also holds the alpha mask at 52.
        if (headerSize >= 52) {
            m = h + 40;
            if (headerSize >= 56) alpha = Channel(U32(h + 52));
        } else {
            // With a 40-byte header the masks follow it, so the palette, if any, starts after
            // them.
            if (size < tableStart + maskCount * 4) throw truncated();
            m = data + tableStart;
            if (maskCount == 4) alpha = Channel(U32(m + 12));
            tableStart += maskCount * 4;
        }
        red = Channel(U32(m)), green = Channel(U32(m + 4)), blue = Channel(U32(m + 8));
        alphaMask = alpha.mask != 0;
    } else if (bits == 32 && headerSize >= 56 && U32(h + 52) != 0) {
        // A version 3+ header may carry an alpha mask even for BI_RGB; the byte layout is the
        // usual blue, green, red, alpha then.
        alphaMask = true;
    }

    std::array<uint32_t, 256> palette{};  // 0x00RRGGBB; indices past the table read black
    if (bits <= 8) {
        const size_t entrySize = core ? 3 : 4;
        // colorsUsed 0 means a full table; larger counts are clamped. Example: 4 bits with a
        // 40-byte header reads 16 four-byte entries from offset 54.
        size_t count = colorsUsed ? colorsUsed : size_t(1) << bits;
        if (count > (size_t(1) << bits)) count = size_t(1) << bits;
        if (size < tableStart + count * entrySize) throw truncated();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = data + tableStart + i * entrySize;
            palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }

    if (rle) {
        if (pixelOffset > size) throw truncated();
        const std::vector<uint8_t> indices = DecodeRle(data, size, pixelOffset, bits, width, height, name);
        Bitmap bitmap(int(width), int(height), PixelFormat::Bits24);
        for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
            // Run-length rows are bottom-up: file row 0 becomes the last bitmap row. The result is
            // always 24-bit.
            uint8_t* dst = bitmap.Row(int(height - 1 - fileRow));
            for (int64_t x = 0; x < width; ++x, dst += 3) {
                const uint32_t c = palette[indices[size_t(fileRow * width + x)]];
                dst[0] = uint8_t(c), dst[1] = uint8_t(c >> 8), dst[2] = uint8_t(c >> 16);
            }
        }
        if (info) *info = BmpInfo{bits, compression, false, false};
        return bitmap;
    }

    // Bytes of pixel data per row, rounded up to whole bytes. Example: 5 pixels at 4 bits are 20
    // bits, so 3 bytes.
    const size_t rowBytes = size_t(width) * size_t(bits) / 8 + ((size_t(width) * bits) % 8 ? 1 : 0);
    // Rows are padded to a multiple of 4 bytes: 3 becomes 4, and 5 pixels at 24 bits (15 bytes)
    // become 16.
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    // The last row need not carry its padding.
    if (pixelOffset > size || (size - pixelOffset) < stride * size_t(height - 1) + rowBytes) throw truncated();

    // Only 32-bit files keep a fourth byte; 1-, 4-, 8-, 16- and 24-bit files all become 24-bit
    // bitmaps.
    const bool keepFourth = bits == 32;
    Bitmap bitmap(int(width), int(height), keepFourth ? PixelFormat::Bits32 : PixelFormat::Bits24);
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* src = data + pixelOffset + size_t(fileRow) * stride;
        uint8_t* dst = bitmap.Row(int(topDown ? fileRow : height - 1 - fileRow));
        for (int64_t x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const size_t bit = size_t(x) * bits;
                // Indices are packed most significant bits first. Example: at 4 bits, pixel 1 sits
                // at bit 4 and shifts right by 8 - 4 - 4 = 0, so the low nibble.
                const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const uint32_t c = palette[index];
                dst[0] = uint8_t(c), dst[1] = uint8_t(c >> 8), dst[2] = uint8_t(c >> 16);
                dst += 3;
                break;
            }
            case 16: {
                // 16-bit pixels go through the masks, either the defaults or the ones read from
                // the file.
                const uint32_t p = U16(src + x * 2);
                dst[0] = blue.Get(p), dst[1] = green.Get(p), dst[2] = red.Get(p);
                dst += 3;
                break;
            }
            case 24:
                dst[0] = src[x * 3], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3 + 2];
                dst += 3;
                break;
            case 32: {
                const uint8_t* s = src + x * 4;
                if (bitfields) {
                    const uint32_t p = U32(s);
                    dst[0] = blue.Get(p), dst[1] = green.Get(p), dst[2] = red.Get(p);
                    // Without an alpha mask the fourth byte is copied as it stands.
                    dst[3] = alphaMask ? alpha.Get(p) : s[3];
                } else {
                    // Plain 32-bit data is already in the bitmap's blue, green, red, alpha order,
                    // so it is copied byte for byte.
                    dst[0] = s[0], dst[1] = s[1], dst[2] = s[2], dst[3] = s[3];
                }
                dst += 4;
                break;
            }
            }
        }
    }
    // For uncompressed data the reported alpha mask is that of the header, also for BI_RGB, where
    // it does not change how the pixels are copied.
    if (info) *info = BmpInfo{bits, compression, topDown, alphaMask};
    return bitmap;
}

// The path doubles as the name used in error messages.
Bitmap LoadBmp(const std::string& path, BmpInfo* info) {
    const std::vector<uint8_t> data = ReadWholeFile(path);
    return DecodeBmp(data.data(), data.size(), path, info);
}

std::vector<uint8_t> EncodeBmp(const Bitmap& bitmap) {
    const bool alpha = bitmap.Format() == PixelFormat::Bits32;
    // 32-bit bitmaps get a 108-byte header with bitfield masks so the alpha byte is described;
    // 24-bit ones use the plain 40-byte header.
    const uint32_t headerSize = alpha ? 108 : 40;
    const size_t rowBytes = bitmap.RowBytes();
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    const size_t imageSize = stride * size_t(bitmap.Height());
    const uint32_t offset = uint32_t(kFileHeaderSize + headerSize);

    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    // The file-size field counts the headers plus padded pixel rows; the next word is reserved.
    Put32(out, uint32_t(offset + imageSize));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, headerSize);
    Put32(out, uint32_t(bitmap.Width()));
    Put32(out, uint32_t(bitmap.Height()));  // positive: bottom-up
    // One plane, then the bit depth.
    Put16(out, 1);
    Put16(out, alpha ? 32 : 24);
    Put32(out, alpha ? kBiBitfields : kBiRgb);
    Put32(out, uint32_t(imageSize));
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    // Zero colours used and important: no palette is written.
    Put32(out, 0);
    Put32(out, 0);
    if (alpha) {
        // These masks select bytes 2, 1, 0 and 3 of each little-endian pixel word, which matches
        // the bitmap's blue, green, red, alpha storage.
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        Put32(out, 0x73524742);  // 'sRGB' colour space: no end points or gamma follow
        // 36 bytes of colour end points and 12 of gamma, zeroed, take the header from 60 to its
        // declared 108 bytes.
        out.resize(out.size() + 36 + 12, 0);
    }
    // Rows go out bottom row first to match the positive height written above.
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.Row(y);
        out.insert(out.end(), row, row + rowBytes);
        // Each row, the last included, is padded with zeros to the stride counted in imageSize.
        out.resize(out.size() + (stride - rowBytes), 0);
    }
    return out;
}

void SaveBmp(const Bitmap& bitmap, const std::string& path) {
    const std::vector<uint8_t> data = EncodeBmp(bitmap);
    // The whole file is encoded in memory first and then handed over in a single write call.
    WriteFileAtomically(path, data.data(), data.size());
}

}  // namespace wendry
