// Mip levels on the CPU with the driver's rounding (see MipChain.h).
#include "platform/gpu/MipChain.h"

#include <algorithm>

namespace wendry::gpu {
namespace {

// Halves a dimension without letting it drop below 1. For example, 5 becomes 2 and 1 stays 1.
uint32_t Half(uint32_t size) { return size > 1 ? size >> 1 : 1; }

inline uint8_t Average(unsigned a, unsigned b) { return static_cast<uint8_t>((a + b + 1) >> 1); }

}  // namespace

// This adds the levels below level 0. For example, 4 x 2 gives 2 x 1 (8 bytes), then 1 x 1 (4
// bytes), for 12 bytes in all.
size_t MipChainBytes(uint32_t width, uint32_t height) {
    size_t bytes = 0;
    while (width > 1 || height > 1) {
        width = Half(width);
        height = Half(height);
        bytes += size_t(width) * height * 4;
    }
    return bytes;
}

void MakeMipLevel(const uint8_t* parent, uint32_t width, uint32_t height, uint8_t* out) {
    const uint32_t w = Half(width), h = Half(height);
    // A dimension of 1 stays 1: the "second" texel along it is the same texel.
    const size_t stepX = width > 1 ? 4 : 0;
    // The second row of the 2 x 2 block is one parent row further on.
    const size_t stepY = height > 1 ? size_t(width) * 4 : 0;
    for (uint32_t y = 0; y < h; ++y) {
        // Each output row starts two parent rows down. With an odd size, for example 5 wide giving
        // 2, the last parent column or row is never read.
        const uint8_t* top = parent + size_t(y) * (height > 1 ? 2 : 1) * width * 4;
        for (uint32_t x = 0; x < w; ++x, out += 4) {
            const uint8_t* a = top + size_t(x) * (width > 1 ? 2 : 1) * 4;
            const uint8_t* b = a + stepX;
            const uint8_t* c = a + stepY;
            const uint8_t* d = c + stepX;
            for (int k = 0; k < 4; ++k) out[k] = Average(Average(a[k], b[k]), Average(c[k], d[k]));
        }
    }
}

// Each level is written right after the previous one, and that just-written level becomes the
// parent. The caller's buffer must hold MipChainBytes.
void MakeMipChain(const uint8_t* level0, uint32_t width, uint32_t height, uint8_t* out) {
    const uint8_t* parent = level0;
    while (width > 1 || height > 1) {
        MakeMipLevel(parent, width, height, out);
        parent = out;
        width = Half(width);
        height = Half(height);
        out += size_t(width) * height * 4;
    }
}

}  // namespace wendry::gpu
