// make_font: renders the game's bitmap font with FreeType.
//
//   make_font [font.ttf] [atlas.bmp] [metrics.tef] [--cell N]
//
// Defaults: DejaVu Sans Bold from Debian's fonts-dejavu-core, data/texture/fnt34.bmp,
// data/font/fnt34.tef, a cell (line) height of 34 pixels.
//
// The atlas is 256 x 256, 32-bit: every pixel white, alpha = glyph coverage, so that the draw
// colour tints the text. Each glyph occupies a rectangle one line tall from the line's top edge
// (the text engine draws a glyph rectangle with its top at the pen, so the baseline must sit at
// the same row in every rectangle) and one pixel narrower than the glyph's advance (the game draws
// with a spacing of one pixel). One clear pixel separates neighbouring rectangles so that linear
// filtering never picks up a neighbour's ink.
//
// Codes 32-126 are required; then the Latin-1 letters (192-255 except the multiplication and
// division signs) are added in code order while they fit. The metrics file lists one 7-byte
// record per glyph: code, X, Y (16-bit little-endian), width, height.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kAtlas = 256;

struct Glyph {
    int code = 0;
    int width = 0;   // rectangle width = advance - 1
    int height = 0;  // rectangle height = cell height
    int x = 0, y = 0;
    std::vector<uint8_t> coverage;  // width * height
    int clipped = 0;                // ink pixels that fell outside the rectangle
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_font: %s\n", message.c_str());
    std::exit(1);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A 32-bit bitmap with a version-4 header and an alpha mask, rows bottom-up: what image viewers
// read as RGBA and what the game's loader reads as white shaped by alpha.
std::vector<uint8_t> EncodeBmp32(const std::vector<uint8_t>& alpha) {
    const uint32_t headerSize = 14 + 108;
    const uint32_t imageSize = kAtlas * kAtlas * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, headerSize + imageSize);
    Put32(out, 0);
    Put32(out, headerSize);
    Put32(out, 108);          // BITMAPV4HEADER
    Put32(out, kAtlas);
    Put32(out, kAtlas);       // positive: bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 3);            // BI_BITFIELDS
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0x00FF0000);   // red mask
    Put32(out, 0x0000FF00);   // green
    Put32(out, 0x000000FF);   // blue
    Put32(out, 0xFF000000);   // alpha
    Put32(out, 0x73524742);   // 'sRGB'
    for (int i = 0; i < 9 + 3; ++i) Put32(out, 0);  // endpoints and gamma, unused
    for (int row = kAtlas - 1; row >= 0; --row)
        for (int col = 0; col < kAtlas; ++col) {
            out.push_back(255);
            out.push_back(255);
            out.push_back(255);
            out.push_back(alpha[size_t(row) * kAtlas + size_t(col)]);
        }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot create " + path);
    // fwrite may not be handed the null pointer of an empty vector, even for no bytes.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) Fail("cannot write " + path);
}

struct Ink {
    int top = 0;     // rows above the baseline (FreeType's bitmap_top)
    int bottom = 0;  // rows of ink below the baseline
};

Ink Measure(FT_Face face, int code) {
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))  // Latin-1 = Unicode 0-255
        Fail("cannot render character " + std::to_string(code));
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.rows == 0) return {};
    return {slot->bitmap_top, int(slot->bitmap.rows) - slot->bitmap_top};
}

// The glyph's rectangle runs from the line's top edge down to its lowest ink row (a glyph
// without descender stops at the baseline), so that most glyphs need less than a full line.
Glyph RenderGlyph(FT_Face face, int code, int ascent, int cell) {
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
        Fail("cannot render character " + std::to_string(code));
    const FT_GlyphSlot slot = face->glyph;
    Glyph g;
    g.code = code;
    const int advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    // One pixel narrower than the advance, but never narrower than the ink; ink that would hang
    // over an edge (the tail of j, the bar of T) is moved in by the pixel or two it overhangs
    // instead of being cut off.
    g.width = std::max({1, advance - 1, int(bm.width)});
    const int left = std::clamp(slot->bitmap_left, 0, g.width - int(bm.width));
    g.height = code == 32 ? cell : std::min(cell, std::max(ascent, ascent - slot->bitmap_top + int(bm.rows)));
    g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
    for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c) {
            const uint8_t v = bm.buffer[size_t(r) * size_t(std::abs(bm.pitch)) + c];
            if (!v) continue;
            const int x = left + int(c);
            const int y = ascent - slot->bitmap_top + int(r);
            if (x < 0 || x >= g.width || y < 0 || y >= g.height) {
                ++g.clipped;
                continue;
            }
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = v;
        }
    return g;
}

// Shelf packing, tallest glyphs first, one clear pixel around every rectangle. Returns false
// when the set does not fit.
bool Pack(std::vector<Glyph>& glyphs, int* usedHeight) {
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int x = 1, y = 1, shelf = 0;
    for (Glyph* g : order) {
        if (x + g->width + 1 > kAtlas) {
            y += shelf + 1;
            x = 1;
            shelf = 0;
        }
        if (y + g->height + 1 > kAtlas || x + g->width + 1 > kAtlas) return false;
        g->x = x;
        g->y = y;
        x += g->width + 1;
        shelf = std::max(shelf, g->height);
    }
    *usedHeight = y + shelf;
    return true;
}

std::vector<Glyph> RenderSet(FT_Face face, const std::vector<int>& codes, int ascent, int cell) {
    std::vector<Glyph> glyphs;
    for (int code : codes) glyphs.push_back(RenderGlyph(face, code, ascent, cell));
    return glyphs;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    int cell = 34;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cell" && i + 1 < argc) cell = std::atoi(argv[++i]);
        else paths.push_back(arg);
    }
    const std::string fontPath = paths.size() > 0 ? paths[0] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string bmpPath = paths.size() > 1 ? paths[1] : "data/texture/fnt34.bmp";
    const std::string tefPath = paths.size() > 2 ? paths[2] : "data/font/fnt34.tef";
    if (cell < 4 || cell > 120) Fail("cell height out of range");

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) Fail("cannot start FreeType");
    if (FT_New_Face(library, fontPath.c_str(), 0, &face))
        Fail(fontPath + (std::filesystem::exists(fontPath) ? ": not a font FreeType can read" : ": not found"));

    std::vector<int> ascii;
    for (int c = 32; c <= 126; ++c) ascii.push_back(c);

    // The largest pixel size at which the printable ASCII glyphs fit both the line (their ink
    // from the highest top to the lowest descender) and the atlas.
    int pixels = cell;
    int ascent = 0;
    std::vector<Glyph> placed;
    int usedHeight = 0;
    for (; pixels > 4; --pixels) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
        Ink line;
        for (int c : ascii) {
            const Ink ink = Measure(face, c);
            line.top = std::max(line.top, ink.top);
            line.bottom = std::max(line.bottom, ink.bottom);
        }
        if (line.top + line.bottom > cell) continue;
        // Centre the ink in the line, so capitals and descenders have the same room.
        ascent = line.top + (cell - line.top - line.bottom) / 2;
        placed = RenderSet(face, ascii, ascent, cell);
        if (Pack(placed, &usedHeight)) break;
    }
    if (pixels <= 4) Fail("the printable ASCII glyphs do not fit; use a smaller --cell");

    // Latin-1 letters, in code order, while their ink stays inside the line and the set still
    // packs into the atlas.
    std::vector<int> codes = ascii;
    for (int c = 192; c <= 255; ++c) {
        if (c == 215 || c == 247) continue;
        const Ink ink = Measure(face, c);
        if (ink.top > ascent || ink.bottom > cell - ascent) continue;
        std::vector<int> trial = codes;
        trial.push_back(c);
        std::vector<Glyph> glyphs = RenderSet(face, trial, ascent, cell);
        int height = 0;
        if (!Pack(glyphs, &height)) continue;
        codes = std::move(trial);
        placed = std::move(glyphs);
        usedHeight = height;
    }

    std::vector<uint8_t> alpha(size_t(kAtlas) * kAtlas, 0);
    int clipped = 0;
    for (const Glyph& g : placed) {
        clipped += g.clipped;
        if (g.clipped) std::printf("  code %d: %d ink pixels outside its rectangle\n", g.code, g.clipped);
        for (int r = 0; r < g.height; ++r)
            std::memcpy(&alpha[size_t(g.y + r) * kAtlas + size_t(g.x)], &g.coverage[size_t(r) * size_t(g.width)],
                        size_t(g.width));
    }
    const size_t required = ascii.size();

    std::vector<uint8_t> tef;
    for (const Glyph& g : placed) {
        tef.push_back(uint8_t(g.code));
        Put16(tef, uint32_t(g.x));
        Put16(tef, uint32_t(g.y));
        tef.push_back(uint8_t(g.width));
        tef.push_back(uint8_t(g.height));
    }
    WriteFile(bmpPath, EncodeBmp32(alpha));
    WriteFile(tefPath, tef);
    std::printf("make_font: %zu glyphs (%zu Latin-1 letters), %d px size, %d px cell, ascent %d, "
                "%d ink pixels clipped, last row ends at y=%d\n",
                placed.size(), placed.size() - required, pixels, cell, ascent, clipped, usedHeight);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
