#pragma once
// Drawing kit of the art generator (tools/make_art.cpp): signed-distance shapes, a supersampled
// canvas that paints colour, a height field and a specular value per sample, seeded noise, and
// the conversion of the height field into a tangent-space normal map (colour = normal*0.5+0.5,
// x along the texture's U, y along V, that is down the image, z out of the sprite).
//
// Every shape is a signed distance in output pixels (negative inside), so edges come out
// anti-aliased at any scale and the same distance gives bevels and domes for the height field.
// Nothing here draws on a random generator: the noise is a pure hash of its coordinates and a
// seed, so the generated files are the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace wendry::art {

constexpr float kPi = 3.14159265358979f;

struct V2 {
    float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float Len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Straight (not premultiplied) colour, 0..1 per channel.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Color Hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
inline Color Mix(Color c, Color d, float t) {
    return {Mix(c.r, d.r, t), Mix(c.g, d.g, t), Mix(c.b, d.b, t), Mix(c.a, d.a, t)};
}
inline Color Scale(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// ---- Signed distances (output pixels, negative inside) ----

inline V2 Rotate(V2 p, V2 centre, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    V2 d = p - centre;
    return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}
// Folds the plane onto its right half: shapes drawn for x >= cx appear mirrored on the left.
inline V2 MirrorX(V2 p, float cx) { return {cx + std::fabs(p.x - cx), p.y}; }

inline float SdCircle(V2 p, V2 c, float r) { return Len(p - c) - r; }

// Ellipse with radii r, turned by angle (radians) about its centre. An approximation that is
// exact on the axes and close enough elsewhere for anti-aliasing and bevels.
inline float SdEllipse(V2 p, V2 c, V2 r, float angle = 0) {
    V2 q = Rotate(p, c, -angle) - c;
    float k = Len({q.x / r.x, q.y / r.y});
    if (k < 1e-6f) return -std::min(r.x, r.y);
    float g = Len({q.x / (r.x * r.x), q.y / (r.y * r.y)});
    return (k - 1) * k / std::max(g, 1e-6f);
}

inline float SdBox(V2 p, V2 c, V2 half, float round = 0, float angle = 0) {
    V2 q = Rotate(p, c, -angle) - c;
    V2 d = {std::fabs(q.x) - half.x + round, std::fabs(q.y) - half.y + round};
    V2 m = {std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return Len(m) + std::min(std::max(d.x, d.y), 0.0f) - round;
}

// A segment from a to b whose radius runs from ra to rb.
inline float SdCapsule(V2 p, V2 a, V2 b, float ra, float rb) {
    V2 ab = b - a;
    float l2 = std::max(Dot(ab, ab), 1e-9f);
    float t = Clamp01(Dot(p - a, ab) / l2);
    return Len(p - (a + ab * t)) - Mix(ra, rb, t);
}

inline float SdPolygon(V2 p, const std::vector<V2>& v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        V2 e = v[j] - v[i], w = p - v[i];
        V2 b = w - e * Clamp01(Dot(w, e) / std::max(Dot(e, e), 1e-9f));
        d = std::min(d, Dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A tapering stroke through the points; radius runs from r0 at the first point to r1 at the last.
inline float SdStroke(V2 p, const std::vector<V2>& pts, float r0, float r1) {
    float d = 1e9f;
    float n = float(pts.size() - 1);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        d = std::min(d, SdCapsule(p, pts[i], pts[i + 1], Mix(r0, r1, i / n), Mix(r0, r1, (i + 1) / n)));
    return d;
}

// Points of a quadratic Bezier curve, for strokes.
inline std::vector<V2> Bezier(V2 a, V2 c, V2 b, int steps = 12) {
    std::vector<V2> out;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps, u = 1 - t;
        out.push_back(a * (u * u) + c * (2 * u * t) + b * (t * t));
    }
    return out;
}

inline float SUnion(float a, float b, float k) {
    float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return Mix(b, a, h) - k * h * (1 - h);
}
inline float Cut(float a, float b) { return std::max(a, -b); }

// ---- Seeded noise ----

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
inline float Hash01(int32_t x, int32_t y, uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.0f; }

// Value noise on a lattice of the given period (in lattice cells), so it tiles seamlessly.
inline float TileNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    auto at = [&](int a, int b) {
        return Hash01(((a % period) + period) % period, ((b % period) + period) % period, seed);
    };
    return Mix(Mix(at(ix, iy), at(ix + 1, iy), tx), Mix(at(ix, iy + 1), at(ix + 1, iy + 1), tx), ty);
}
// Fractal sum of tiling noise; u, v in 0..1 tile over the unit square.
inline float TileFbm(float u, float v, int basePeriod, int octaves, uint32_t seed, float gain = 0.5f) {
    float sum = 0, amp = 1, norm = 0;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise(u * period, v * period, period, seed + 101u * o);
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return sum / norm;
}

// ---- Output images ----

// 8-bit RGBA, straight alpha, top row first.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0) {}
    uint8_t* At(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
    void Blit(const Image& src, int ox, int oy) {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                std::copy(src.At(x, y), src.At(x, y) + 4, At(ox + x, oy + y));
    }
};
inline uint8_t ToByte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

// How a shape changes the height field: nothing, replace what is under it, add to it, or raise
// it to at least the shape's own height. The profile rises from Base at the edge to Base + Amp
// at Width pixels inside; Dome rounds it like a cushion, otherwise it is a straight bevel.
struct Relief {
    enum Mode { kNone, kReplace, kAdd, kMax };
    Mode mode = kNone;
    float base = 0, amp = 0, width = 1;
    bool dome = false;
    static Relief None() { return {}; }
    static Relief Bevel(float base, float amp, float width) { return {kReplace, base, amp, width, false}; }
    static Relief Dome(float base, float amp, float width) { return {kReplace, base, amp, width, true}; }
    static Relief Groove(float depth, float width) { return {kAdd, 0, -depth, width, true}; }
    static Relief Bump(float amp, float width) { return {kAdd, 0, amp, width, true}; }
};

// Lighting baked into the colour image, so the sprites read as solid without the shader too.
struct Bake {
    float ambient = 0.62f, diffuse = 0.5f, shine = 0.35f, power = 18;
    float lx = -0.35f, ly = -0.55f, lz = 0.76f;  // toward the light: up and to the left
};

struct Resolved {
    Image color, normal, spec;
};

// A canvas of w x h output pixels, sampled ss x ss times per pixel. Coordinates are output
// pixels with (0, 0) at the top-left corner of the top-left pixel.
class Canvas {
public:
    Canvas(int w, int h, int ss = 4)
        : w_(w), h_(h), ss_(ss), W_(w * ss), H_(h * ss), rgba_(size_t(W_) * H_ * 4, 0.0f),
          height_(size_t(W_) * H_, 0.0f), spec_(size_t(W_) * H_, 0.0f) {}

    int Width() const { return w_; }
    int Height() const { return h_; }

    // Design coordinates: a shape at design point p lands at offset + p * scale.
    void SetTransform(V2 offset, float scale) {
        off_ = offset;
        scale_ = scale;
    }

    // Paints the shape sdf(p) < 0 with paint(p, d) -> Color (straight alpha), changes the height
    // field by relief and, when specular >= 0, sets the specular value under the shape.
    template <class Sdf, class Paint>
    void Fill(Sdf&& sdf, Paint&& paint, const Relief& relief = Relief::None(), float specular = -1) {
        const float px = 1.0f / ss_;
        for (int y = 0; y < H_; ++y) {
            for (int x = 0; x < W_; ++x) {
                V2 out = {(x + 0.5f) * px, (y + 0.5f) * px};
                V2 p = (out - off_) * (1.0f / scale_);
                float d = sdf(p) * scale_;
                float cov = Clamp01(0.5f - d * ss_);
                if (cov <= 0) continue;
                Color c = paint(p, d / scale_);
                float a = Clamp01(c.a) * cov;
                if (a <= 0) continue;
                size_t i = size_t(y) * W_ + x;
                float* q = &rgba_[i * 4];
                q[0] = c.r * a + q[0] * (1 - a);
                q[1] = c.g * a + q[1] * (1 - a);
                q[2] = c.b * a + q[2] * (1 - a);
                q[3] = a + q[3] * (1 - a);
                if (relief.mode != Relief::kNone) {
                    float t = Clamp01(-d / (relief.width * scale_));
                    float prof = relief.dome ? std::sqrt(std::max(0.0f, 1 - (1 - t) * (1 - t))) : Smooth(0, 1, t);
                    float hv = (relief.base + relief.amp * prof) * scale_;
                    float& h = height_[i];
                    switch (relief.mode) {
                        case Relief::kReplace: h = Mix(h, hv, a); break;
                        case Relief::kAdd: h += hv * a; break;
                        case Relief::kMax: h = std::max(h, Mix(h, hv, a)); break;
                        default: break;
                    }
                }
                if (specular >= 0) spec_[i] = Mix(spec_[i], specular, a);
            }
        }
    }

    // Adds light without covering: colour * intensity(p) is added, alpha grows by glowAlpha.
    template <class Intensity>
    void Glow(Color c, Intensity&& intensity, float glowAlpha = 1.0f) {
        const float px = 1.0f / ss_;
        for (int y = 0; y < H_; ++y)
            for (int x = 0; x < W_; ++x) {
                V2 out = {(x + 0.5f) * px, (y + 0.5f) * px};
                V2 p = (out - off_) * (1.0f / scale_);
                float k = intensity(p);
                if (k <= 0) continue;
                float* q = &rgba_[(size_t(y) * W_ + x) * 4];
                q[0] += c.r * k;
                q[1] += c.g * k;
                q[2] += c.b * k;
                q[3] = std::min(1.0f, q[3] + k * glowAlpha);
            }
    }

    // Averages the samples of each output pixel. The normal map comes from the height field
    // (bumpiness scales its slopes); the colour gets the baked light of bake.
    Resolved Resolve(float bumpiness = 1.0f, const Bake& bake = Bake()) const {
        Resolved r{Image(w_, h_), Image(w_, h_), Image(w_, h_)};
        float ll = std::sqrt(bake.lx * bake.lx + bake.ly * bake.ly + bake.lz * bake.lz);
        float lx = bake.lx / ll, ly = bake.ly / ll, lz = bake.lz / ll;
        float hx = lx, hy = ly, hz = lz + 1;  // half vector toward a viewer straight ahead
        float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        hx /= hl, hy /= hl, hz /= hl;
        const float n = float(ss_ * ss_);
        for (int oy = 0; oy < h_; ++oy)
            for (int ox = 0; ox < w_; ++ox) {
                float c[4] = {0, 0, 0, 0}, nx = 0, ny = 0, nz = 0, sp = 0;
                for (int sy = 0; sy < ss_; ++sy)
                    for (int sx = 0; sx < ss_; ++sx) {
                        int x = ox * ss_ + sx, y = oy * ss_ + sy;
                        size_t i = size_t(y) * W_ + x;
                        for (int k = 0; k < 4; ++k) c[k] += rgba_[i * 4 + k];
                        float gx = (H(x + 1, y) - H(x - 1, y)) * ss_ * 0.5f * bumpiness;
                        float gy = (H(x, y + 1) - H(x, y - 1)) * ss_ * 0.5f * bumpiness;
                        float l = std::sqrt(gx * gx + gy * gy + 1);
                        nx += -gx / l, ny += -gy / l, nz += 1 / l;
                        sp += spec_[i];
                    }
                for (float& v : c) v /= n;
                float l = std::sqrt(nx * nx + ny * ny + nz * nz);
                nx /= l, ny /= l, nz /= l;
                sp /= n;
                float a = Clamp01(c[3]);
                float dif = std::max(0.0f, nx * lx + ny * ly + nz * lz);
                float shade = bake.ambient + bake.diffuse * dif;
                float hi = bake.shine * std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), bake.power) *
                           std::max(sp, 0.15f);
                uint8_t* o = r.color.At(ox, oy);
                for (int k = 0; k < 3; ++k) {
                    float straight = a > 0 ? c[k] / a : 0;
                    o[k] = ToByte(straight * shade + hi);
                }
                o[3] = ToByte(a);
                uint8_t* m = r.normal.At(ox, oy);
                if (ToByte(a) == 0) nx = 0, ny = 0, nz = 1;
                m[0] = ToByte(nx * 0.5f + 0.5f);
                m[1] = ToByte(ny * 0.5f + 0.5f);
                m[2] = ToByte(nz * 0.5f + 0.5f);
                m[3] = ToByte(a);
                uint8_t* s = r.spec.At(ox, oy);
                s[0] = s[1] = s[2] = ToByte(sp * a);
                s[3] = 255;
            }
        return r;
    }

    // Raw access for effects that work on whole layers (glow halos around logos).
    float SampleAlpha(int x, int y) const { return rgba_[(size_t(y) * W_ + x) * 4 + 3]; }
    int SamplesWide() const { return W_; }
    int SamplesHigh() const { return H_; }
    int Supersampling() const { return ss_; }

private:
    float H(int x, int y) const {
        x = std::clamp(x, 0, W_ - 1);
        y = std::clamp(y, 0, H_ - 1);
        return height_[size_t(y) * W_ + x];
    }

    int w_, h_, ss_, W_, H_;
    V2 off_{0, 0};
    float scale_ = 1;
    std::vector<float> rgba_;  // premultiplied
    std::vector<float> height_;
    std::vector<float> spec_;
};

// A signed distance sampled on a grid: the distance field of a glyph mask or any other
// coverage picture, so text can be bevelled, outlined and lit like the vector shapes.
class DistanceGrid {
public:
    DistanceGrid() = default;
    // mask: w x h coverage in 0..1; cell: output pixels per grid cell.
    DistanceGrid(const std::vector<float>& mask, int w, int h, float cell) : w_(w), h_(h), cell_(cell), d_(mask.size()) {
        std::vector<float> in(mask.size()), out(mask.size());
        const float inf = 1e12f;
        for (size_t i = 0; i < mask.size(); ++i) {
            out[i] = mask[i] >= 0.5f ? 0 : inf;  // squared distance to the shape
            in[i] = mask[i] >= 0.5f ? inf : 0;   // squared distance to the outside
        }
        Edt(out);
        Edt(in);
        for (size_t i = 0; i < mask.size(); ++i)
            d_[i] = (std::sqrt(out[i]) - std::sqrt(in[i]) + (mask[i] >= 0.5f ? 0.5f : -0.5f)) * cell_;
    }
    // Distance at p (output pixels, grid origin at origin).
    float At(V2 p, V2 origin = {0, 0}) const {
        float gx = (p.x - origin.x) / cell_ - 0.5f, gy = (p.y - origin.y) / cell_ - 0.5f;
        int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
        float tx = gx - x0, ty = gy - y0;
        auto v = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w_ || y >= h_) {
                // Outside the grid: distance to the grid's edge plus the edge value.
                int cx = std::clamp(x, 0, w_ - 1), cy = std::clamp(y, 0, h_ - 1);
                return d_[size_t(cy) * w_ + cx] + std::hypot(float(x - cx), float(y - cy)) * cell_;
            }
            return d_[size_t(y) * w_ + x];
        };
        return Mix(Mix(v(x0, y0), v(x0 + 1, y0), tx), Mix(v(x0, y0 + 1), v(x0 + 1, y0 + 1), tx), ty);
    }

private:
    // Exact squared Euclidean distance transform (Felzenszwalb and Huttenlocher), rows then columns.
    void Edt(std::vector<float>& g) const {
        const int m = std::max(w_, h_);
        std::vector<double> f(m), z(m + 1), r(m);
        std::vector<int> v(m);
        auto pass = [&](int n) {
            int k = 0;
            v[0] = 0;
            z[0] = -1e30;
            z[1] = 1e30;
            for (int q = 1; q < n; ++q) {
                double s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
                while (s <= z[k]) {
                    --k;
                    s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
                }
                ++k;
                v[k] = q;
                z[k] = s;
                z[k + 1] = 1e30;
            }
            k = 0;
            for (int q = 0; q < n; ++q) {
                while (z[k + 1] < q) ++k;
                r[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
            }
        };
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) f[x] = g[size_t(y) * w_ + x];
            pass(w_);
            for (int x = 0; x < w_; ++x) g[size_t(y) * w_ + x] = float(std::min(r[x], 1e12));
        }
        for (int x = 0; x < w_; ++x) {
            for (int y = 0; y < h_; ++y) f[y] = g[size_t(y) * w_ + x];
            pass(h_);
            for (int y = 0; y < h_; ++y) g[size_t(y) * w_ + x] = float(std::min(r[y], 1e12));
        }
    }

    int w_ = 0, h_ = 0;
    float cell_ = 1;
    std::vector<float> d_;
};

}  // namespace wendry::art
