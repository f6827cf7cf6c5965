// TTirraFont: loading the glyph table and laying out text (see TirraFont.h). Pen arithmetic is
// done in double precision and the pen is stored back as a float after every step, which is what
// decides where the rounding rules of the two centring operations land.
#include "engine/TirraFont.h"

#include <cmath>
#include <vector>

#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {
namespace {

constexpr uint8_t kLineBreak = 13;

TFontChar DecodeRecord(const uint8_t* r) {
    TFontChar c;
    c.Code = r[0];
    c.X = uint16_t(r[1] | r[2] << 8);
    c.Y = uint16_t(r[3] | r[4] << 8);
    c.Width = r[5];
    c.Height = r[6];
    c.U1 = c.X / TTirraFont::kImageSize;
    c.V1 = c.Y / TTirraFont::kImageSize;
    c.U2 = (int(c.X) + int(c.Width)) / TTirraFont::kImageSize;
    c.V2 = (int(c.Y) + int(c.Height)) / TTirraFont::kImageSize;
    return c;
}

}  // namespace

TTirraFont::TTirraFont(TTirraRender* Render) : Render(Render) {}

TTirraFont::~TTirraFont() = default;

void TTirraFont::LoadFromFile(const std::string& TextureFileName, const std::string& MetricsFileName) {
    Texture.reset();
    Texture = std::make_unique<TTirraTexture>(Render);
    Texture->LoadFromFile(0, TextureFileName, 256, 256, -1);

    // The first record is read before the end test, so an empty file fails like a short one.
    FileStream file(MetricsFileName);
    uint8_t record[kRecordSize];
    do {
        file.Read(record, sizeof record);
        const TFontChar c = DecodeRecord(record);
        Chars[c.Code] = c;
    } while (file.Position() < file.Size());
}

void TTirraFont::LoadMetrics(const uint8_t* Data, size_t Size, const std::string& Name) {
    size_t position = 0;
    do {
        if (Size - position < size_t(kRecordSize)) throw FileError(Name, "read beyond end of file");
        const TFontChar c = DecodeRecord(Data + position);
        Chars[c.Code] = c;
        position += kRecordSize;
    } while (position < Size);
}

void TTirraFont::DrawGlyph(uint8_t Code, uint32_t Color, float& PenX, float PenY, float Scale, bool FromBytes) {
    const TFontChar& c = Chars[Code];
    const double w = FromBytes ? double(c.Width) : (c.U2 - c.U1) * kImageSize;
    const double h = FromBytes ? double(c.Height) : (c.V2 - c.V1) * kImageSize;
    Texture->DrawRect(PenX, PenY, PenX + w * Scale, PenY + h * Scale, c.U1, c.V1, c.U2, c.V2, Color);
    PenX = float(PenX + w * Scale + Spacing);
}

void TTirraFont::TextOut(std::string_view Text, uint32_t Color, float X, float Y, float Scale) {
    if (Text.empty() || !Texture) return;
    float penX = X;
    for (const char ch : Text) DrawGlyph(uint8_t(ch), Color, penX, Y, Scale, false);
}

void TTirraFont::TextOutAligned(std::string_view Text, uint32_t Color, float X, float Y, float Scale,
                                uint8_t Align) {
    if (Text.empty() || !Texture) return;
    float startX;
    switch (Align) {
        case taLeft: startX = X; break;
        // nearbyint rounds halfway values to the even neighbour in the default rounding mode.
        case taRight: startX = float(std::nearbyint(double(X) - TextWidth(Text, Scale))); break;
        case taCenter: startX = float(std::nearbyint(double(X) - TextWidth(Text, Scale) / 2.0)); break;
        default: startX = 0; break;
    }
    float penX = startX;
    float penY = Y;
    for (const char ch : Text) {
        if (uint8_t(ch) == kLineBreak) {
            // The line height is not scaled.
            penY = float(penY + double(Chars[32].Height));
            penX = startX;
            continue;
        }
        DrawGlyph(uint8_t(ch), Color, penX, penY, Scale, true);
    }
}

void TTirraFont::TextOutCentered(std::string_view Text, uint32_t Color, float X, float Y, float Scale) {
    if (Text.empty() || !Texture) return;
    float end = X;
    for (const char ch : Text) {
        const TFontChar& c = Chars[uint8_t(ch)];
        end = float(end + (c.U2 - c.U1) * kImageSize * Scale + Spacing);
    }
    // Truncated toward zero, unlike TextOutAligned's rounding: -3.7 gives -3.
    float penX = float(std::trunc(double(X) - (double(end) - X) / 2.0));
    for (const char ch : Text) DrawGlyph(uint8_t(ch), Color, penX, Y, Scale, false);
}

float TTirraFont::TextWidth(std::string_view Text, float Scale) const {
    float line = 0;
    float widest = 0;
    for (const char ch : Text) {
        if (uint8_t(ch) == kLineBreak) {
            if (line > widest) widest = line;
            line = 0;
            continue;
        }
        const TFontChar& c = Chars[uint8_t(ch)];
        line = float(line + (c.U2 - c.U1) * kImageSize * Scale + Spacing);
    }
    if (line > widest) widest = line;
    return widest;
}

}  // namespace wendry
