// Reordering texels and vertex colours for OpenGL ES (see GlPixelOrder.h).
#include "platform/gpu/GlPixelOrder.h"

namespace wendry::gpu {

// All four bytes are read before any is written, so the swap still works when the input and output
// buffers are the same.
void BgraToRgba(const uint8_t* bgra, uint8_t* rgba, size_t texels) {
    for (size_t i = 0; i < texels; ++i, bgra += 4, rgba += 4) {
        const uint8_t b = bgra[0], g = bgra[1], r = bgra[2], a = bgra[3];
        rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = a;
    }
}

// Each row is rounded up to a multiple of 4 bytes. For example, width 5 gives 15 bytes, padded to
// 16, so a height of 2 needs 32 bytes.
size_t RgbRowsBytes(size_t width, size_t height) { return (width * 3 + 3) / 4 * 4 * height; }

void BgrxToRgbRows(const uint8_t* bgrx, uint8_t* rgb, size_t width, size_t height) {
    const size_t pitch = (width * 3 + 3) / 4 * 4;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* out = rgb + y * pitch;
        for (size_t x = 0; x < width; ++x, bgrx += 4, out += 3) {
            // The input moves 4 bytes per texel and the output 3, dropping X. Row padding bytes
            // are skipped and never written.
            out[0] = bgrx[2], out[1] = bgrx[1], out[2] = bgrx[0];
        }
    }
}

void SwapColourBytes(uint8_t* vertices, size_t count, size_t stride, size_t offset) {
    uint8_t* colour = vertices + offset;
    for (size_t i = 0; i < count; ++i, colour += stride) {
        const uint8_t b = colour[0];
        colour[0] = colour[2];
        colour[2] = b;
    }
}

}  // namespace wendry::gpu
