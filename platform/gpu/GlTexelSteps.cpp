// Texture-coordinate steps per screen pixel over a draw's triangles (see GlTexelSteps.h).
#include "platform/gpu/GlTexelSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wendry::gpu {
namespace {

// A little room for the rounding of the float arithmetic here and in the driver at an exact
// 1:1 mapping: a level of detail of log2(1 + 2^-20) gives a mip weight far below the 1/256
// that could change an 8-bit texel.
constexpr double kOne = 1.0 + 1.0 / (1 << 20);

float Float(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

void GlTexelSteps::Merge(const GlTexelSteps& other) {
    valid = valid && other.valid;
    dudx2 = std::max(dudx2, other.dudx2);
    dvdx2 = std::max(dvdx2, other.dvdx2);
    dudy2 = std::max(dudy2, other.dudy2);
    dvdy2 = std::max(dvdy2, other.dvdy2);
}

bool GlTexelSteps::Magnifies(unsigned width, unsigned height) const {
    if (!valid) return false;
    const double w2 = double(width) * width, h2 = double(height) * height;
    // Each bound takes the largest u and v steps from possibly different triangles: never
    // below the true length, exact for axis-aligned rectangles (one of the two is 0).
    return w2 * dudx2 + h2 * dvdx2 <= kOne && w2 * dudy2 + h2 * dvdy2 <= kOne;
}

GlTexelSteps MeasureTexelSteps(const uint8_t* data, unsigned count, const GlTexelLayout& layout,
                               const D3DMATRIX& m, unsigned viewportWidth, unsigned viewportHeight) {
    GlTexelSteps steps;
    // Positions are (x, y, z, 1) x m; with the last column (0, 0, 0, w) every vertex has the
    // same w, and screen positions are an affine function of the position.
    if (m._14 != 0 || m._24 != 0 || m._34 != 0 || !(m._44 != 0) || !std::isfinite(m._44)) {
        steps.valid = false;
        return steps;
    }
    const double sx = 0.5 * viewportWidth / m._44, sy = 0.5 * viewportHeight / m._44;
    for (unsigned t = 0; t + 3 <= count; t += 3) {
        double x[3], y[3], u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t* vertex = data + size_t(t + k) * layout.stride;
            const uint8_t* p = vertex + layout.positionOffset;
            const double px = Float(p), py = Float(p + 4), pz = Float(p + 8);
            x[k] = (px * m._11 + py * m._21 + pz * m._31) * sx;
            y[k] = (px * m._12 + py * m._22 + pz * m._32) * sy;
            u[k] = Float(vertex + layout.texCoordOffset);
            v[k] = Float(vertex + layout.texCoordOffset + 4);
        }
        const double ex1 = x[1] - x[0], ey1 = y[1] - y[0], ex2 = x[2] - x[0], ey2 = y[2] - y[0];
        const double det = ex1 * ey2 - ex2 * ey1;
        if (det == 0) continue;  // no area, no pixels
        const double du1 = u[1] - u[0], du2 = u[2] - u[0], dv1 = v[1] - v[0], dv2 = v[2] - v[0];
        // The texture coordinates' gradient: the 2 x 2 map from the screen edges to the
        // coordinate differences along them.
        const double dudx = (du1 * ey2 - du2 * ey1) / det, dudy = (du2 * ex1 - du1 * ex2) / det;
        const double dvdx = (dv1 * ey2 - dv2 * ey1) / det, dvdy = (dv2 * ex1 - dv1 * ex2) / det;
        if (!std::isfinite(dudx) || !std::isfinite(dudy) || !std::isfinite(dvdx) || !std::isfinite(dvdy)) {
            steps.valid = false;
            return steps;
        }
        steps.dudx2 = std::max(steps.dudx2, float(dudx * dudx));
        steps.dvdx2 = std::max(steps.dvdx2, float(dvdx * dvdx));
        steps.dudy2 = std::max(steps.dudy2, float(dudy * dudy));
        steps.dvdy2 = std::max(steps.dvdy2, float(dvdy * dvdy));
    }
    return steps;
}

}  // namespace wendry::gpu
