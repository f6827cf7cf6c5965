// PNG reading and writing through libpng's classic interface.
//
// libpng reports errors through our error function, which longjmps back to a setjmp in a small
// phase function whose locals are all trivial; the C++ caller then destroys libpng's state and
// throws. All input comes from memory through a read callback that refuses to read past the
// end, so a truncated file fails cleanly instead of reading garbage.
#include "platform/image/PngFile.h"

#include <cstdio>
#include <cstring>

#include <png.h>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {
namespace {

// Shared by every libpng callback: the error callback reaches it through png_get_error_ptr and the
// read and write callbacks through png_get_io_ptr. Decoding uses data, size and position; encoding
// uses only out. message keeps the last error's text for the C++ caller.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::vector<uint8_t>* out = nullptr;
    char message[256] = {};
};

// The text is copied into the state and not kept as a pointer, because DecodePng and EncodePng
// read it only after libpng's structures are destroyed. snprintf cuts anything past 255
// characters. png_longjmp lands at the setjmp of whichever phase function is running, and that
// function then returns false.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // Written as count > size - position so the sum cannot overflow. position only grows after
    // this check passes, so it never passes size. Example: size 100, position 96, count 8 gives 8
    // > 4, so the read fails and nothing is copied.
    if (count > state->size - state->position) png_error(png, "read beyond end of file");
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
}

void WriteData(png_structp png, png_bytep data, size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + count);
}

// Output goes into a vector, so there is nothing to flush.
void FlushData(png_structp) {}

// Reads the header and sets up the conversions to 8-bit blue, green, red (and alpha).
bool ReadHeader(PngState* s, PngInfo* info) {
    // setjmp returns nonzero only when OnError jumps back; every png_error call below this line
    // ends here with false.
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, ReadData);
    // The per-side limits are checked inside png_read_info. The total-pixel test below also
    // catches shapes whose sides pass but whose area does not, such as two sides just under
    // kMaxImageSide each.
    png_set_user_limits(s->png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(s->png, 64u << 20);
    png_read_info(s->png, s->info);

    const png_uint_32 width = png_get_image_width(s->png, s->info);
    const png_uint_32 height = png_get_image_height(s->png, s->info);
    if (int64_t(width) * height > kMaxImagePixels) png_error(s->png, "image too large");
    const int colorType = png_get_color_type(s->png, s->info);
    const int bitDepth = png_get_bit_depth(s->png, s->info);
    // Colour types 4 and 6 carry alpha; a tRNS chunk below can add it to the others.
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(s->png);
        alpha = true;
    }
    // Stripping keeps each 16-bit sample's high byte, so every path ends at 8 bits per sample.
    if (bitDepth == 16) png_set_strip_16(s->png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(s->png);
    png_set_bgr(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    // Checks that the conversions gave exactly 3 or 4 bytes per pixel. For example, width 100 RGB
    // gives 300 bytes, and with tRNS 400. This matches the Bits24 or Bits32 bitmap that DecodePng
    // chooses from hasAlpha.
    if (png_get_rowbytes(s->png, s->info) != size_t(width) * (alpha ? 4 : 3))
        png_error(s->png, "unexpected row layout after conversion");

    // info is filled only after the header was read without error, and DecodePng copies it out
    // only when the whole decode succeeds.
    info->colorType = colorType;
    info->bitDepth = bitDepth;
    info->interlaced = png_get_interlace_type(s->png, s->info) != PNG_INTERLACE_NONE;
    info->hasAlpha = alpha;
    return true;
}

bool ReadRows(PngState* s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    // png_set_interlace_handling in ReadHeader lets this one call run every Adam7 pass into the
    // full rows. png_read_end then reads the chunks after the image data, so damage there also
    // fails.
    png_read_image(s->png, rows);
    png_read_end(s->png, nullptr);
    return true;
}

bool WriteRows(PngState* s, const Bitmap* bitmap, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_write_fn(s->png, s, WriteData, FlushData);
    png_set_IHDR(s->png, s->info, png_uint_32(bitmap->Width()), png_uint_32(bitmap->Height()), 8,
                 bitmap->Format() == PixelFormat::Bits32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);
    // The bitmap rows store blue first, as the decoder's png_set_bgr delivers them, so the same
    // transform swaps them back to RGB order on writing.
    png_set_bgr(s->png);
    png_write_image(s->png, rows);
    png_write_end(s->png, nullptr);
    return true;
}

}  // namespace

Bitmap DecodePng(const uint8_t* data, size_t size, const std::string& name, PngInfo* info) {
    // Eight bytes are the PNG signature; shorter input cannot hold even that.
    if (size < 8) throw FileError(name, "read beyond end of file");
    if (png_sig_cmp(data, 0, 8) != 0) throw FileError(name, "not a PNG file");
    PngState state;
    state.data = data;
    state.size = size;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (state.png) state.info = png_create_info_struct(state.png);
    // When png_create_read_struct fails, info is never created either, so this one test covers
    // both failures.
    if (!state.info) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        throw FileError(name, "PNG: out of memory");
    }
    PngInfo header;
    Bitmap bitmap;
    bool ok = ReadHeader(&state, &header);
    if (ok) {
        // The Bitmap and the row vector can throw ordinary C++ exceptions outside any setjmp
        // phase. The read struct must be destroyed before such an exception leaves this function.
        try {
            bitmap = Bitmap(int(png_get_image_width(state.png, state.info)),
                            int(png_get_image_height(state.png, state.info)),
                            header.hasAlpha ? PixelFormat::Bits32 : PixelFormat::Bits24);
            // Each pointer points into the bitmap's own rows, so libpng decodes straight into it
            // without a copy.
            std::vector<png_bytep> rows(size_t(bitmap.Height()));
            for (int y = 0; y < bitmap.Height(); ++y) rows[size_t(y)] = bitmap.Row(y);
            ok = ReadRows(&state, rows.data());
        } catch (...) {
            png_destroy_read_struct(&state.png, &state.info, nullptr);
            throw;
        }
    }
    // The state is destroyed on every path before throwing; the error text survives in
    // state.message.
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    if (!ok) throw FileError(name, std::string("PNG: ") + state.message);
    if (info) *info = header;
    return bitmap;
}

Bitmap LoadPng(const std::string& path, PngInfo* info) {
    const std::vector<uint8_t> data = ReadWholeFile(path);
    return DecodePng(data.data(), data.size(), path, info);
}

std::vector<uint8_t> EncodePng(const Bitmap& bitmap) {
    if (bitmap.Empty()) throw Exception("cannot write an empty bitmap as PNG");
    std::vector<uint8_t> out;
    PngState state;
    state.out = &out;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    // Same pattern as decoding: a null png also leaves info null.
    if (state.png) state.info = png_create_info_struct(state.png);
    if (!state.info) {
        png_destroy_write_struct(&state.png, nullptr);
        throw Exception("PNG: out of memory");
    }
    std::vector<png_bytep> rows(size_t(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) rows[size_t(y)] = const_cast<uint8_t*>(bitmap.Row(y));
    const bool ok = WriteRows(&state, &bitmap, rows.data());
    // The state is destroyed before out is returned or the error is thrown; by then out already
    // holds every byte WriteData appended.
    png_destroy_write_struct(&state.png, &state.info);
    if (!ok) throw Exception(std::string("PNG encoding failed: ") + state.message);
    return out;
}

void SavePng(const Bitmap& bitmap, const std::string& path) {
    std::vector<uint8_t> data;
    try {
        data = EncodePng(bitmap);
    } catch (const Exception& e) {
        // Encoding errors are rethrown as FileError naming the target path; nothing is written to
        // the file when encoding fails.
        throw FileError(path, e.what());
    }
    WriteFileAtomically(path, data.data(), data.size());
}

}  // namespace wendry
