// Loading image files into TTirraTexture on the real GL device: texture and sprite sizes, the
// texels of every format, clipping when the sprite size and the image disagree, failures, and
// the image_info tool's report against ImageMagick's reading of the same files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "engine/TextureImage.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/image/PngFile.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ImageFixtures.h"

namespace wendry {
namespace {

using test::GpuTestRender;
using test::kImageFixtures;

TEST(NextPow2, SmallestPowerOfTwoNotBelow) {
    struct Case { int32_t n, p; };
    // Worked: 3 becomes 4, 65 and 100 become 128, and 310 becomes 512, while an exact power such
    // as 64 stays. Anything above 1 << 30, the largest power of two an int32_t holds, stays at 1
    // << 30, and zero or negative sizes give 1.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{64, 64}, Case{65, 128}, Case{100, 128},
                          Case{310, 512}, Case{400, 512}, Case{1024, 1024}, Case{1 << 30, 1 << 30},
                          // Sizes the loaders never get; they must not overflow or loop.
                          Case{0, 1}, Case{-7, 1}, Case{(1 << 30) + 1, 1 << 30}, Case{INT32_MAX, 1 << 30}})
        EXPECT_EQ(NextPow2(c.n), c.p) << c.n;
}

// Reads level 0 of one item through a read-only lock, as 0xAARRGGBB texels.
struct Level {
    // Size of level 0; left zero when the texture is null or its description fails.
    int width = 0, height = 0;
    std::vector<uint32_t> texels;
    // Row-major lookup; the size_t cast keeps y * width from overflowing int. Callers check width
    // and height before indexing.
    uint32_t At(int x, int y) const { return texels[size_t(y) * width + x]; }
};

// A failed lock returns the level with its size set but no texels.
Level ReadLevel(IDirect3DTexture9* texture) {
    Level level;
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return level;
    level.width = int(desc.Width), level.height = int(desc.Height);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return level;
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
            // Rows are stepped by Pitch, which may exceed width * 4, and each texel is four bytes.
            const uint8_t* t = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4;
            // The bytes sit in memory as blue, green, red, alpha, so the bytes 10 20 30 40 become
            // 0x40302010.
            level.texels.push_back(uint32_t(t[3]) << 24 | uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0]);
        }
    // The read-only lock is released before returning, so later locks of the same level can
    // succeed.
    texture->UnlockRect(0);
    return level;
}

TEST(TextureLoading, TgaLoadsIntoAPowerOfTwoTextureAndDrawsItsTexels) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    const std::string path = kImageFixtures + "tga32-rle-bottomup.tga";
    // Each fixture has a listing beside it, the path plus ".txt", which is read as the reference
    // texels.
    const test::MagickPixels magick = test::ReadMagickListing(path + ".txt");
    TTirraTexture texture(&gpu.render);
    texture.LoadFromFile(0, path, 9, 6, -1);
    ASSERT_EQ(texture.ItemCount, 1);
    EXPECT_EQ(texture.Items[0].Stage, 0);
    EXPECT_EQ(texture.SpriteWidth, 9);
    EXPECT_EQ(texture.SpriteHeight, 6);
    // NextPow2 turns the 9 x 6 sprite into a 16 x 8 texture.
    EXPECT_EQ(texture.TextureWidth, 16);
    EXPECT_EQ(texture.TextureHeight, 8);
    EXPECT_EQ(texture.PatternWidth, 0);
    D3DSURFACE_DESC desc{};
    texture.Items[0].Texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    const Level level = ReadLevel(texture.Items[0].Texture);
    ASSERT_EQ(level.width, 16);
    // Only the 9 x 6 image region is compared; the rest of the 16-wide level is not checked here.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(level.At(x, y), magick.At(x, y)) << x << "," << y;

    // Drawn opaque at an integer position, every pixel is its texel's colour.
    gpu.Clear(0xFF000000);
    gpu.render.BeginRender();
    gpu.render.SetBlendMode(bmNone);
    // Drawn with white at 100, 50, texel (x, y) lands on pixel (100 + x, 50 + y), which the loop
    // below checks.
    texture.Draw(100, 50, 0xFFFFFFFF);
    const std::vector<uint8_t> pixels = gpu.ReadBack();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(GpuTestRender::Pixel(pixels, 1024, 100 + x, 50 + y) & 0xFFFFFF, magick.At(x, y) & 0xFFFFFF)
                << x << "," << y;
    gpu.render.EndRender();
}

TEST(TextureLoading, WideImageLeavesTheColumnsPastTheSpriteUnwritten) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    test::ScratchFolder folder;
    // The fill's half alpha must come back exactly as 0x80402010, alpha included.
    Bitmap wide(310, 3, PixelFormat::Bits32);
    wide.FillRect(0, 0, 310, 3, 0x80402010);
    // The upper-case extension still reaches the PNG loader, since the load below adds an item.
    SavePng(wide, folder.File("wide.PNG"));
    TTirraTexture texture(&gpu.render);
    texture.LoadPatternFromFile(2, folder.File("wide.PNG"), 310, 3, 62, 3, -1);
    // 310 rounds up to 512 and 3 to 4; the 62 x 3 pattern size does not enlarge the texture.
    EXPECT_EQ(texture.TextureWidth, 512);
    EXPECT_EQ(texture.TextureHeight, 4);
    EXPECT_EQ(texture.PatternWidth, 62);
    EXPECT_EQ(texture.PatternHeight, 3);
    ASSERT_EQ(texture.ItemCount, 1);
    EXPECT_EQ(texture.Items[0].Stage, 2);
    const Level level = ReadLevel(texture.Items[0].Texture);
    ASSERT_EQ(level.width, 512);
    ASSERT_EQ(level.height, 4);
    // Texels outside the 310 x 3 image are zero, both in the extra columns and in the fourth row.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(level.At(x, y), x < 310 && y < 3 ? 0x80402010u : 0u) << x << "," << y;
}

TEST(TextureLoading, SpriteLargerThanTheImageReadsOnlyTheImage) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    // A missing TGA gives the 64 x 64 placeholder; the caller asked for 100 x 300.
    TTirraTexture texture(&gpu.render);
    texture.LoadFromFile(0, "data\\texture\\no-such-file.tga", 100, 300, -1);
    EXPECT_EQ(texture.SpriteWidth, 100);
    EXPECT_EQ(texture.SpriteHeight, 300);
    // The reported texture size is the placeholder's 64 x 64. Level 0 is sized from the sprite
    // instead: NextPow2(100) = 128 wide and NextPow2(300) = 512 high.
    EXPECT_EQ(texture.TextureWidth, 64);
    EXPECT_EQ(texture.TextureHeight, 64);
    const Level level = ReadLevel(texture.Items[0].Texture);
    ASSERT_EQ(level.width, 128);
    ASSERT_EQ(level.height, 512);
    EXPECT_EQ(level.At(0, 0), 0xFFFFAE00u);  // the placeholder's hatch
    EXPECT_EQ(level.At(3, 0), 0xFF000000u);
    // Column 64 and row 64 lie just past the placeholder image, and every texel checked there is
    // zero.
    for (int y = 0; y < 512; ++y) ASSERT_EQ(level.At(64, y), 0u) << y;
    for (int x = 0; x < 128; ++x) ASSERT_EQ(level.At(x, 64), 0u) << x;
}

TEST(TextureLoading, SpriteSmallerThanTheImageIsTheTopLeftCorner) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    const std::string path = kImageFixtures + "png-rgba.png";
    const test::MagickPixels magick = test::ReadMagickListing(path + ".txt");
    TTirraTexture texture(&gpu.render);
    texture.LoadFromFile(0, path, 3, 2, -1);
    // The texture is sized from the sprite size; the coordinates from the image's own size.
    EXPECT_EQ(texture.TextureWidth, 16);
    const Level level = ReadLevel(texture.Items[0].Texture);
    // The 3 x 2 sprite gives a 4 x 2 level, while TextureWidth 16 comes from the 9 x 6 image.
    ASSERT_EQ(level.width, 4);
    ASSERT_EQ(level.height, 2);
    // Column 3 lies past the 3-wide sprite, so it stays zero even though the image has texels
    // there.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(level.At(x, y), x < 3 ? magick.At(x, y) : 0u) << x << "," << y;
}

TEST(TextureLoading, UnknownExtensionIsAnErrorNamingTheFileAndAddsNoItem) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    TTirraTexture texture(&gpu.render);
    // The .jpg loads first, so the failing load below has an item and sizes that it must leave
    // alone.
    texture.LoadFromFile(0, kImageFixtures + "jpeg-colour.jpg", 9, 6, -1);
    const std::string jpeg = kImageFixtures + "jpeg-colour.jpeg";  // no such loader
    try {
        texture.LoadFromFile(1, jpeg, 9, 6, -1);
        ADD_FAILURE() << "no error for " << jpeg;
    } catch (const FileError& error) {
        // The error carries the exact path passed in.
        EXPECT_EQ(error.Path(), jpeg);
    }
    ASSERT_EQ(texture.ItemCount, 1);
    EXPECT_EQ(texture.TextureWidth, 16);  // kept from the first load
    TTirraTexture empty(&gpu.render);
    // A file with no loader throws before anything is sized, so the texture keeps width 0, and
    // Draw on it must still return normally.
    EXPECT_THROW(empty.LoadFromFile(0, "readme.txt", 4, 4, -1), FileError);
    EXPECT_EQ(empty.TextureWidth, 0);
    gpu.render.BeginRender();
    empty.Draw(0, 0, 0xFFFFFFFF);  // nothing to draw, no fault
    gpu.render.EndRender();
}

TEST(TextureLoading, DamagedFileThrowsNamingItAndLeavesTheTextureUnlocked) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    test::ScratchFolder folder;
    struct Case { const char* fixture; const char* name; };
    for (const Case& c : {Case{"png-rgb.png", "bad.png"}, Case{"jpeg-colour.jpg", "bad.jpg"},
                          Case{"bmp24.bmp", "bad.bmp"}, Case{"tga32-rle-topdown.tga", "bad.tga"}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = test::ReadBytes(kImageFixtures + c.fixture);
        // Halving each fixture cuts its data short, so every decoder fails partway through the
        // file.
        bytes.resize(bytes.size() / 2);
        test::WriteBytes(folder.File(c.name), bytes);
        TTirraTexture texture(&gpu.render);
        try {
            texture.LoadFromFile(0, folder.File(c.name), 9, 6, -1);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Path(), folder.File(c.name));
        }
        ASSERT_EQ(texture.ItemCount, 1);  // the item was added before decoding
        // The width stays zero, so nothing is sized from a half-read image.
        EXPECT_EQ(texture.TextureWidth, 0);
        D3DLOCKED_RECT locked{};
        // A writable lock succeeds only if the failed load released its own lock, since Direct3D
        // refuses to lock a level that is already locked.
        ASSERT_TRUE(SUCCEEDED(texture.Items[0].Texture->LockRect(0, &locked, nullptr, 0)));
        texture.Items[0].Texture->UnlockRect(0);
    }
    TTirraTexture missing(&gpu.render);
    EXPECT_THROW(missing.LoadFromFile(0, folder.File("missing.png"), 4, 4, -1), FileError);
}

TEST(TextureLoading, ThreeStagesMakeThreeItems) {
    GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    TTirraTexture texture(&gpu.render);
    texture.LoadFromFile(0, kImageFixtures + "tga32-raw-topdown.tga", 9, 6, -1);
    texture.LoadFromFile(1, kImageFixtures + "png-rgb.png", 9, 6, -1);
    texture.LoadFromFile(2, kImageFixtures + "bmp24.bmp", 9, 6, -1);
    ASSERT_EQ(texture.ItemCount, 3);
    // Items keep the order of the loads, each with the stage it was loaded for, and the first two
    // get different textures.
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(texture.Items[i].Stage, i);
    EXPECT_NE(texture.Items[0].Texture, texture.Items[1].Texture);
}

TEST(TextureLoading, WithoutADeviceTheFileIsStillDecoded) {
    // With a null device no item is created, yet the image is still decoded and sized, giving 16
    // for the 9-wide PNG; a missing file still throws.
    TTirraTexture texture(nullptr);
    texture.LoadFromFile(0, kImageFixtures + "png-rgba.png", 9, 6, -1);
    EXPECT_EQ(texture.ItemCount, 0);
    EXPECT_EQ(texture.TextureWidth, 16);
    EXPECT_THROW(texture.LoadFromFile(0, "missing.bmp", 9, 6, -1), FileError);
}

// ---- the image_info tool against ImageMagick ------------------------------------------------

std::string RunTool(const std::string& arguments) {
    // ReportsTheTexelsImageMagickReads checks this variable first and skips when it is unset.
    const char* tools = std::getenv("WENDRY_TOOLS");
    // stderr is merged into the captured text, so the tool's error messages can be matched too.
    const std::string command = std::string(tools) + "/image_info " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t got;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    if (pipe) pclose(pipe);
    return output;
}

std::map<std::string, uint32_t> ToolTexels(const std::string& output) {
    std::map<std::string, uint32_t> texels;
    std::istringstream in(output);
    std::string word, where, value;
    // Only lines of the form "texel x,y value" count, with the value in hex, and any other first
    // word makes getline drop the rest of its line. A repeated coordinate overwrites the earlier
    // one, so the size check in the test catches gaps. A value that is not hex makes std::stoul
    // throw.
    while (in >> word) {
        if (word != "texel") {
            std::getline(in, word);
            continue;
        }
        in >> where >> value;
        texels[where] = uint32_t(std::stoul(value, nullptr, 16));
    }
    return texels;
}

TEST(ImageInfoTool, ReportsTheTexelsImageMagickReads) {
    if (!std::getenv("WENDRY_TOOLS")) GTEST_SKIP() << "WENDRY_TOOLS is not set";
    // When gpu is false the tool is given --cpu. tolerance is the largest difference allowed per
    // byte, and orMask is ORed into the reference texel.
    struct Case { const char* file; bool gpu; int tolerance; uint32_t orMask; };
    // Formats without alpha get 0xFF000000 ORed into the expected texel, and JPEG may differ by up
    // to 3 per channel.
    const Case cases[] = {
        {"tga32-rle-bottomup.tga", true, 0, 0},  {"tga24-raw-bottomup.tga", false, 0, 0xFF000000},
        {"tga32-raw-topdown.tga", false, 0, 0},  {"png-rgba.png", true, 0, 0},
        {"png-palette.png", false, 0, 0xFF000000}, {"png-grey.png", false, 0, 0xFF000000},
        {"bmp8.bmp", true, 0, 0xFF000000},       {"bmp24.bmp", false, 0, 0xFF000000},
        {"jpeg-colour.jpg", true, 3, 0xFF000000}, {"jpeg-grey.jpg", false, 3, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kImageFixtures + c.file;
        const test::MagickPixels magick = test::ReadMagickListing(path + ".txt");
        std::string coordinates;
        for (int y = 0; y < magick.height; ++y)
            for (int x = 0; x < magick.width; ++x) coordinates += " " + std::to_string(x) + "," + std::to_string(y);
        const std::string output = RunTool((c.gpu ? "" : "--cpu ") + path + coordinates);
        // Every fixture is 9 x 6, so the tool must report a 16 x 8 A8R8G8B8 texture on both paths.
        EXPECT_NE(output.find("image 9x6\n"), std::string::npos) << output;
        EXPECT_NE(output.find("texture 16x8\n"), std::string::npos) << output;
        EXPECT_NE(output.find("format A8R8G8B8\n"), std::string::npos) << output;
        const std::map<std::string, uint32_t> texels = ToolTexels(output);
        // One texel per requested coordinate, so 9 x 6 gives 54.
        ASSERT_EQ(texels.size(), size_t(magick.width * magick.height)) << output;
        for (int y = 0; y < magick.height; ++y)
            for (int x = 0; x < magick.width; ++x) {
                const uint32_t got = texels.at(std::to_string(x) + "," + std::to_string(y));
                const uint32_t want = magick.At(x, y) | c.orMask;
                // Each of the four bytes is compared in turn. With tolerance 3, 0xFF7F4020 against
                // 0xFF80411F passes, since each channel is off by at most 1.
                for (int shift = 0; shift < 32; shift += 8)
                    ASSERT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), c.tolerance)
                        << x << "," << y << std::hex << " got " << got << " want " << want;
            }
    }
    // A missing file must give the tool's not-found message in its merged output.
    const std::string missing = RunTool("no/such.png");
    EXPECT_NE(missing.find("image_info: no/such.png: not found"), std::string::npos) << missing;
}

}  // namespace
}  // namespace wendry
