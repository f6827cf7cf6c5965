// TTirraFont's metrics and text layout, read from the render device's batch without a GPU: the
// font draws through a texture with no items into a render device that is never initialised, so
// every glyph rectangle stays in TTirraRender::Vertices where the test reads it back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"

namespace wendry {
namespace {

struct Record {
    uint8_t code;
    uint16_t x, y;
    uint8_t width, height;
};

// Each record becomes 7 bytes in the order code, X low, X high, Y low, Y high, width, height, so X
// and Y are little-endian; for example X 0x1234 is written as 0x34 then 0x12, and an empty list
// gives no bytes.
std::vector<uint8_t> Metrics(const std::vector<Record>& records) {
    std::vector<uint8_t> bytes;
    for (const Record& r : records)
        bytes.insert(bytes.end(), {r.code, uint8_t(r.x), uint8_t(r.x >> 8), uint8_t(r.y), uint8_t(r.y >> 8), r.width, r.height});
    return bytes;
}

// The corners of one glyph quad: (x1, y1) comes from its first vertex and (x2, y2) from its sixth,
// and the tests treat them as the top-left and bottom-right corners.
struct Rect {
    float x1, y1, x2, y2;
};

class FontLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The render is made before the font and texture because both are given its raw pointer;
        // the fresh texture replaces the font's own, so the font can draw while no image is
        // loaded.
        render_ = std::make_unique<TTirraRender>();
        font_ = std::make_unique<TTirraFont>(render_.get());
        font_->Texture = std::make_unique<TTirraTexture>(render_.get());
        // 'A' 10 wide, 'B' 12 wide, 'C' 21 wide, space 8 x 34, line break as a 5-wide glyph.
        Load({{'A', 0, 0, 10, 30}, {'B', 10, 0, 12, 30}, {'C', 30, 40, 21, 30}, {' ', 60, 40, 8, 34}, {13, 80, 80, 5, 30}});
    }

    void Load(const std::vector<Record>& records) {
        const std::vector<uint8_t> bytes = Metrics(records);
        // The file name passed here only labels errors, as the short-metrics test checks in the
        // exception text.
        font_->LoadMetrics(bytes.data(), bytes.size(), "test.tef");
    }

    // The rectangles added since the last call, in screen pixels (the texture's -0.5 undone).
    std::vector<Rect> Drawn() {
        std::vector<Rect> rects;
        // Each glyph adds six vertices, so only whole groups of six are read; clearing VertexCount
        // afterwards makes the next call return only the quads drawn since this one.
        for (uint32_t v = 0; v + 6 <= render_->VertexCount; v += 6) {
            const TTirraVertex& a = render_->Vertices[v];
            const TTirraVertex& b = render_->Vertices[v + 5];
            rects.push_back({a.X + 0.5f, a.Y + 0.5f, b.X + 0.5f, b.Y + 0.5f});
        }
        render_->VertexCount = 0;
        return rects;
    }

    // Members are destroyed in reverse order, so font_ goes before the render it points to.
    std::unique_ptr<TTirraRender> render_;
    std::unique_ptr<TTirraFont> font_;
};

TEST_F(FontLayoutTest, RecordsGiveTextureCoordinatesOverA256PixelImage) {
    const TFontChar& c = font_->Chars[uint8_t('C')];
    EXPECT_EQ(c.Code, 'C');
    EXPECT_EQ(c.X, 30);
    EXPECT_EQ(c.Y, 40);
    EXPECT_EQ(c.Width, 21);
    EXPECT_EQ(c.Height, 30);
    // Texture coordinates are pixel positions over 256: U2 = (30 + 21) / 256 and V2 = (40 + 30) /
    // 256.
    EXPECT_EQ(c.U1, 30 / 256.0);
    EXPECT_EQ(c.V1, 40 / 256.0);
    EXPECT_EQ(c.U2, 51 / 256.0);
    EXPECT_EQ(c.V2, 70 / 256.0);
    // A 16-bit X reaches past 255 and is read little-endian.
    Load({{'Z', 0x1234, 0x0102, 1, 1}});
    EXPECT_EQ(font_->Chars[uint8_t('Z')].X, 0x1234);
    EXPECT_EQ(font_->Chars[uint8_t('Z')].Y, 0x0102);
}

TEST_F(FontLayoutTest, LaterRecordsReplaceAndMissingCodesKeepTheirGlyph) {
    // Both 'A' records come in a single load, so the later one overwrites the earlier.
    Load({{'A', 100, 100, 7, 9}, {'A', 200, 0, 3, 4}, {'Q', 1, 1, 1, 1}});
    EXPECT_EQ(font_->Chars[uint8_t('A')].X, 200) << "the second record for a code wins";
    EXPECT_EQ(font_->Chars[uint8_t('A')].Width, 3);
    EXPECT_EQ(font_->Chars[uint8_t('B')].Width, 12) << "a code the second file lacks keeps its glyph";
}

TEST_F(FontLayoutTest, EmptyOrShortMetricsFailAfterKeepingWholeRecords) {
    const std::vector<uint8_t> empty;
    EXPECT_THROW(font_->LoadMetrics(empty.data(), 0, "empty.tef"), FileError);
    std::vector<uint8_t> bytes = Metrics({{'X', 3, 4, 5, 6}, {'Y', 1, 2, 3, 4}});
    // Ten bytes are one 7-byte record for 'X' and three bytes of the 'Y' record.
    bytes.resize(10);  // one record and three bytes of the next
    try {
        font_->LoadMetrics(bytes.data(), bytes.size(), "short.tef");
        FAIL() << "a record cut short loaded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("short.tef"), std::string::npos);
    }
    EXPECT_EQ(font_->Chars[uint8_t('X')].Width, 5) << "records read before the error stay";
    // 'Y' appears in no complete record, and no earlier load set it, so its width stays 0.
    EXPECT_EQ(font_->Chars[uint8_t('Y')].Width, 0);
}

// TextWidth splits the text at code 13, sums width * scale + Spacing over each line and returns
// the largest sum; Spacing is not scaled. For example, "A\rCC" gives max(10 + 1, 21 + 1 + 21 + 1)
// = 44.
TEST_F(FontLayoutTest, TextWidthIsTheWidestLineWithItsSpacing) {
    font_->Spacing = 1;
    struct Case {
        std::string text;
        float scale;
        float width;
    } cases[] = {
        {"AB", 1, 24},             // 10 + 1 + 12 + 1
        {"AB", 0.5f, 13},          // 5 + 1 + 6 + 1
        {"\rB", 1, 13},            // the larger line, not the sum
        {"AB\rC", 1, 24},
        {"A\rCC", 1, 44},
        {"", 1, 0},
        {"A\x01", 1, 12},          // a code without a record adds Spacing only
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(font_->TextWidth(c.text, c.scale), c.width) << c.text;
}

TEST_F(FontLayoutTest, TextOutDrawsEveryByteAsAGlyphOnOneLine) {
    font_->Spacing = 1;
    // TextOut does not split lines: the 13 draws its 5-wide glyph at scale 2, and every quad stays
    // on y 20.
    font_->TextOut("A\rB", 0xFFFFFFFF, 10, 20, 2);
    const std::vector<Rect> r = Drawn();
    ASSERT_EQ(r.size(), 3u) << "code 13 is a glyph here";
    EXPECT_FLOAT_EQ(r[0].x1, 10);
    EXPECT_FLOAT_EQ(r[0].x2, 30);
    // y2 is the top plus the glyph height times the scale: 20 + 30 * 2.
    EXPECT_FLOAT_EQ(r[0].y2, 80);
    EXPECT_FLOAT_EQ(r[1].x1, 31);  // 10 + 10*2 + 1
    EXPECT_FLOAT_EQ(r[2].x1, 42);  // + 5*2 + 1
    EXPECT_FLOAT_EQ(r[2].y1, 20);
    for (const Rect& rect : r) EXPECT_FLOAT_EQ(rect.y1, 20);
}

// Right alignment starts at x minus the width and center at x minus half of it, rounded half to
// even; taLeft keeps x unrounded (100.25), and any other align value starts at 0.
TEST_F(FontLayoutTest, AlignedStartRoundsHalvesToEven) {
    struct Case {
        std::string text;
        float spacing, scale, x;
        uint8_t align;
        float startX;
    } cases[] = {
        {"A", 0.5f, 2, 100, taRight, 80},   // width 20.5: 79.5 goes to the even 80
        {"C", 0.5f, 1, 100, taRight, 78},   // width 21.5: 78.5 goes to the even 78
        {"C", 0, 1, 100, taCenter, 90},     // width 21: 89.5 goes to 90
        {"CB", 0, 1, 100, taCenter, 84},    // width 33: 83.5 goes to 84
        {"A", 0, 1, 100.25f, taLeft, 100.25f},
        {"A", 0, 1, 100, 3, 0},             // any other value starts at 0
        {"A", 0, 1, 100, 255, 0},
    };
    for (const Case& c : cases) {
        font_->Spacing = c.spacing;
        font_->TextOutAligned(c.text, 0xFFFFFFFF, c.x, 5, c.scale, c.align);
        const std::vector<Rect> r = Drawn();
        // This guarantees r[0] exists before its x1 is read.
        ASSERT_FALSE(r.empty());
        EXPECT_FLOAT_EQ(r[0].x1, c.startX) << c.text << " align " << int(c.align);
    }
}

TEST_F(FontLayoutTest, AlignedLineBreakMovesDownByTheUnscaledSpaceHeight) {
    font_->Spacing = 1;
    // Line widths at scale 2 are AB = 20 + 1 + 24 + 1 = 46 and C = 42 + 1 = 43; the widest, 46,
    // sets one start of 200 - 46 = 154 for both lines.
    font_->TextOutAligned("AB\rC", 0xFFFFFFFF, 200, 10, 2, taRight);
    const std::vector<Rect> r = Drawn();
    ASSERT_EQ(r.size(), 3u) << "nothing is drawn for the break";
    const float start = 200 - (20 + 1 + 24 + 1);
    EXPECT_FLOAT_EQ(r[0].x1, start);
    EXPECT_FLOAT_EQ(r[2].x1, start) << "the block is flush left at one start x";
    EXPECT_FLOAT_EQ(r[2].y1, 10 + 34) << "the space glyph's height, not twice it";
    // y2 is the second line's top (44) plus C's scaled height of 60.
    EXPECT_FLOAT_EQ(r[2].y2, 10 + 34 + 60);
}

// In TextOutCentered, half the width is subtracted from x and the result is truncated, not rounded
// or floored: -3.7 becomes -3 and not -4. Code 13 is an ordinary glyph here.
TEST_F(FontLayoutTest, CenteredStartTruncatesTowardZero) {
    struct Case {
        std::string text;
        float spacing, x;
        float startX;
    } cases[] = {
        {"C", 0.6f, 14, 3},    // 14 - 21.6 / 2 = 3.2 -> 3
        {"B", 0.6f, 10, 3},    // 10 - 12.6 / 2 = 3.7 -> 3
        {"A", 4.8f, 3.7f, -3}, // 3.7 - 14.8 / 2 = -3.7 -> -3
        {"A\rB", 0, 100, 86},  // one line, code 13 a 5-wide glyph: 100 - 27 / 2 = 86.5 -> 86
    };
    for (const Case& c : cases) {
        font_->Spacing = c.spacing;
        font_->TextOutCentered(c.text, 0xFFFFFFFF, c.x, 0, 1);
        const std::vector<Rect> r = Drawn();
        // One quad per byte, including the 13, shows that no byte is skipped or treated as a
        // break.
        ASSERT_EQ(r.size(), c.text.size());
        EXPECT_FLOAT_EQ(r[0].x1, c.startX) << c.text;
        for (const Rect& rect : r) EXPECT_FLOAT_EQ(rect.y1, 0);
    }
}

TEST_F(FontLayoutTest, UnknownCodeDrawsNothingVisibleAndMovesBySpacing) {
    font_->Spacing = 3;
    // The code is split into two literals because "\x02A" would read as a single hex escape.
    font_->TextOut("\x02" "A", 0xFFFFFFFF, 50, 50, 1);
    const std::vector<Rect> r = Drawn();
    ASSERT_EQ(r.size(), 2u);
    // A code without a record has zero width and height, so its quad is degenerate and covers no
    // pixel, while the pen still advances by Spacing to 50 + 0 + 3 = 53.
    EXPECT_FLOAT_EQ(r[0].x1, r[0].x2);
    EXPECT_FLOAT_EQ(r[0].y1, r[0].y2);
    EXPECT_FLOAT_EQ(r[1].x1, 53);
}

TEST_F(FontLayoutTest, NothingIsDrawnWithoutTextOrTexture) {
    font_->TextOut("", 0xFFFFFFFF, 0, 0, 1);
    font_->TextOutAligned("", 0xFFFFFFFF, 0, 0, 1, taLeft);
    font_->TextOutCentered("", 0xFFFFFFFF, 0, 0, 1);
    EXPECT_EQ(render_->VertexCount, 0u);
    // The bare font shares the render, so the vertex count checked next also covers its calls;
    // with no texture set, IsLoaded is false and none of the three draw calls adds vertices.
    TTirraFont bare(render_.get());
    EXPECT_FALSE(bare.IsLoaded());
    bare.TextOut("AB", 0xFFFFFFFF, 0, 0, 1);
    bare.TextOutAligned("AB", 0xFFFFFFFF, 0, 0, 1, taCenter);
    bare.TextOutCentered("AB", 0xFFFFFFFF, 0, 0, 1);
    EXPECT_EQ(render_->VertexCount, 0u);
    EXPECT_EQ(bare.Spacing, 0);
    // Code 65 is 'A', which has no record in a font that has not loaded metrics.
    EXPECT_EQ(bare.Chars[65].Width, 0);
}

}  // namespace
}  // namespace wendry
