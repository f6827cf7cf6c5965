#pragma once
// File output and text of the art generator: 32-bit TGA, PNG and JPEG writers that produce the
// same bytes for the same pixels on every run, and glyph masks rendered with FreeType.
#include <png.h>
#include <jpeglib.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "tools/art_canvas.h"

namespace wendry::art {

namespace detail {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
inline File Create(const std::string& path) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) throw FileError(path, "cannot create file");
    return f;
}
}  // namespace detail

// Uncompressed 32-bit TGA, first row at the top (descriptor 0x28: top-left origin, 8 alpha bits).
inline void WriteTga(const std::string& path, const Image& img) {
    auto f = detail::Create(path);
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(img.w & 255);
    header[13] = uint8_t(img.w >> 8);
    header[14] = uint8_t(img.h & 255);
    header[15] = uint8_t(img.h >> 8);
    header[16] = 32;
    header[17] = 0x28;
    std::vector<uint8_t> data(size_t(img.w) * img.h * 4);
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i + 0] = img.px[i + 2];
        data[i + 1] = img.px[i + 1];
        data[i + 2] = img.px[i + 0];
        data[i + 3] = img.px[i + 3];
    }
    if (std::fwrite(header, 1, 18, f.get()) != 18 || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
        throw FileError(path, "write failed");
}

namespace detail {
// The libpng calls that may jump back to setjmp. The output lives in the caller's frame: locals
// changed between setjmp and longjmp here would be indeterminate after the jump.
inline void EncodeRows(const std::string& name, png_structp png, png_infop info, const Image& img, bool alpha,
                       png_bytep* rows, std::vector<uint8_t>& bytes) {
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw FileError(name, "PNG encoding failed");
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + size);
        },
        [](png_structp) {});
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, img.w, img.h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}
}  // namespace detail

// 8-bit true-colour PNG in memory, RGBA when alpha is wanted, else RGB. No time stamp, so runs
// repeat. `name` only labels errors. The Windows icon embeds these bytes as they are.
inline std::vector<uint8_t> EncodePng(const std::string& name, const Image& img, bool alpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw FileError(name, "out of memory for the PNG writer");
    }
    std::vector<uint8_t> rows(size_t(img.w) * img.h * (alpha ? 4 : 3));
    for (size_t i = 0, o = 0; i < img.px.size(); i += 4) {
        rows[o++] = img.px[i];
        rows[o++] = img.px[i + 1];
        rows[o++] = img.px[i + 2];
        if (alpha) rows[o++] = img.px[i + 3];
    }
    std::vector<png_bytep> ptrs(img.h);
    for (int y = 0; y < img.h; ++y) ptrs[y] = &rows[size_t(y) * img.w * (alpha ? 4 : 3)];
    std::vector<uint8_t> bytes;
    detail::EncodeRows(name, png, info, img, alpha, ptrs.data(), bytes);
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto f = detail::Create(path);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) throw FileError(path, "write failed");
}

inline void WritePng(const std::string& path, const Image& img, bool alpha) {
    WriteBytes(path, EncodePng(path, img, alpha));
}

// Colour JPEG of the pixels laid over black, full chroma resolution (no subsampling) so small
// sprites keep their colour edges.
inline void WriteJpg(const std::string& path, const Image& img, int quality = 95) {
    auto f = detail::Create(path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f.get());
    cinfo.image_width = img.w;
    cinfo.image_height = img.h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(img.w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = img.At(0, int(cinfo.next_scanline));
        for (int x = 0; x < img.w; ++x) {
            float a = src[x * 4 + 3] / 255.0f;
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = uint8_t(std::lround(src[x * 4 + c] * a));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

// A line of text as a coverage mask, rendered with FreeType at the given pixel size.
struct TextMask {
    int w = 0, h = 0;       // mask size in mask pixels
    float ascent = 0;       // mask pixels from the top to the baseline
    std::vector<float> cov;
};

inline TextMask RenderText(const std::string& fontPath, const std::string& text, int pixelSize, float tracking = 0) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw Exception("FreeType could not start");
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        if (!FileExists(fontPath))
            throw FileError(fontPath, "not found (the DejaVu fonts come from fonts-dejavu-core and fonts-dejavu-extra)");
        throw FileError(fontPath, "not a font FreeType can read");
    }
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    struct Glyph {
        int x, top, w, h;
        std::vector<uint8_t> bits;
    };
    std::vector<Glyph> glyphs;
    float pen = 0;
    FT_UInt prev = 0;
    int minX = 1 << 20, maxX = -(1 << 20);
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (prev && gi) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x / 64.0f;
        }
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) continue;
        FT_GlyphSlot s = face->glyph;
        Glyph g{int(std::lround(pen)) + s->bitmap_left, s->bitmap_top, int(s->bitmap.width), int(s->bitmap.rows), {}};
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) g.bits.push_back(s->bitmap.buffer[y * s->bitmap.pitch + x]);
        if (g.w > 0) {
            minX = std::min(minX, g.x);
            maxX = std::max(maxX, g.x + g.w);
        }
        glyphs.push_back(std::move(g));
        pen += s->advance.x / 64.0f + tracking * pixelSize;
        prev = gi;
    }
    TextMask m;
    int asc = int(std::ceil(face->size->metrics.ascender / 64.0));
    int desc = int(std::ceil(-face->size->metrics.descender / 64.0));
    m.w = std::max(1, maxX - minX);
    m.h = asc + desc;
    m.ascent = float(asc);
    m.cov.assign(size_t(m.w) * m.h, 0.0f);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                int mx = g.x - minX + x, my = asc - g.top + y;
                if (mx < 0 || my < 0 || mx >= m.w || my >= m.h) continue;
                float& c = m.cov[size_t(my) * m.w + mx];
                c = std::max(c, g.bits[size_t(y) * g.w + x] / 255.0f);
            }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return m;
}

// The text as a distance field placed in output pixels: centred on centreX, baseline at baseY,
// rendered at `oversample` mask pixels per output pixel.
struct PlacedText {
    DistanceGrid grid;
    V2 origin;
    float width = 0, height = 0;
    float At(V2 p) const { return grid.At(p, origin); }
};
inline PlacedText PlaceText(const std::string& font, const std::string& text, float sizePx, float centreX, float baseY,
                            float tracking = 0, int oversample = 4) {
    TextMask m = RenderText(font, text, int(std::lround(sizePx * oversample)), tracking);
    // Pad the mask so distances outside the letters are measured, not clamped.
    int pad = 12 * oversample;
    int w = m.w + 2 * pad, h = m.h + 2 * pad;
    std::vector<float> cov(size_t(w) * h, 0.0f);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) cov[size_t(y + pad) * w + x + pad] = m.cov[size_t(y) * m.w + x];
    PlacedText t;
    float cell = 1.0f / oversample;
    t.grid = DistanceGrid(cov, w, h, cell);
    t.width = m.w * cell;
    t.height = m.h * cell;
    t.origin = {centreX - t.width / 2 - pad * cell, baseY - (m.ascent + pad) * cell};
    return t;
}

}  // namespace wendry::art
