// JPEG reading and writing through libjpeg(-turbo).
//
// libjpeg reports fatal errors by calling error_exit, which must not return. We longjmp back
// out of the library to a setjmp in a small phase function whose locals are all trivial, then
// throw from ordinary C++ code once libjpeg's state has been destroyed; nothing is leaked and
// no C++ destructor is skipped by the jump.
#include "platform/image/JpegFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {
namespace {

// A damaged file can hold thousands of tiny progressive scans, each of which costs a pass
// over the whole image; no real encoder writes more than a few dozen.
constexpr int kMaxScans = 256;

struct ErrorHandler {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* handler = reinterpret_cast<ErrorHandler*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, handler->message);
    std::longjmp(handler->jump, 1);
}

// Warnings that mean picture data was lost (the file ends early or the entropy-coded data is
// damaged) are failures for us: a texture must not silently come out grey.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
        OnError(cinfo);
    default:
        break;
    }
}

void OnProgress(j_common_ptr cinfo) {
    auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && decoder->input_scan_number > kMaxScans) {
        auto* handler = reinterpret_cast<ErrorHandler*>(cinfo->err);
        std::snprintf(handler->message, sizeof handler->message, "too many scans in a progressive JPEG");
        std::longjmp(handler->jump, 1);
    }
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorHandler error;
    jpeg_progress_mgr progress;
};

bool ReadHeader(Decoder* d, const uint8_t* data, size_t size) {
    if (setjmp(d->error.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->progress.progress_monitor = OnProgress;
    d->cinfo.progress = &d->progress;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    d->cinfo.out_color_space = JCS_EXT_BGR;  // grey is repeated into the three channels
    return true;
}

bool ReadPixels(Decoder* d, Bitmap* bitmap) {
    if (setjmp(d->error.jump)) return false;
    jpeg_start_decompress(&d->cinfo);
    if (d->cinfo.output_components != 3 || int(d->cinfo.output_width) != bitmap->Width() ||
        int(d->cinfo.output_height) != bitmap->Height()) {
        std::snprintf(d->error.message, sizeof d->error.message, "unexpected decoder output");
        return false;
    }
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = bitmap->Row(int(d->cinfo.output_scanline));
        jpeg_read_scanlines(&d->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorHandler error;
    unsigned char* buffer;
    unsigned long size;
};

bool Compress(Encoder* e, const Bitmap* bitmap, int quality) {
    if (setjmp(e->error.jump)) return false;
    jpeg_create_compress(&e->cinfo);
    jpeg_mem_dest(&e->cinfo, &e->buffer, &e->size);
    e->cinfo.image_width = JDIMENSION(bitmap->Width());
    e->cinfo.image_height = JDIMENSION(bitmap->Height());
    e->cinfo.input_components = bitmap->BytesPerPixel();
    e->cinfo.in_color_space = bitmap->Format() == PixelFormat::Bits32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(bitmap->Row(int(e->cinfo.next_scanline)));
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

}  // namespace

Bitmap DecodeJpeg(const uint8_t* data, size_t size, const std::string& name, JpegInfo* info) {
    if (size == 0) throw FileError(name, "read beyond end of file");
    Decoder d{};
    d.cinfo.err = jpeg_std_error(&d.error.mgr);
    d.error.mgr.error_exit = OnError;
    d.error.mgr.emit_message = OnMessage;
    std::string failure;
    Bitmap bitmap;
    if (!ReadHeader(&d, data, size)) {
        failure = d.error.message;
    } else if (d.cinfo.image_width == 0 || d.cinfo.image_height == 0 || d.cinfo.image_width > kMaxImageSide ||
               d.cinfo.image_height > kMaxImageSide ||
               int64_t(d.cinfo.image_width) * d.cinfo.image_height > kMaxImagePixels) {
        failure = "invalid image size " + std::to_string(d.cinfo.image_width) + " x " +
                  std::to_string(d.cinfo.image_height);
    } else if (d.cinfo.jpeg_color_space != JCS_GRAYSCALE && d.cinfo.jpeg_color_space != JCS_YCbCr &&
               d.cinfo.jpeg_color_space != JCS_RGB) {
        failure = "unsupported JPEG colour space (CMYK?)";
    } else {
        if (info) *info = JpegInfo{d.cinfo.num_components, jpeg_has_multiple_scans(&d.cinfo) != 0};
        bitmap = Bitmap(int(d.cinfo.image_width), int(d.cinfo.image_height), PixelFormat::Bits24);
        if (!ReadPixels(&d, &bitmap)) failure = d.error.message;
    }
    jpeg_destroy_decompress(&d.cinfo);
    if (!failure.empty()) throw FileError(name, "JPEG: " + failure);
    return bitmap;
}

Bitmap LoadJpeg(const std::string& path, JpegInfo* info) {
    const std::vector<uint8_t> data = ReadWholeFile(path);
    return DecodeJpeg(data.data(), data.size(), path, info);
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
    if (bitmap.Empty()) throw Exception("cannot write an empty bitmap as JPEG");
    Encoder e{};
    e.cinfo.err = jpeg_std_error(&e.error.mgr);
    e.error.mgr.error_exit = OnError;
    const bool ok = Compress(&e, &bitmap, quality < 1 ? 1 : quality > 100 ? 100 : quality);
    std::vector<uint8_t> out;
    if (ok) out.assign(e.buffer, e.buffer + e.size);
    const std::string failure = e.error.message;
    jpeg_destroy_compress(&e.cinfo);
    std::free(e.buffer);
    if (!ok) throw Exception("JPEG encoding failed: " + failure);
    return out;
}

void SaveJpeg(const Bitmap& bitmap, const std::string& path, int quality) {
    std::vector<uint8_t> data;
    try {
        data = EncodeJpeg(bitmap, quality);
    } catch (const FileError&) {
        throw;
    } catch (const Exception& e) {
        throw FileError(path, e.what());
    }
    WriteFileAtomically(path, data.data(), data.size());
}

}  // namespace wendry
