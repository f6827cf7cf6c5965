#pragma once
// TTirraFont draws 8-bit text with a bitmap font: a 256 x 256 glyph image and a metrics file
// (".tef") that gives, per character code, the glyph's pixel rectangle in the image. Each
// character becomes one tinted rectangle in the render device's sprite batch (through
// TTirraTexture::DrawRect), so text takes whatever blend mode is current.
//
// Metrics file: no header, a sequence of 7-byte little-endian records
//   code (u8), X (u16), Y (u16), Width (u8), Height (u8).
// A later record for a code replaces an earlier one; codes without a record keep their entry.
//
// Text bytes index the glyph table directly. Code 13 breaks lines in TextOutAligned and
// TextWidth only. The line height is the height of the space glyph (code 32).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace wendry {

class TTirraRender;
class TTirraTexture;

enum TTextAlign : uint8_t {
    taLeft = 0,    // the block starts at X
    taRight = 1,   // the block ends at X
    taCenter = 2,  // the block is centred on X
};

struct TFontChar {
    uint8_t Code = 0;   // the code as read from the metrics file
    double U1 = 0;      // X / 256
    double V1 = 0;      // Y / 256
    double U2 = 0;      // (X + Width) / 256
    double V2 = 0;      // (Y + Height) / 256
    uint16_t X = 0;     // left pixel column in the image
    uint16_t Y = 0;     // top pixel row
    uint8_t Height = 0; // in memory Height precedes Width; in the file Width comes first
    uint8_t Width = 0;
};

class TTirraFont {
public:
    // Texture coordinates are pixel positions over this fixed size, whatever the image's size.
    static constexpr double kImageSize = 256.0;
    static constexpr int kRecordSize = 7;

    TTirraRender* Render;                    // not owned
    std::unique_ptr<TTirraTexture> Texture;  // absent until the first load
    TFontChar Chars[256]{};
    float Spacing = 0;                       // pixels added after every drawn character (unscaled)

    explicit TTirraFont(TTirraRender* Render);
    ~TTirraFont();
    TTirraFont(const TTirraFont&) = delete;
    TTirraFont& operator=(const TTirraFont&) = delete;

    bool IsLoaded() const { return Texture != nullptr; }

    // Replaces the texture with the image file and reads the metrics file record by record.
    // Throws FileError naming the metrics file when it cannot be opened, is empty or ends inside
    // a record; the new texture and the records read before the error stay. Image errors come
    // from the texture loader.
    void LoadFromFile(const std::string& TextureFileName, const std::string& MetricsFileName);
    // Reads metrics records from memory exactly as LoadFromFile reads the file (tools, fuzzing).
    // `Name` labels the error.
    void LoadMetrics(const uint8_t* Data, size_t Size, const std::string& Name);

    // One line, top-left at (X, Y); code 13 is drawn as a glyph.
    void TextOut(std::string_view Text, uint32_t Color, float X, float Y, float Scale);
    // Lines separated by code 13, aligned as one block on X (every line starts at the block's
    // left edge). The start x is rounded to the nearest integer, halves to even.
    void TextOutAligned(std::string_view Text, uint32_t Color, float X, float Y, float Scale, uint8_t Align);
    // One line centred on X; the start x is truncated toward zero. Code 13 is a glyph.
    void TextOutCentered(std::string_view Text, uint32_t Color, float X, float Y, float Scale);
    // Width of the widest line, including the Spacing after each line's last character.
    float TextWidth(std::string_view Text, float Scale) const;

private:
    // Draws Chars[Code] at the pen and advances the pen's x. `FromBytes` selects the stored
    // Width/Height bytes instead of the sizes from the texture coordinates.
    void DrawGlyph(uint8_t Code, uint32_t Color, float& PenX, float PenY, float Scale, bool FromBytes);
};

}  // namespace wendry
