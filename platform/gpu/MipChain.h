#pragma once
// The mip chain of an AUTOGENMIPMAP texture, made on the CPU from level 0. GL's own
// glGenerateMipmap is a draw on most drivers; on a software rasteriser (llvmpipe) the first one
// in a process compiles the driver's blit programs, which cost more than every texture of the
// game together. The levels made here hold the same texels as Mesa's: each texel is the
// average of its 2 x 2 parent texels taken as two rounded halvings, first along each row, then
// between the two rows ((a + b + 1) / 2). A level one texel wide or tall averages the two
// texels it has. No GL here: tests compare it with the driver level by level.
#include <cstddef>
#include <cstdint>

namespace wendry::gpu {

// Bytes of the levels below level 0 of a width x height 4-byte-texel image, down to 1 x 1.
size_t MipChainBytes(uint32_t width, uint32_t height);

// Writes the levels below level 0 one after another into out (MipChainBytes of them): level 1,
// then level 2, ..., each tightly packed, rows top first. Texels are 4 bytes, any channel order.
void MakeMipChain(const uint8_t* level0, uint32_t width, uint32_t height, uint8_t* out);

// One level from its parent: (width >> 1) x (height >> 1), each at least 1.
void MakeMipLevel(const uint8_t* parent, uint32_t width, uint32_t height, uint8_t* out);

}  // namespace wendry::gpu
