// Draws the window icon: a dark blue disc with a soft rim and a light fighter silhouette.
#include "platform/window/WindowIcon.h"

#include <algorithm>
#include <cmath>

namespace wendry {
namespace {

uint32_t Argb(double a, double r, double g, double b) {
    auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Inside the fighter: a nose triangle, swept wings and two engine stubs, in a 0..1 square.
bool InShip(double x, double y) {
    const double dx = std::fabs(x - 0.5);
    const bool body = y > 0.12 && y < 0.86 && dx < 0.03 + 0.09 * (y - 0.12) / 0.74;
    const bool wings = y > 0.48 && y < 0.78 && dx < 0.42 * (y - 0.40) / 0.38 && dx > 0.05;
    const bool engines = y >= 0.78 && y < 0.9 && std::fabs(dx - 0.16) < 0.04;
    return body || wings || engines;
}

}  // namespace

void DrawWindowIcon(uint32_t (&pixels)[WindowIconSize * WindowIconSize]) {
    constexpr int n = WindowIconSize;
    constexpr int sub = 4;  // 4 x 4 samples per pixel smooth the edges
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            double disc = 0, ship = 0;
            for (int sy = 0; sy < sub; ++sy) {
                for (int sx = 0; sx < sub; ++sx) {
                    const double x = (px + (sx + 0.5) / sub) / n;
                    const double y = (py + (sy + 0.5) / sub) / n;
                    const double r = std::hypot(x - 0.5, y - 0.5);
                    disc += r < 0.49 ? 1 : 0;
                    ship += InShip(x, y) ? 1 : 0;
                }
            }
            disc /= sub * sub;
            ship /= sub * sub;
            const double cy = (py + 0.5) / n;
            const double r = std::hypot((px + 0.5) / n - 0.5, cy - 0.5);
            const double rim = std::clamp((r - 0.36) / 0.13, 0.0, 1.0);
            // Disc: deep blue, brighter towards the rim; ship: pale steel with a warm engine glow.
            const double dr = 0.04 + 0.10 * rim, dg = 0.06 + 0.25 * rim, db = 0.20 + 0.55 * rim;
            const double glow = cy > 0.8 ? 1.0 : 0.0;
            const double sr = 0.85 + 0.15 * glow, sg = 0.90 - 0.35 * glow, sb = 0.98 - 0.7 * glow;
            const double a = std::max(disc, ship);
            const double mix = a > 0 ? ship / a : 0;
            pixels[py * n + px] = Argb(a, dr + (sr - dr) * mix, dg + (sg - dg) * mix, db + (sb - db) * mix);
        }
    }
}

}  // namespace wendry
