// The image decoders and writers of platform/image and the texel rules of texture loading,
// checked against files ImageMagick wrote and against ImageMagick's own decoding of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "engine/TextureImage.h"
#include "platform/base/Exception.h"
#include "platform/image/BmpFile.h"
#include "platform/image/JpegFile.h"
#include "platform/image/PngFile.h"
#include "tests/support/ImageFixtures.h"

namespace wendry {
namespace {

using test::kImageFixtures;

// Returns the largest absolute difference between matching bytes of two packed 32-bit pixels,
// taken over the four byte shifts; for 0xFF102030 against 0xFF0F2233 the bytes differ by 3, 2, 1
// and 0, so the result is 3, which is then compared with a case's tolerance.
int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// How a fixture's pixels must turn into texels.
enum class AlphaRule {
    Stored,  // the file's alpha (TGA 32, PNG with alpha)
    Opaque,  // the file's colour, alpha 255
    White,   // 32-bit BMP: white, alpha from the file
};

// One row of the fixture table: the file name under the fixture folder, the kind that
// TextureImageKindOf must report and that DecodeIntoTexels is called with, the rule that turns the
// listing into expected texels, and the per-channel slack.
struct FixtureCase {
    const char* file;
    TextureImageKind kind;
    AlphaRule rule;
    int tolerance;  // per channel; lossy JPEG and 16-bit scaling differ slightly from ImageMagick
};

// Three tests read this table: the texel comparison, and, for every kind but Tga, the truncation
// and corruption tests through DecoderFor; a tolerance of 0 demands exact bytes.
const FixtureCase kFixtures[] = {
    {"tga32-raw-bottomup.tga", TextureImageKind::Tga, AlphaRule::Stored, 0},
    {"tga32-raw-topdown.tga", TextureImageKind::Tga, AlphaRule::Stored, 0},
    {"tga32-rle-bottomup.tga", TextureImageKind::Tga, AlphaRule::Stored, 0},
    {"tga32-rle-topdown.tga", TextureImageKind::Tga, AlphaRule::Stored, 0},
    {"tga24-raw-bottomup.tga", TextureImageKind::Tga, AlphaRule::Opaque, 0},
    {"tga24-rle-topdown.tga", TextureImageKind::Tga, AlphaRule::Opaque, 0},
    {"bmp1.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 0},
    {"bmp4.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 0},
    {"bmp8.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 0},
    {"bmp8-rle.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 0},
    {"bmp16-565.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 1},
    {"bmp24.bmp", TextureImageKind::Bmp, AlphaRule::Opaque, 0},
    {"bmp32.bmp", TextureImageKind::Bmp, AlphaRule::White, 0},
    {"png-rgb.png", TextureImageKind::Png, AlphaRule::Opaque, 0},
    {"png-rgba.png", TextureImageKind::Png, AlphaRule::Stored, 0},
    {"png-palette.png", TextureImageKind::Png, AlphaRule::Opaque, 0},
    {"png-grey.png", TextureImageKind::Png, AlphaRule::Opaque, 0},
    {"png-rgba16.png", TextureImageKind::Png, AlphaRule::Stored, 0},
    {"png-rgba-interlaced.png", TextureImageKind::Png, AlphaRule::Stored, 0},
    {"png-palette-trns.png", TextureImageKind::Png, AlphaRule::Stored, 0},
    {"png-grey1.png", TextureImageKind::Png, AlphaRule::Opaque, 0},
    {"png-grey-alpha.png", TextureImageKind::Png, AlphaRule::Stored, 0},
    {"jpeg-colour.jpg", TextureImageKind::Jpg, AlphaRule::Opaque, 3},
    {"jpeg-grey.jpg", TextureImageKind::Jpg, AlphaRule::Opaque, 3},
    {"jpeg-progressive.jpg", TextureImageKind::Jpg, AlphaRule::Opaque, 3},
};

// Turns a listing pixel into the texel the loader must write: Stored keeps it, Opaque forces the
// top byte to 255, White keeps only the top byte and sets the rest to 255; 0x80123456 gives
// 0x80123456, 0xFF123456 and 0x80FFFFFF respectively.
uint32_t Expected(uint32_t magick, AlphaRule rule) {
    switch (rule) {
    case AlphaRule::Stored: return magick;
    case AlphaRule::Opaque: return magick | 0xFF000000u;
    case AlphaRule::White: return (magick & 0xFF000000u) | 0x00FFFFFFu;
    }
    // Reached only if rule holds a value outside the three enumerators.
    return 0;
}

// A locked level with a pitch wider than its rows and a marker byte everywhere, so that
// texels the loader must not write can be seen to be untouched.
struct FakeLevel {
    // Every texel and padding byte starts as this value, so a texel that reads back as four of
    // them (0xCDCDCDCD) was not written.
    static constexpr uint8_t kMarker = 0xCD;
    // Width and height are in texels; pitch is the byte distance from one row start to the next.
    int32_t width, height, pitch;
    std::vector<uint8_t> bytes;
    // The pitch is 12 bytes wider than width times 4, so a 16-wide level has 64 texel bytes and 12
    // padding bytes per row, 76 in all, and the buffer holds pitch times height bytes.
    FakeLevel(int32_t w, int32_t h) : width(w), height(h), pitch(w * 4 + 12), bytes(size_t(pitch) * h, kMarker) {}
    // The target is built from bytes.data(), so this FakeLevel must stay alive, and its vector
    // unresized, while the loader writes through it.
    TexelTarget Target() { return TexelTarget{bytes.data(), pitch, width, height}; }
    // Reads the four bytes at column x of row y as one value in host byte order; memcpy avoids
    // reinterpreting the byte buffer through a uint32_t pointer.
    uint32_t Texel(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &bytes[size_t(y) * pitch + size_t(x) * 4], 4);
        return v;
    }
    bool Untouched(int x, int y) const { return Texel(x, y) == 0xCDCDCDCDu; }
};

// Decodes every fixture into a 16x8 level and checks each texel inside the picture against the
// listing, and that texels past the picture and the row padding keep the marker.
TEST(ImageFixtures, TexelsMatchImageMagicksDecoding) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const std::string path = kImageFixtures + c.file;
        // The .txt beside each fixture holds ImageMagick's pixel listing of it, which also
        // supplies the picture's width and height.
        const test::MagickPixels magick = test::ReadMagickListing(path + ".txt");
        EXPECT_EQ(TextureImageKindOf(path), c.kind);
        FakeLevel level(16, 8);
        // The sprite size passed is the picture's own size, and the key -1 is the one that clears
        // no alpha in the colour-key test.
        const DecodedImage image = DecodeIntoTexels(c.kind, path, magick.width, magick.height, -1, level.Target());
        ASSERT_EQ(image.Width, magick.width);
        ASSERT_EQ(image.Height, magick.height);
        // Only the first five failing texels of a file are reported, to keep output short; one is
        // already enough to fail the test.
        int mismatches = 0;
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x) {
                // Past the picture's width or height the loader has nothing to write, so the
                // marker must remain.
                if (x >= magick.width || y >= magick.height) {
                    EXPECT_TRUE(level.Untouched(x, y)) << "texel outside the image area written at " << x << "," << y;
                    continue;
                }
                const uint32_t want = Expected(magick.At(x, y), c.rule);
                const uint32_t got = level.Texel(x, y);
                // The counter grows only when the distance is over the tolerance, because && stops
                // before ++ otherwise.
                if (ChannelDistance(want, got) > c.tolerance && ++mismatches <= 5)
                    ADD_FAILURE() << "texel " << x << "," << y << ": got " << std::hex << got << ", want " << want;
            }
        // The padding between rows (the pitch beyond the texture's width) is never written.
        for (int y = 0; y < level.height; ++y)
            for (int b = level.width * 4; b < level.pitch; ++b)
                ASSERT_EQ(level.bytes[size_t(y) * level.pitch + b], FakeLevel::kMarker);
    }
}

// The returned bitmap and the info report different things: an 8-bit bitmap and a palette PNG
// (colour type 3) both come back as 24-bit bitmaps, while the info keeps the file's own depth, and
// a one-component JPEG also decodes to 24 bits.
TEST(ImageFixtures, DecodersReportTheFilesOwnFormat) {
    BmpInfo bmp;
    EXPECT_EQ(LoadBmp(kImageFixtures + "bmp8.bmp", &bmp).Format(), PixelFormat::Bits24);
    EXPECT_EQ(bmp.bitsPerPixel, 8);
    EXPECT_EQ(LoadBmp(kImageFixtures + "bmp32.bmp", &bmp).Format(), PixelFormat::Bits32);
    EXPECT_TRUE(bmp.hasAlphaMask);
    PngInfo png;
    EXPECT_EQ(LoadPng(kImageFixtures + "png-palette.png", &png).Format(), PixelFormat::Bits24);
    EXPECT_EQ(png.colorType, 3);
    EXPECT_EQ(LoadPng(kImageFixtures + "png-rgba.png", &png).Format(), PixelFormat::Bits32);
    JpegInfo jpeg;
    EXPECT_EQ(LoadJpeg(kImageFixtures + "jpeg-grey.jpg", &jpeg).Format(), PixelFormat::Bits24);
    EXPECT_EQ(jpeg.components, 1);
}

// Sprite sizes larger than the picture read only the picture's rows and columns; smaller ones
// write only their own area.
TEST(ImageFixtures, CopyIsClippedToImageAndSpriteArea) {
    // A 32-bit TGA loads under the Stored rule, so each texel inside the clip must equal the
    // listing exactly.
    const std::string path = kImageFixtures + "tga32-rle-topdown.tga";
    const test::MagickPixels magick = test::ReadMagickListing(path + ".txt");
    struct Case { int spriteW, spriteH, levelW, levelH; };
    // Four sizes: a sprite larger than the picture, a smaller sprite, a level smaller than the
    // picture, and a zero-sized sprite for which every texel must stay marked.
    for (const Case& c : {Case{64, 64, 16, 8}, Case{4, 3, 16, 8}, Case{64, 64, 4, 4}, Case{0, 0, 16, 8}}) {
        SCOPED_TRACE(::testing::Message() << c.spriteW << "x" << c.spriteH << " into " << c.levelW << "x" << c.levelH);
        FakeLevel level(c.levelW, c.levelH);
        DecodeIntoTexels(TextureImageKind::Tga, path, c.spriteW, c.spriteH, -1, level.Target());
        for (int y = 0; y < c.levelH; ++y)
            for (int x = 0; x < c.levelW; ++x) {
                // A texel is written only where it lies within both the sprite and the picture; a
                // 4x3 sprite leaves column 4 onward and row 3 onward marked.
                const bool inside = x < std::min(c.spriteW, magick.width) && y < std::min(c.spriteH, magick.height);
                if (inside)
                    EXPECT_EQ(level.Texel(x, y), magick.At(x, y)) << x << "," << y;
                else
                    EXPECT_TRUE(level.Untouched(x, y)) << x << "," << y;
            }
    }
}

// A 3x1 24-bit bitmap is written and loaded with four keys; a pixel whose colour matches the key's
// low 24 bits gets alpha 0 and keeps its colour.
TEST(ImageFixtures, ColorKeyClearsAlphaOfMatching24BitPixelsOnly) {
    test::ScratchFolder folder;
    Bitmap bitmap(3, 1, PixelFormat::Bits24);
    bitmap.SetPixel(0, 0, 0xFFFF00FF);  // magenta
    bitmap.SetPixel(1, 0, 0xFFFF00FE);
    bitmap.SetPixel(2, 0, 0xFF123456);
    SaveBmp(bitmap, folder.File("key.bmp"));
    struct Case { int32_t key; uint32_t texels[3]; };
    // The key's low byte is compared with red: 0x00563412 matches the pixel written as 0xFF123456,
    // and the byte-symmetric 0x00FF00FF matches magenta, while 0xFFFF00FE, one blue step away,
    // stays opaque.
    for (const Case& c : {Case{0x00FF00FF, {0x00FF00FF, 0xFFFF00FE, 0xFF123456}},
                          Case{0x7FFF00FF, {0x00FF00FF, 0xFFFF00FE, 0xFF123456}},  // bits 24-31 take no part
                          Case{-1, {0xFFFF00FF, 0xFFFF00FE, 0xFF123456}},
                          Case{0x00563412, {0xFFFF00FF, 0xFFFF00FE, 0x00123456}}}) {
        // The level is one texel wider than the bitmap; only the first three texels are checked.
        FakeLevel level(4, 1);
        DecodeIntoTexels(TextureImageKind::Bmp, folder.File("key.bmp"), 3, 1, c.key, level.Target());
        for (int x = 0; x < 3; ++x) EXPECT_EQ(level.Texel(x, 0), c.texels[x]) << std::hex << c.key << " texel " << x;
    }
}

// With a key built from the same three colour bytes 10, 20 and 30, the texel is still expected to
// be white, with the fourth byte 128 (0x80) as alpha.
TEST(ImageFixtures, ThirtyTwoBitBitmapBecomesWhiteShapedByItsFourthByte) {
    test::ScratchFolder folder;
    Bitmap bitmap(1, 1, PixelFormat::Bits32);
    // Writes the four bytes of the only pixel straight into its row.
    bitmap.Row(0)[0] = 10, bitmap.Row(0)[1] = 20, bitmap.Row(0)[2] = 30, bitmap.Row(0)[3] = 128;
    SaveBmp(bitmap, folder.File("a.bmp"));
    FakeLevel level(1, 1);
    DecodeIntoTexels(TextureImageKind::Bmp, folder.File("a.bmp"), 1, 1, 0x1E140A, level.Target());
    EXPECT_EQ(level.Texel(0, 0), 0x80FFFFFFu);
}

// The expected kinds follow the extension after the last dot, in any case: ".jpeg", a trailing
// space and a dot before a folder separator give None, and a bare ".tga" still counts.
TEST(ImageFixtures, ExtensionSelectsLoaderByLastFourCharacters) {
    struct Case { const char* name; TextureImageKind kind; };
    for (const Case& c : {Case{"data\\texture\\ship.tga", TextureImageKind::Tga}, Case{"a.png", TextureImageKind::Png},
                          Case{"a.Png", TextureImageKind::Png}, Case{"a.PNG", TextureImageKind::Png},
                          Case{"b.jpg", TextureImageKind::Jpg}, Case{"b.jpeg", TextureImageKind::None},
                          Case{"c.BmP", TextureImageKind::Bmp}, Case{"tga", TextureImageKind::None},
                          Case{".tga", TextureImageKind::Tga}, Case{"x.tga ", TextureImageKind::None},
                          Case{"x.gif", TextureImageKind::None}, Case{"", TextureImageKind::None},
                          // Only the last dot counts, and never one before a folder separator.
                          Case{"a.tga.bmp", TextureImageKind::Bmp}, Case{"a.bmp.tga", TextureImageKind::Tga},
                          Case{"dir.tga/file", TextureImageKind::None}, Case{"dir.tga\\file", TextureImageKind::None},
                          Case{"noext", TextureImageKind::None}, Case{"end.", TextureImageKind::None}})
        EXPECT_EQ(TextureImageKindOf(c.name), c.kind) << c.name;
}

// ---- writers ---------------------------------------------------------------------------------

Bitmap Gradient(int w, int h, PixelFormat format) {
    // Every byte varies across the picture: alpha ramps 0 to 255 over the width (max keeps width 1
    // from dividing by zero) and the lower bytes mix x and y; for w=3, pixel (2,1) is 255<<24 |
    // 17<<16 | 11<<8 | 3.
    Bitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, uint32_t((x * 255 / std::max(w - 1, 1)) << 24 | (x * 7 + y * 3) << 16 | (y * 11) << 8 | (x ^ y)) );
    return b;
}

// Widths 1, 3 and 17 give 24-bit BMP rows of 3, 9 and 51 bytes, none a multiple of four, so every
// row needs padding; each writer must round-trip the bitmap exactly, and ImageMagick, when
// present, must decode the same pixels.
TEST(ImageWriters, LosslessFormatsRoundTripAndImageMagickReadsThem) {
    const bool magick = test::MagickAvailable();
    test::ScratchFolder folder;
    struct Case {
        const char* name;
        std::function<void(const Bitmap&, const std::string&)> save;
        std::function<Bitmap(const std::string&)> load;
    };
    const Case cases[] = {
        {"bmp", [](const Bitmap& b, const std::string& p) { SaveBmp(b, p); }, [](const std::string& p) { return LoadBmp(p); }},
        {"png", [](const Bitmap& b, const std::string& p) { SavePng(b, p); }, [](const std::string& p) { return LoadPng(p); }},
    };
    for (const Case& c : cases)
        for (PixelFormat format : {PixelFormat::Bits24, PixelFormat::Bits32})
            for (int width : {1, 3, 17}) {
                SCOPED_TRACE(::testing::Message() << c.name << " " << BytesPerPixel(format) * 8 << "-bit width " << width);
                // The gradient is built in the format under test, so a 24-bit one already reads
                // opaque (as the canvas test shows), and both sides of the comparison agree on
                // alpha.
                const Bitmap original = Gradient(width, 5, format);
                const std::string path = folder.File(std::string("out.") + c.name);
                c.save(original, path);
                EXPECT_EQ(c.load(path), original);
                // Without ImageMagick only the own round trip is checked.
                if (!magick) continue;
                const test::MagickPixels seen = test::MagickDecode(path);
                ASSERT_EQ(seen.width, width);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(seen.At(x, y), original.Pixel(x, y)) << x << "," << y;
            }
}

// JPEG is lossy and keeps no alpha, so the 32-bit source comes back 24-bit, and each channel must
// stay within 10 of the source with alpha forced to 255.
TEST(ImageWriters, JpegRoundTripStaysClose) {
    test::ScratchFolder folder;
    Bitmap smooth(32, 16, PixelFormat::Bits32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) smooth.SetPixel(x, y, 0x11000000u | uint32_t(x * 8) << 16 | uint32_t(y * 16) << 8 | 128);
    SaveJpeg(smooth, folder.File("s.jpg"), 95);
    const Bitmap back = LoadJpeg(folder.File("s.jpg"));
    ASSERT_EQ(back.Width(), 32);
    ASSERT_EQ(back.Format(), PixelFormat::Bits24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_LE(ChannelDistance(back.Pixel(x, y), smooth.Pixel(x, y) | 0xFF000000u), 10) << x << "," << y;
}

// The message is searched for the path without its extension, a prefix of the path each writer
// gets, so it passes whether or not the extension is shown.
TEST(ImageWriters, WritingToAMissingFolderNamesTheFile) {
    const Bitmap b(2, 2, PixelFormat::Bits24);
    const std::string path = "/nonexistent-folder/x";
    // The unary plus turns each lambda without captures into a plain function pointer, so all
    // three have one type and can form an initializer list.
    for (auto save : {+[](const Bitmap& b, const std::string& p) { SaveBmp(b, p + ".bmp"); },
                      +[](const Bitmap& b, const std::string& p) { SavePng(b, p + ".png"); },
                      +[](const Bitmap& b, const std::string& p) { SaveJpeg(b, p + ".jpg"); }}) {
        try {
            save(b, path);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// ---- BMP variants ImageMagick does not write ---------------------------------------------------

struct BmpBuilder {
    // The file being built, with every field written low byte first by U16 and U32.
    std::vector<uint8_t> bytes;
    void U16(uint16_t v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)), U16(uint16_t(v >> 16)); }
    // File header + 40-byte info header; the pixel offset is patched by Finish.
    BmpBuilder(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colors = 0) {
        bytes = {'B', 'M'};
        // File size, two reserved words and the pixel offset, all zero until StartPixels writes
        // the offset into bytes 10 to 13.
        U32(0), U32(0), U32(0);
        // The 40-byte info header: size, width, height (negative for top-down rows), one plane,
        // bits per pixel, compression, zero image size and resolutions, the palette count from
        // colors, and zero important colours.
        U32(40), U32(uint32_t(w)), U32(uint32_t(h)), U16(1), U16(bits), U32(compression), U32(0), U32(0), U32(0),
            U32(colors), U32(0);
    }
    // Call after any palette or masks and before the pixel bytes: the current size becomes the
    // pixel data offset.
    void StartPixels() {
        const uint32_t offset = uint32_t(bytes.size());
        std::memcpy(&bytes[10], &offset, 4);
    }
};

// Each variant is built in memory and decoded with DecodeBmp; format, pixel count and each ARGB
// pixel are compared in row-major order.
TEST(BmpReader, VariantsDecodeToTheExpectedPixels) {
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
        std::vector<uint32_t> pixels;  // ARGB, row 0 first
        PixelFormat format;
    };
    const Case cases[] = {
        {"24-bit top-down 2x2",
         [] {
             // Height -2 stores the rows top-down; each 2-pixel row is 6 bytes plus 2 zero bytes
             // to reach 8, and the bytes run blue, green, red, so 1,2,3 give 0xFF030201.
             BmpBuilder b(2, -2, 24, 0);
             b.StartPixels();
             for (uint8_t v : {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}) b.bytes.push_back(v);
             return b.bytes;
         },
         {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}, PixelFormat::Bits24},
        {"16-bit BI_RGB is 5-5-5",
         [] {
             // Full 5-bit fields are expected as 255: 0x7C00 is all red and 0x001F all blue; two
             // pixels fill four bytes, so no padding follows.
             BmpBuilder b(2, 1, 16, 0);
             b.StartPixels();
             b.U16(0x7C00), b.U16(0x001F);
             return b.bytes;
         },
         {0xFFFF0000, 0xFF0000FF}, PixelFormat::Bits24},
        {"32-bit BI_RGB keeps the fourth byte",
         [] {
             // The value is stored as bytes 10 20 30 40, read as blue, green, red and a fourth
             // byte kept as alpha.
             BmpBuilder b(1, 1, 32, 0);
             b.StartPixels();
             b.U32(0x40302010);
             return b.bytes;
         },
         {0x40302010}, PixelFormat::Bits32},
        {"32-bit bitfields in R G B A byte order after a 40-byte header",
         [] {
             // Compression 3 takes the three masks that follow the header: red 0xFF, green 0xFF00
             // and blue 0xFF0000.
             BmpBuilder b(1, 1, 32, 3);
             b.U32(0x000000FF), b.U32(0x0000FF00), b.U32(0x00FF0000);
             b.StartPixels();
             b.U32(0x40302010);  // bytes 10 20 30 40: red 0x10, green 0x20, blue 0x30, fourth 0x40
             return b.bytes;
         },
         {0x40102030}, PixelFormat::Bits32},
        {"4-bit with a 2-entry palette: indices past it read black",
         [] {
             // Byte 0x01 holds indices 0 and 1, and 0xF0 holds index 15, past the two entries,
             // plus an unused nibble; two zero bytes complete the four-byte row.
             BmpBuilder b(3, 1, 4, 0, 2);
             b.U32(0x00112233), b.U32(0x00445566);
             b.StartPixels();
             b.bytes.push_back(0x01), b.bytes.push_back(0xF0), b.U16(0);
             return b.bytes;
         },
         {0xFF112233, 0xFF445566, 0xFF000000}, PixelFormat::Bits24},
        {"1-bit, odd width",
         [] {
             // Nine pixels take two bytes, read from the high bit: 0xA0 is 1010 0000 and 0x80 is
             // 1000 0000, and index 1 is white.
             BmpBuilder b(9, 1, 1, 0, 2);
             b.U32(0x00000000), b.U32(0x00FFFFFF);
             b.StartPixels();
             b.bytes.push_back(0xA0), b.bytes.push_back(0x80), b.U16(0);
             return b.bytes;
         },
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF},
         PixelFormat::Bits24},
        {"RLE8 with a delta and an absolute run",
         [] {
             // Height 2 is bottom-up, so the stream starts on the image's last row while the
             // expected list starts with the top row; the closing 0,1 ends the bitmap, and pixels
             // the stream skips are expected to be black.
             BmpBuilder b(4, 2, 8, 1, 3);
             b.U32(0x000000), b.U32(0xFF0000), b.U32(0x00FF00);
             b.StartPixels();
             // bottom row: run of 2 x index 1, then delta (1, 1) to x=3 on the top row, run 1 x 2
             for (uint8_t v : {2, 1, 0, 2, 1, 1, 1, 2, 0, 1}) b.bytes.push_back(v);
             return b.bytes;
         },
         {0xFF000000, 0xFF000000, 0xFF000000, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF000000, 0xFF000000},
         PixelFormat::Bits24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = c.make();
        const Bitmap b = DecodeBmp(bytes.data(), bytes.size(), "mem.bmp");
        ASSERT_EQ(b.Format(), c.format);
        // Checking the count first stops the test before pixels are indexed past the bitmap.
        ASSERT_EQ(size_t(b.Width()) * b.Height(), c.pixels.size());
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(b.Pixel(int(i % b.Width()), int(i / b.Width())), c.pixels[i]) << "pixel " << i;
    }
}

// ---- damaged input ---------------------------------------------------------------------------

using Decoder = std::function<void(const std::vector<uint8_t>&, const std::string&)>;

// TGA and any other kind give nullptr, which the damage tests use to skip those fixtures.
Decoder DecoderFor(TextureImageKind kind) {
    switch (kind) {
    case TextureImageKind::Bmp: return [](const auto& d, const auto& n) { DecodeBmp(d.data(), d.size(), n); };
    case TextureImageKind::Png: return [](const auto& d, const auto& n) { DecodePng(d.data(), d.size(), n); };
    case TextureImageKind::Jpg: return [](const auto& d, const auto& n) { DecodeJpeg(d.data(), d.size(), n); };
    default: return nullptr;
    }
}

// For each decoder fixture, every proper prefix, including the empty one, must throw FileError
// carrying the name given, except that a bitmap short by at most 3 bytes may decode.
TEST(ImageDamage, EveryTruncationFailsWithTheFilesName) {
    for (const FixtureCase& c : kFixtures) {
        const Decoder decode = DecoderFor(c.kind);
        if (!decode) continue;  // TGA has its own suite
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> whole = test::ReadBytes(kImageFixtures + c.file);
        // length stays below the size, so the whole file itself is never decoded here.
        for (size_t length = 0; length < whole.size(); ++length) {
            const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            try {
                decode(cut, "cut.file");
                // Only a bitmap's last-row padding may go missing without loss.
                EXPECT_TRUE(c.kind == TextureImageKind::Bmp && whole.size() - length <= 3) << "accepted at " << length;
            } catch (const FileError& e) {
                // ASSERT stops the whole test at the first wrong name instead of reporting every
                // length.
                ASSERT_EQ(e.Path(), "cut.file");
            }
        }
    }
}

// The fixed seed makes each run mutate the same bytes; a decode may succeed or throw FileError
// with the name, and a crash or any other exception type fails the test.
TEST(ImageDamage, CorruptedBytesNeverCrash) {
    std::mt19937 random(1234);
    for (const FixtureCase& c : kFixtures) {
        const Decoder decode = DecoderFor(c.kind);
        if (!decode) continue;
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> whole = test::ReadBytes(kImageFixtures + c.file);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bytes = whole;
            // Between 1 and 4 positions get a random byte; a position may repeat and a new value
            // may equal the old one.
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = uint8_t(random());
            try {
                decode(bytes, "bad.file");
            } catch (const FileError& e) {
                ASSERT_EQ(e.Path(), "bad.file");
            }
        }
    }
}

// Only headers, no pixel bytes: each declared size must be refused with FileError. 30000x30000 at
// 3 bytes per pixel would need 2.7 billion bytes.
TEST(ImageDamage, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    BmpBuilder bmp(30000, 30000, 24, 0);
    bmp.StartPixels();
    EXPECT_THROW(DecodeBmp(bmp.bytes.data(), bmp.bytes.size(), "big.bmp"), FileError);
    // One row of 0x7FFFFFFF pixels at 3 bytes each is over 6 billion bytes.
    BmpBuilder wide(int32_t(0x7FFFFFFF), 1, 24, 0);
    wide.StartPixels();
    EXPECT_THROW(DecodeBmp(wide.bytes.data(), wide.bytes.size(), "wide.bmp"), FileError);
    // 0x80000000 is INT32_MIN, the one negative height whose magnitude does not fit in int32_t.
    BmpBuilder lowest(1, int32_t(0x80000000), 24, 0);
    lowest.StartPixels();
    EXPECT_THROW(DecodeBmp(lowest.bytes.data(), lowest.bytes.size(), "min.bmp"), FileError);
}

// Each loader, given a path that does not exist, must throw FileError whose Path is that path and
// whose message contains "not found".
TEST(ImageDamage, MissingFilesNameTheFile) {
    for (auto load : {+[](const std::string& p) { LoadBmp(p); }, +[](const std::string& p) { LoadPng(p); },
                      +[](const std::string& p) { LoadJpeg(p); }}) {
        try {
            load("no/such/file.x");
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Path(), "no/such/file.x");
            EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos) << e.what();
        }
    }
}

// ---- canvas ------------------------------------------------------------------------------------

TEST(BitmapCanvas, FillHatchAndTextStayInsideAndDrawWhereExpected) {
    Bitmap b(16, 16, PixelFormat::Bits32);
    b.FillRect(-5, -5, 100, 2, 0xFF0000FF);  // clipped to rows 0-1
    EXPECT_EQ(b.Pixel(15, 1), 0xFF0000FFu);
    // Row 2 stays zero, so a new 32-bit Bitmap is expected to start with every pixel 0.
    EXPECT_EQ(b.Pixel(0, 2), 0u);
    b.HatchRect(0, 8, 16, 16, 0xFFFFFFFF);
    // Both diagonals every 8 pixels from the bitmap's origin; pixels between lines untouched.
    EXPECT_EQ(b.Pixel(0, 8), 0xFFFFFFFFu);   // x - y = -8
    EXPECT_EQ(b.Pixel(7, 8), 0xFFFFFFFFu);   // x + y = 15
    // (1,8) lies on neither diagonal: x - y is -7 and x + y is 9.
    EXPECT_EQ(b.Pixel(1, 8), 0u);
    // x - y is 0 here, a multiple of 8, and the point also shows rows past 8 are hatched.
    EXPECT_EQ(b.Pixel(9, 9), 0xFFFFFFFFu);
    // One glyph at the origin, green on a grey background that fills its whole cell, including the
    // band above and the spacing column.
    b.TextOut(0, 0, "I", 0xFF00FF00, 0xFF222222);
    EXPECT_EQ(b.Pixel(2, 1), 0xFF00FF00u);  // the I's top bar
    EXPECT_EQ(b.Pixel(0, 0), 0xFF222222u);  // band above the glyph
    EXPECT_EQ(b.Pixel(5, 4), 0xFF222222u);  // spacing column
    b.TextOut(14, 14, "WW", 0xFF00FF00, 0xFF222222);  // clipped at the edges, no fault
    Bitmap small(3, 3, PixelFormat::Bits24);
    small.SetPixel(1, 1, 0x80FFEEDD);
    EXPECT_EQ(small.Pixel(1, 1), 0xFFFFEEDDu);  // 24-bit drops alpha, reads opaque
    // Reading outside the bitmap is expected to give 0.
    EXPECT_EQ(small.Pixel(-1, 0), 0u);
    // Converting to 32 bits is expected to keep the pixel, now with alpha 255.
    small.SetPixelFormat(PixelFormat::Bits32);
    EXPECT_EQ(small.Pixel(1, 1), 0xFFFFEEDDu);
}

}  // namespace
}  // namespace wendry
