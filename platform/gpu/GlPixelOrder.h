#pragma once
// Byte orders between Direct3D and OpenGL ES (internal to platform/gpu). Direct3D keeps texels
// and vertex colours as B, G, R, A bytes; desktop OpenGL takes them as they are (GL_BGRA), ES
// 3.0 only as R, G, B, A or R, G, B. These reorder a run of texels on the CPU, into a buffer the
// caller reuses, so that an upload costs no allocation once the buffer has grown.
#include <cstddef>
#include <cstdint>

namespace wendry::gpu {

// B, G, R, A texels to R, G, B, A (the same buffer may be both).
void BgraToRgba(const uint8_t* bgra, uint8_t* rgba, size_t texels);
// B, G, R, X texels to R, G, B (X8R8G8B8 without its unused byte), rows of `width` texels
// packed at 4-byte alignment as GL_UNPACK_ALIGNMENT 4 reads them.
void BgrxToRgbRows(const uint8_t* bgrx, uint8_t* rgb, size_t width, size_t height);
// Bytes an R, G, B image of this size takes at 4-byte row alignment.
size_t RgbRowsBytes(size_t width, size_t height);
// Swaps bytes 0 and 2 of the 4-byte colour at `offset` in each of `count` vertices of `stride`
// bytes (D3DCOLOR to the R, G, B, A order an ES attribute reads).
void SwapColourBytes(uint8_t* vertices, size_t count, size_t stride, size_t offset);

}  // namespace wendry::gpu
