// The game's font on the real GL device: the generated atlas and metrics (every printable ASCII
// glyph present, rectangles inside the image and apart from each other by a clear pixel, white
// texels shaped by alpha), text drawn where the layout puts it and tinted by its colour, and the
// loader's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/TirraFont.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/image/BmpFile.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::GpuTestRender;

// Both paths are relative, so the tests must run from the directory that holds data/.
const char* const kAtlas = "data/texture/fnt34.bmp";
const char* const kMetrics = "data/font/fnt34.tef";

TEST(FontFiles, EveryPrintableGlyphHasAClearlyBorderedRectangleInTheAtlas) {
    // No render is given because this font only parses metrics and never draws.
    TTirraFont font(nullptr);
    const std::vector<uint8_t> metrics = [] {
        std::ifstream in(kMetrics, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    // The file must be whole 7-byte records; a partial tail fails here rather than inside
    // LoadMetrics.
    ASSERT_EQ(metrics.size() % 7, 0u);
    font.LoadMetrics(metrics.data(), metrics.size(), kMetrics);
    const Bitmap atlas = LoadBmp(kAtlas);
    ASSERT_EQ(atlas.Width(), 256);
    ASSERT_EQ(atlas.Height(), 256);
    ASSERT_EQ(atlas.Format(), PixelFormat::Bits32);

    EXPECT_EQ(font.Chars[32].Height, 34) << "the line height";
    // Each atlas pixel records who owns it: -1 means unclaimed, 1000 means the clear border of
    // some glyph, and any other value is the code of the glyph whose inside covers it. An inside
    // pixel may fall on another glyph's border but not inside another glyph.
    std::vector<int> owner(256 * 256, -1);
    for (size_t i = 0; i < metrics.size(); i += 7) {
        const TFontChar& c = font.Chars[metrics[i]];
        ASSERT_GT(c.Width, 0) << int(c.Code);
        ASSERT_LE(c.Height, 34) << int(c.Code);
        ASSERT_GE(c.X, 1);
        ASSERT_GE(c.Y, 1);
        // Together with X >= 1, this keeps the grown rectangle between 0 and 255, so the owner
        // index and Pixel stay in range.
        ASSERT_LE(c.X + c.Width, 255) << "room for the clear border";
        ASSERT_LE(c.Y + c.Height, 255);
        // The rectangle grown by one pixel overlaps no other glyph's rectangle.
        for (int y = c.Y - 1; y <= c.Y + c.Height; ++y)
            for (int x = c.X - 1; x <= c.X + c.Width; ++x) {
                const bool inside = x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
                int& o = owner[size_t(y) * 256 + size_t(x)];
                if (inside) {
                    EXPECT_TRUE(o == -1 || o == 1000) << "glyph " << int(c.Code) << " overlaps another";
                    o = c.Code;
                } else {
                    // The top byte is taken as alpha: a border pixel must be fully clear.
                    EXPECT_EQ(atlas.Pixel(x, y) >> 24, 0u) << "border of glyph " << int(c.Code);
                    if (o == -1) o = 1000;
                }
            }
    }
    for (int code = 32; code <= 126; ++code) EXPECT_GT(font.Chars[code].Width, 0) << code;
    uint32_t notWhite = 0, ink = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The colour bits must be all ones everywhere, so the drawn colour comes only from the
            // tint; ink counts the pixels with any alpha.
            if ((atlas.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++notWhite;
            if (atlas.Pixel(x, y) >> 24) ++ink;
        }
    EXPECT_EQ(notWhite, 0u) << "colour comes from the draw colour alone";
    EXPECT_GT(ink, 5000u);
}

class FontRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the GPU is not ready, this fatal assertion skips the test body; TearDown still runs,
        // which is why it checks Ready before EndRender.
        ASSERT_TRUE(gpu_.Ready());
        font_ = std::make_unique<TTirraFont>(&gpu_.render);
        font_->LoadFromFile(kAtlas, kMetrics);
        font_->Spacing = 1;
        gpu_.render.BeginRender();
        // Source-alpha blending is needed so the 0x80-alpha green text shows at about half
        // strength over the black clear.
        gpu_.render.SetBlendMode(bmSrcAlpha);
        gpu_.Clear(0xFF000000);
    }
    void TearDown() override {
        if (gpu_.Ready()) gpu_.render.EndRender();
        font_.reset();
    }

    GpuTestRender gpu_;
    std::unique_ptr<TTirraFont> font_;
};

TEST_F(FontRenderTest, TextLandsInsideItsLayoutBoxInItsColour) {
    const std::string text = "Wendry 42!";
    font_->TextOut(text, 0xFFFF0000, 100, 200, 1);
    font_->TextOutCentered(text, 0x8000FF00, 512, 400, 2);
    // The batch has to be flushed before the read-back, or the quads still waiting in it would be
    // missing from the pixels.
    gpu_.render.FlushBuffer();
    const std::vector<uint8_t> rgba = gpu_.ReadBack();

    const float width1 = font_->TextWidth(text, 1);
    const float width2 = font_->TextWidth(text, 2);
    int red = 0, green = 0, stray = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint32_t p = GpuTestRender::Pixel(rgba, 1024, x, y);
            if ((p & 0xFFFFFF) == 0) continue;
            // Each box is the layout box with a one-pixel margin: x from the start to start +
            // TextWidth, and y from the top to top + 34 * scale (235 at scale 1, 469 at scale 2).
            const bool inRed = x >= 99 && x <= 101 + width1 && y >= 199 && y <= 235;
            const bool inGreen = x >= 511 - width2 / 2 && x <= 513 + width2 / 2 && y >= 399 && y <= 469;
            if (inRed && (p & 0x00FFFF) == 0) ++red;
            else if (inGreen && (p & 0xFF00FF) == 0 && ((p >> 8) & 0xFF) <= 0x81) ++green;
            else ++stray;
        }
    EXPECT_GT(red, 300) << "red text drawn";
    EXPECT_GT(green, 1200) << "half-transparent green text at twice the size";
    EXPECT_EQ(stray, 0) << "lit pixels outside the text boxes or in the wrong colour";
}

TEST_F(FontRenderTest, SpaceAndLineBreakLeaveNothingOnScreen) {
    font_->TextOutAligned("   \r  ", 0xFFFFFFFF, 512, 300, 1.5f, taCenter);
    font_->TextOut("  ", 0xFFFFFFFF, 10, 10, 3);
    gpu_.render.FlushBuffer();
    const std::vector<uint8_t> rgba = gpu_.ReadBack();
    int lit = 0;
    // Only the colour channels are tested, because the clear colour already sets alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(FontRenderTest, MetricsErrorsNameTheFileAndKeepTheTexture) {
    test::TempDir dir;
    struct Case {
        std::string name;
        std::string bytes;
        bool exists;
    } cases[] = {
        {"missing.tef", "", false},
        {"empty.tef", "", true},
        {"short.tef", std::string("A\x01\x00\x02\x00\x0a\x0c" "B\x01\x00", 10), true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        // The temporary stream writes and closes at the end of the statement, before LoadFromFile
        // opens the file.
        if (c.exists) std::ofstream(path, std::ios::binary) << c.bytes;
        TTirraFont font(&gpu_.render);
        try {
            font.LoadFromFile(kAtlas, path);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
        // IsLoaded stays true after each metrics error, which shows that the atlas is loaded
        // before the metrics are read.
        EXPECT_TRUE(font.IsLoaded()) << "the new texture stays";
        if (c.name == "short.tef") {
            EXPECT_EQ(font.Chars[uint8_t('A')].Width, 10) << "the whole record before the cut stays";
            EXPECT_EQ(font.Chars[uint8_t('B')].Width, 0);
        }
    }
}

}  // namespace
}  // namespace wendry
