// TBitmapEx: the TGA subset it reads and writes, its fixed error messages, the extension rules
// and the "NO IMAGE" placeholder for missing files.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/BitmapEx.h"
#include "platform/base/Exception.h"
#include "platform/image/BmpFile.h"
#include "tests/support/ImageFixtures.h"

namespace wendry {
namespace {

using Bytes = std::vector<uint8_t>;

// Lays out the 18-byte TGA header. Byte 0 is the ID length, byte 1 the colour-map type, byte 2 the
// image type, bytes 12-15 the width and height little-endian, byte 16 the depth and byte 17 the
// descriptor. The colour-map and origin fields stay zero. For example, w = 0x0102 gives b[12] =
// 0x02 and b[13] = 0x01.
Bytes Header(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor, uint8_t colorMap = 0,
             uint8_t idLength = 0) {
    Bytes b(18, 0);
    b[0] = idLength, b[1] = colorMap, b[2] = type;
    b[12] = uint8_t(w), b[13] = uint8_t(w >> 8), b[14] = uint8_t(h), b[15] = uint8_t(h >> 8);
    b[16] = depth, b[17] = descriptor;
    return b;
}

// Writes each pixel low byte first. With bytesPerPixel 3 the top byte is dropped, so A =
// 0x11223344 becomes 44 33 22 and the reader has to supply alpha itself.
void Append(Bytes& b, std::initializer_list<uint32_t> pixels, int bytesPerPixel = 4) {
    for (uint32_t p : pixels)
        for (int i = 0; i < bytesPerPixel; ++i) b.push_back(uint8_t(p >> (8 * i)));
}

// Exceptions from the loader pass straight through, which is what the EXPECT_THROW checks below
// rely on.
TBitmapEx Decode(const Bytes& b, const std::string& name = "mem.tga") {
    TBitmapEx bitmap;
    bitmap.LoadTgaFromMemory(b.data(), b.size(), name);
    return bitmap;
}

// Flattens the picture from y = 0 down, so every expected vector below lists the top row first.
std::vector<uint32_t> Pixels(const Bitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(b.Pixel(x, y));
    return out;
}

// All sixteen bytes of these four values differ, so a swapped row, pixel or byte order cannot go
// unnoticed.
constexpr uint32_t A = 0x11223344, B = 0x55667788, C = 0x99AABBCC, D = 0xDDEEFF00;

TEST(TgaReader, RowOrderFollowsTheOriginBit) {
    // Descriptor 0x08 has bit 5 clear, so rows are stored bottom-up. The first stored row (A, B)
    // is therefore the bottom one, and the top row reads C, D.
    Bytes bottomUp = Header(2, 2, 2, 32, 0x08);
    Append(bottomUp, {A, B, C, D});
    EXPECT_EQ(Pixels(Decode(bottomUp)), (std::vector<uint32_t>{C, D, A, B}));
    // Descriptor 0x28 sets bit 5 (0x20), so the stored order is already top row first.
    Bytes topDown = Header(2, 2, 2, 32, 0x28);
    Append(topDown, {A, B, C, D});
    EXPECT_EQ(Pixels(Decode(topDown)), (std::vector<uint32_t>{A, B, C, D}));
    // Attribute bits and bits 6-7 are ignored; 24-bit pixels read opaque.
    Bytes rgb = Header(2, 2, 1, 24, 0xC3);
    // Descriptor 0xC3 sets bits 6-7 and attribute value 3. Three bytes per pixel drop the top
    // byte, and the reader fills it with 0xFF.
    Append(rgb, {A, B}, 3);
    const TBitmapEx b = Decode(rgb);
    EXPECT_EQ(b.Format(), PixelFormat::Bits24);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{A | 0xFF000000u, B | 0xFF000000u}));
}

TEST(TgaReader, RunLengthPacketsRunAcrossRowsAndCarryAlpha) {
    struct Case {
        const char* what;
        uint16_t w, h;
        Bytes packets;
        std::vector<uint32_t> pixels;  // top row first
    };
    std::vector<Case> cases;
    {
        // A packet byte with the high bit set is a run, and its low seven bits plus one give the
        // count. So 0xFF is 128 copies of the one pixel that follows.
        Case c{"one run of 128 fills a 128 x 1 image", 128, 1, {0xFF}, std::vector<uint32_t>(128, A)};
        Append(c.packets, {A});
        cases.push_back(c);
    }
    {
        // 0x83 repeats A four times. In a 3-wide image that fills row 0 and the first pixel of row
        // 1, and the two one-pixel raw packets fill the rest.
        Case c{"a run continues on the next row; raw packet $00 is one pixel", 3, 2, {0x83}, {A, A, A, A, B, C}};
        Append(c.packets, {A});
        c.packets.push_back(0x00);
        Append(c.packets, {B});
        c.packets.push_back(0x00);
        Append(c.packets, {C});
        cases.push_back(c);
    }
    {
        // 0xFF asks for 128 pixels, but only 2 fit the 2 x 1 picture.
        Case c{"a run past the end of the picture stops there", 2, 1, {0xFF}, {D, D}};
        Append(c.packets, {D});
        cases.push_back(c);
    }
    {
        // 0x7F claims 128 raw pixels, yet the file ends after two. Because the picture is full by
        // then, no read error is raised.
        Case c{"a raw packet past the end reads only what fits", 2, 1, {0x7F}, {A, B}};
        Append(c.packets, {A, B});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 10 is run-length true colour. Descriptor 0x28 keeps rows top-down so the expected
        // vectors match the stored order.
        Bytes file = Header(10, c.w, c.h, 32, 0x28);
        file.insert(file.end(), c.packets.begin(), c.packets.end());
        EXPECT_EQ(Pixels(Decode(file)), c.pixels);
    }
}

TEST(TgaReader, IdFieldIsSkippedAndTrailingDataIgnored) {
    // An ID length of 5 means five bytes between the header and the pixels must be skipped. The
    // bytes appended after the single pixel are never read.
    Bytes file = Header(2, 1, 1, 32, 0x20, 0, 5);
    for (int i = 0; i < 5; ++i) file.push_back(0xEE);
    Append(file, {C});
    file.insert(file.end(), {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N'});
    EXPECT_EQ(Pixels(Decode(file)), std::vector<uint32_t>{C});
}

TEST(TgaReader, FormatErrorsUseTheFixedMessagesInOrderAndKeepTheBitmap) {
    struct Case {
        Bytes header;
        const char* message;
    };
    // The order of the cases pins the order of the checks. Type 3 with a colour map still reports
    // True-Color, so the type is tested before the colour-map byte. Depth 16 with bit 4 set
    // reports the depth before the mirror bit.
    const Case cases[] = {
        {Header(3, 1, 1, 32, 0, 1), "TGA graphics is not in True-Color"},  // grey, and colour-mapped too
        {Header(1, 1, 1, 8, 0, 1), "TGA graphics is not in True-Color"},
        {Header(2, 1, 1, 32, 0, 1), "Color-mapped TGA is not supported"},
        {Header(10, 1, 1, 16, 0x10, 0), "Invalid TGA Bit-depth!"},
        {Header(2, 1, 1, 32, 0x10), "Mirrored TGA is not supported!"},
    };
    for (const Case& c : cases) {
        TBitmapEx bitmap;
        // A placeholder gives a non-empty bitmap, so a refused load that cleared or half-filled it
        // would show as a difference from the copy.
        bitmap.MakePlaceholder();
        const TBitmapEx before = bitmap;
        Bytes file = c.header;
        Append(file, {A});
        try {
            bitmap.LoadTgaFromMemory(file.data(), file.size(), "data/texture/bad.tga");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const FileError& e) {
            // Messages are the file path, then ": ", then the fixed text.
            EXPECT_EQ(std::string(e.what()), std::string("data/texture/bad.tga: ") + c.message);
            EXPECT_EQ(e.Path(), "data/texture/bad.tga");
        }
        EXPECT_TRUE(bitmap == before);
    }
}

TEST(TgaReader, EveryTruncationIsAReadError) {
    for (const char* name : {"tga32-rle-bottomup.tga", "tga24-rle-topdown.tga", "tga32-raw-topdown.tga"}) {
        SCOPED_TRACE(name);
        const Bytes whole = test::ReadBytes(test::kImageFixtures + name);
        // Every prefix, from zero bytes up to one short of the whole file, must throw the same
        // message. The zero width after each attempt shows that nothing partial was kept.
        for (size_t length = 0; length < whole.size(); ++length) {
            TBitmapEx bitmap;
            try {
                bitmap.LoadTgaFromMemory(whole.data(), length, "cut.tga");
                ADD_FAILURE() << "accepted at " << length;
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), "cut.tga: read beyond end of file");
            }
            EXPECT_EQ(bitmap.Width(), 0);
        }
    }
}

TEST(TgaReader, SizesTheFileCannotHoldAreRefusedBeforeAllocating) {
    // 65535 x 65535 x 4 would be 16 GiB; the file holds 4 bytes of pixels.
    Bytes raw = Header(2, 0xFFFF, 0xFFFF, 32, 0);
    Append(raw, {A});
    EXPECT_THROW(Decode(raw), FileError);
    Bytes rle = Header(10, 0xFFFF, 0xFFFF, 32, 0);
    rle.push_back(0xFF);
    Append(rle, {A});
    EXPECT_THROW(Decode(rle), FileError);
    // An empty picture is no error.
    EXPECT_EQ(Decode(Header(2, 0, 7, 32, 0)).Width(), 0);
}

TEST(TgaFiles, SaveThenLoadGivesTheSameBytesAndTheDocumentedHeader) {
    test::ScratchFolder folder;
    for (PixelFormat format : {PixelFormat::Bits32, PixelFormat::Bits24}) {
        TBitmapEx original;
        static_cast<Bitmap&>(original) = Bitmap(5, 3, format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) original.SetPixel(x, y, uint32_t(x * 50) << 24 | uint32_t(y * 80 + x) << 8 | 7u);
        // The upper-case ".TGA" shows that the extension test ignores case.
        const std::string path = folder.File(format == PixelFormat::Bits32 ? "a.TGA" : "b.tga");
        original.SaveToFile(path);
        const Bytes file = test::ReadBytes(path);
        const int bpp = format == PixelFormat::Bits32 ? 4 : 3;
        ASSERT_EQ(file.size(), 18u + 5 * 3 * bpp);  // no footer
        const Bytes header(file.begin(), file.begin() + 18);
        // A saved file is always type 2, top-down (descriptor 0x20), with no ID field.
        EXPECT_EQ(header, Header(2, 5, 3, uint8_t(bpp * 8), 0x20));
        // Compares all 15 pixels starting from row 0. That holds only because rows lie
        // contiguously, top row first, both in memory and in the file.
        EXPECT_TRUE(std::equal(original.Row(0), original.Row(0) + 15 * bpp, file.begin() + 18));
        TBitmapEx loaded;
        loaded.LoadFromFile(path);
        EXPECT_TRUE(loaded == original);
    }
}

TEST(TgaFiles, OtherExtensionsGoToTheBitmapAndJpegCodecs) {
    test::ScratchFolder folder;
    TBitmapEx small;
    static_cast<Bitmap&>(small) = Bitmap(2, 2, PixelFormat::Bits24);
    small.SetPixel(1, 1, 0xFF102030);
    small.SaveToFile(folder.File("x.bmp"));
    // A first byte of 'B' marks output from the bitmap writer.
    EXPECT_EQ(test::ReadBytes(folder.File("x.bmp"))[0], 'B');
    small.SaveToFile(folder.File("x.png"));  // not TGA: the bitmap writer, whatever the name says
    EXPECT_EQ(test::ReadBytes(folder.File("x.png"))[0], 'B');

    const Bytes jpeg = test::ReadBytes(test::kImageFixtures + "jpeg-colour.jpg");
    // Any case of ".jpg" selects the JPEG reader.
    for (const char* name : {"c.jpg", "c.JPG", "c.jPg"}) {
        test::WriteBytes(folder.File(name), jpeg);
        TBitmapEx b;
        b.LoadFromFile(folder.File(name));
        EXPECT_EQ(b.Width(), 9) << name;
        EXPECT_EQ(b.Format(), PixelFormat::Bits24);
    }
    test::WriteBytes(folder.File("c.jpeg"), jpeg);
    TBitmapEx b;
    EXPECT_THROW(b.LoadFromFile(folder.File("c.jpeg")), FileError);  // the bitmap reader refuses it

    // A dot before the last separator is no extension: "dir.tga/file" is read as a bitmap.
    std::filesystem::create_directories(folder.File("dir.tga"));
    // The path's last dot sits in the directory name, so no extension is found and the bitmap
    // writer is used.
    small.SaveToFile(folder.File("dir.tga/file"));
    EXPECT_EQ(test::ReadBytes(folder.File("dir.tga/file"))[0], 'B');
    TBitmapEx back;
    back.LoadFromFile(folder.File("dir.tga/file"));
    EXPECT_EQ(back.Pixel(1, 1), 0xFF102030u);
}

TEST(TgaFiles, MissingFileGivesTheNoImagePlaceholder) {
    TBitmapEx b;
    // A missing file does not throw. It loads the fixed 64 x 64 placeholder instead.
    b.LoadFromFile("data/texture/no-such-file.tga");
    ASSERT_EQ(b.Width(), 64);
    ASSERT_EQ(b.Height(), 64);
    ASSERT_EQ(b.Format(), PixelFormat::Bits32);
    const uint32_t orange = 0xFFFFAE00, black = 0xFF000000;
    EXPECT_EQ(b.Pixel(0, 0), orange);   // hatch lines ...
    EXPECT_EQ(b.Pixel(7, 0), orange);
    EXPECT_EQ(b.Pixel(8, 8), orange);
    EXPECT_EQ(b.Pixel(3, 0), black);    // ... over black
    EXPECT_EQ(b.Pixel(5, 25), orange);  // the band the words stand on
    EXPECT_EQ(b.Pixel(5, 26), black);   // the left stroke of the N
    EXPECT_EQ(b.Pixel(52, 33), orange); // the band's far corner
    // The same for any name, TGA or not.
    TBitmapEx other;
    other.LoadFromFile("missing.bmp");
    // A different name and extension give an identical placeholder.
    EXPECT_TRUE(other == b);
}

}  // namespace
}  // namespace wendry
