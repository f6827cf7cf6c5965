#pragma once
// How far the texture coordinates of a draw move per screen pixel (internal to platform/gpu, no
// GL). A texture that is never minified (at most one texel per pixel along each screen axis)
// is sampled from its first level whatever the mip filter says: Direct3D and GL both magnify
// when the level of detail is 0 or below. The device then samples it without mip filtering,
// which gives the same texels and spares llvmpipe the level-of-detail work on every pixel.
#include <cstdint>

#include "platform/gpu/D3D9.h"

namespace wendry::gpu {

// The largest squared step of each texture coordinate along each screen axis, over every
// triangle of one or more draws, in texture-coordinate units per pixel. `valid` is false when
// the steps are unknown (primitives other than triangles, a projective transform).
struct GlTexelSteps {
    bool valid = true;
    float dudx2 = 0, dvdx2 = 0, dudy2 = 0, dvdy2 = 0;

    // Both draws' triangles: the larger of each step.
    void Merge(const GlTexelSteps& other);
    // Whether a texture of the given size is magnified (or drawn 1:1) everywhere: the length of
    // the texel step along x and along y is at most 1.
    bool Magnifies(unsigned width, unsigned height) const;
};

// Where the vertex data holds what the measure reads: the offsets of the position (three
// floats) and of the texture coordinate set (two floats) in each vertex.
struct GlTexelLayout {
    unsigned positionOffset, texCoordOffset, stride;
};

// Measures a triangle list (`count` vertices). `transform` is the row-vector world x view x
// projection matrix; the viewport's size turns clip space into pixels. A transform whose w is
// not constant (a perspective projection) gives invalid steps. Triangles of zero area on
// screen cover no pixel and are skipped.
GlTexelSteps MeasureTexelSteps(const uint8_t* data, unsigned count, const GlTexelLayout& layout,
                               const D3DMATRIX& transform, unsigned viewportWidth, unsigned viewportHeight);

}  // namespace wendry::gpu
