// The texel-step measure behind sampling without mip filtering: a texture counts as never
// minified only where every triangle maps at most one texel to a pixel along each screen axis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gpu/GlTexelSteps.h"

namespace wendry::gpu {
namespace {

// Each vertex is 20 bytes: the position at byte 0 and the texture coordinates at byte 12. This
// matches the layout {0, 12, sizeof(Vertex)} that both tests pass to the measure.
struct Vertex {
    float x, y, z;
    float u, v;
};

// Maps pixel coordinates to clip space, with row vectors and y pointing down: x' = 2x/w − 1, y' =
// 1 − 2y/h, w' = 1. With 64 x 64, pixel (32, 32) lands at (0, 0) and pixel (0, 0) at (−1, 1).
D3DMATRIX PixelProjection(float width, float height) {
    D3DMATRIX m{};
    m._11 = 2 / width;
    m._22 = -2 / height;
    m._33 = 1;
    m._41 = -1;
    m._42 = 1;
    m._44 = 1;
    return m;
}

// A rectangle of w x h pixels at (x, y), rotated by `degrees` about its corner, showing the
// texture coordinates u0..u1 x v0..v1: two triangles as the engine writes them.
std::vector<Vertex> Rect(float x, float y, float w, float h, float degrees, float u1 = 1, float v1 = 1) {
    // Every corner is turned about (x, y), so the edge lengths, and with them the texels per
    // pixel, stay as at 0 degrees.
    const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    auto at = [&](float dx, float dy, float u, float v) { return Vertex{x + dx * c - dy * s, y + dx * s + dy * c, 0, u, v}; };
    const Vertex p0 = at(0, 0, 0, 0), p1 = at(w, 0, u1, 0), p2 = at(0, h, 0, v1), p3 = at(w, h, u1, v1);
    // Two triangles sharing the edge p1–p2, covering the rectangle once.
    return {p0, p1, p2, p2, p1, p3};
}

// `valid` is whether the steps could be measured at all; `magnifies` is the expected answer for a
// texture of textureWidth x textureHeight.
struct Case {
    const char* name;
    std::vector<Vertex> vertices;
    D3DMATRIX transform;
    unsigned textureWidth, textureHeight;
    bool valid, magnifies;
};

TEST(GpuTexelStepsTest, MagnifiesOnlyWhereNoTriangleMinifies) {
    const D3DMATRIX pixels = PixelProjection(64, 64);
    D3DMATRIX perspective = pixels;
    // Every vertex has z = 0, so this term leaves w at 1. The case still expects no valid measure,
    // so the refusal follows from the matrix alone.
    perspective._34 = 0.5f;
    // A 16-pixel edge in vertex space covers 8 screen pixels, so 16 texels on it are 2 per pixel.
    // A 32-pixel edge covers 16 pixels, giving 1:1.
    D3DMATRIX halfSize = pixels;  // the whole frame scaled down twice
    halfSize._11 /= 2;
    halfSize._22 /= 2;
    std::vector<Vertex> withEmpty = Rect(4, 4, 16, 16, 0);
    // Three vertices at one point form a triangle of no area that spans the whole texture. The
    // case expects it not to count as minifying the quad beside it.
    withEmpty.insert(withEmpty.end(), {Vertex{5, 5, 0, 0, 0}, Vertex{5, 5, 0, 1, 1}, Vertex{5, 5, 0, 0, 1}});
    const Case cases[] = {
        {"1:1 on the pixel grid", Rect(8, 8, 16, 16, 0), pixels, 16, 16, true, true},
        {"1:1 off the grid", Rect(8.3f, 20.6f, 16, 16, 0), pixels, 16, 16, true, true},
        {"magnified 2.5 times", Rect(3, 3, 40, 40, 0), pixels, 16, 16, true, true},
        {"minified by 1 pixel in 16", Rect(8, 8, 15, 16, 0), pixels, 16, 16, true, false},
        {"1:1 across, half size down", Rect(8, 8, 16, 8, 0), pixels, 16, 16, true, false},
        {"rotated 30 degrees at 1:1", Rect(30, 10, 16, 16, 30), pixels, 16, 16, true, true},
        {"rotated 45 degrees, 1.01 texels per pixel", Rect(30, 10, 16, 16, 45, 1.01f, 1.01f), pixels, 16, 16, true,
         false},
        {"32 x 16 texture on 32 x 16 pixels", Rect(8, 8, 32, 16, 0), pixels, 32, 16, true, true},
        {"32 x 16 texture on 16 x 32 pixels", Rect(8, 8, 16, 32, 0), pixels, 32, 16, true, false},
        {"half of the texture on 8 pixels", Rect(8, 8, 8, 8, 0, 0.5f, 0.5f), pixels, 16, 16, true, true},
        {"1:1 under a transform that halves the frame", Rect(8, 8, 16, 16, 0), halfSize, 16, 16, true, false},
        {"2:1 under a transform that halves the frame", Rect(8, 8, 32, 32, 0), halfSize, 16, 16, true, true},
        {"a triangle of no area beside a 1:1 quad", withEmpty, pixels, 16, 16, true, true},
        {"perspective projection", Rect(8, 8, 16, 16, 0), perspective, 16, 16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlTexelLayout layout{0, 12, sizeof(Vertex)};
        const GlTexelSteps steps = MeasureTexelSteps(reinterpret_cast<const uint8_t*>(c.vertices.data()),
                                                     unsigned(c.vertices.size()), layout, c.transform, 64, 64);
        EXPECT_EQ(steps.valid, c.valid);
        EXPECT_EQ(steps.Magnifies(c.textureWidth, c.textureHeight), c.magnifies);
    }
}

TEST(GpuTexelStepsTest, MergedDrawsKeepTheLargestStepAndAnyUnknown) {
    const D3DMATRIX pixels = PixelProjection(64, 64);
    const GlTexelLayout layout{0, 12, sizeof(Vertex)};
    auto measure = [&](const std::vector<Vertex>& v, const D3DMATRIX& m) {
        return MeasureTexelSteps(reinterpret_cast<const uint8_t*>(v.data()), unsigned(v.size()), layout, m, 64, 64);
    };
    GlTexelSteps steps = measure(Rect(0, 0, 16, 16, 0), pixels);
    EXPECT_TRUE(steps.Magnifies(16, 16));
    // A 16 x 8 rectangle showing v from 0 to 1 steps 1/8 in v per pixel. For a texture 16 high
    // that is 2 texels per pixel, which minifies; for one 8 high it is 1, which still magnifies.
    steps.Merge(measure(Rect(0, 0, 16, 8, 0), pixels));  // minified down
    EXPECT_FALSE(steps.Magnifies(16, 16));
    EXPECT_TRUE(steps.Magnifies(16, 8));
    D3DMATRIX perspective = pixels;
    // x now feeds w, a real perspective divide.
    perspective._14 = 0.25f;
    GlTexelSteps unknown = measure(Rect(0, 0, 16, 16, 0), pixels);
    // One unknown measure makes the merged one unknown, and an unknown measure never counts as
    // magnifying, even for a 1 x 1 texture.
    unknown.Merge(measure(Rect(0, 0, 16, 16, 0), perspective));
    EXPECT_FALSE(unknown.valid);
    EXPECT_FALSE(unknown.Magnifies(1, 1));
}

}  // namespace
}  // namespace wendry::gpu
