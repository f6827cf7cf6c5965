// make_art: draws every texture of data/texture (all but the font atlas), the window icon, the
// desktop icons and the Windows program icon.
//
//   make_art [--out DIR] [--icon FILE | --no-icon] [--icons DIR | --no-icons] [--ico FILE | --no-ico]
//   (defaults: data/texture, app/WindowIcon.cpp, dist/icons and dist/windows/wendry.ico)
//
// The desktop icons are the window icon's ship at the sizes of the hicolor theme, laid out as
// the theme's folders: DIR/<N>x<N>/apps/<application id>.png. The .ico holds the same images.
//
// Everything is procedural: shapes are signed distances painted with gradients and seeded noise
// on a supersampled canvas (tools/art_canvas.h); each shape also raises a height field, and the
// normal maps are the slopes of that field. Runs are deterministic: the same build writes the
// same bytes. Sheets and their frames:
//   enemy.tga 256x256, 64x64 frames, pattern = 4 * kind + frame. Kinds: 0 bee, 1 butterfly,
//     2 scorpion, 3 flagship. Frames 0-2 beat the wings (open, level, swept back); frame 2 is
//     also the pose of a diving alien; frame 3 is the fully tucked dive pose. The flagship is
//     drawn at pattern 12.
//   meats.tga 128x128, 32x32 frames, pattern = 4 * kind + piece: shell, wing or claw, head, leg.
//   parts.jpg 128x32, 32x32 frames on black: 0 soft glow, 1 star, 2 spark streak, 3 ring.
//   hud.tga 128x32, 32x32 frames: 0 life (a small ship), 1 small flag, 2 large flag, 3 empty.
// Normal maps hold the tangent-space normal as colour = normal * 0.5 + 0.5, x along the image's
// width, y down the image, z out of the sprite; enemy_s.jpg is the aliens' specular mask.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/art_canvas.h"
#include "tools/art_io.h"

namespace wendry::art {
namespace {

const char* const kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kFontCondBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const kFontSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

auto Solid(Color c) {
    return [c](V2, float) { return c; };
}
// Colour from a at y0 to b at y1.
auto VGrad(Color a, Color b, float y0, float y1) {
    return [=](V2 p, float) { return Mix(a, b, Clamp01((p.y - y0) / (y1 - y0))); };
}
// Darker rim of the given width inside the shape's edge.
auto Rimmed(Color inner, Color rim, float width) {
    return [=](V2, float d) { return Mix(rim, inner, Smooth(0, width, -d)); };
}

// ---------------------------------------------------------------- ship (nose up, 64 x 64)

void DrawShip(Canvas& cv) {
    const float cx = 32;
    // Engine flames below the hull, drawn first so the nozzles cover their roots.
    for (float s : {-1.0f, 1.0f}) {
        V2 n = {cx + s * 6.5f, 56.5f};
        cv.Glow(Hex(0xFF9A2A), [n](V2 p) {
            float dx = (p.x - n.x) / 2.6f, dy = (p.y - n.y) / 6.5f;
            return p.y < n.y ? 0.0f : 0.9f * std::exp(-(dx * dx + dy * dy) * 1.6f);
        }, 0.9f);
        cv.Glow(Hex(0xFFF2B0), [n](V2 p) {
            float dx = (p.x - n.x) / 1.3f, dy = (p.y - n.y) / 3.2f;
            return p.y < n.y ? 0.0f : 0.9f * std::exp(-(dx * dx + dy * dy) * 1.6f);
        }, 0.9f);
    }
    // Wings: a swept delta on each side, with wing-tip cannons.
    std::vector<V2> wing = {{cx + 3, 22}, {cx + 11, 31}, {cx + 27, 45}, {cx + 28, 52}, {cx + 20, 53}, {cx + 3, 50}};
    auto wingSd = [&](V2 p) { return SdPolygon(MirrorX(p, cx), wing) - 0.5f; };
    cv.Fill(wingSd, [](V2 p, float d) {
        Color base = Mix(Hex(0xF07A1A), Hex(0xB01C14), Clamp01((p.y - 30) / 22));
        Color rim = Hex(0x5A0E0A);
        return Mix(rim, base, Smooth(0.0f, 1.6f, -d));
    }, Relief::Bevel(1.0f, 1.6f, 2.2f), 0.75f);
    // A yellow stripe along each wing.
    cv.Fill([&](V2 p) { return SdCapsule(MirrorX(p, cx), {cx + 8, 36}, {cx + 24, 48}, 1.5f, 1.1f); },
            Solid(Hex(0xF0C030)), Relief::Bump(0.4f, 1.0f), 0.9f);
    // Panel lines and rivets on the wings.
    cv.Fill([&](V2 p) {
        V2 q = MirrorX(p, cx);
        return std::min(SdCapsule(q, {cx + 6, 43}, {cx + 19, 51}, 0.35f, 0.35f),
                        SdCapsule(q, {cx + 5, 30}, {cx + 5, 49}, 0.35f, 0.35f));
    }, Solid(Hex(0x6A1A10, 0.85f)), Relief::Groove(0.7f, 0.5f));
    for (V2 r : std::vector<V2>{{cx + 10, 45}, {cx + 14, 47.5f}, {cx + 18, 50}, {cx + 7.5f, 34}, {cx + 7.5f, 40}}) {
        cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), r, 0.75f); },
                Solid(Hex(0xFFE0B0)), Relief::Bump(0.6f, 0.75f), 1.0f);
    }
    // Wing-tip cannons.
    cv.Fill([&](V2 p) { return SdCapsule(MirrorX(p, cx), {cx + 26.5f, 36}, {cx + 26.5f, 52}, 1.6f, 2.0f); },
            VGrad(Hex(0xF4F0E8), Hex(0x8A8A96), 36, 52), Relief::Dome(1.5f, 1.6f, 1.8f), 1.0f);
    // Nozzles.
    cv.Fill([&](V2 p) { return SdBox(MirrorX(p, cx), {cx + 6.5f, 53.5f}, {2.6f, 3.5f}, 1.0f); },
            VGrad(Hex(0x9A9AA8), Hex(0x2A2A36), 50, 57), Relief::Dome(1.5f, 1.2f, 1.5f), 1.0f);
    // Fuselage: a long pointed hull, ivory with warm shading toward the tail.
    std::vector<V2> hull = {{cx, 3}, {cx + 3.2f, 11}, {cx + 5.5f, 22}, {cx + 7.5f, 34},
                            {cx + 8, 47}, {cx + 6, 55}, {cx, 57}};
    auto hullSd = [&](V2 p) { return SdPolygon(MirrorX(p, cx), hull); };
    cv.Fill(hullSd, [](V2 p, float d) {
        Color top = Hex(0xEEE4D4), bottom = Hex(0xCC9A70);
        Color base = Mix(top, bottom, Clamp01((p.y - 8) / 46));
        return Mix(Hex(0x6A4A3A), base, Smooth(0.0f, 1.4f, -d));
    }, Relief::Dome(1.0f, 4.2f, 6.5f), 0.9f);
    // Red nose band and a spine stripe.
    cv.Fill([&](V2 p) { return std::max(hullSd(p), p.y - 9.5f); }, Solid(Hex(0xE02A1A)), Relief::None(), 1.0f);
    cv.Fill([&](V2 p) { return SdCapsule(p, {cx, 36}, {cx, 52}, 1.1f, 1.6f); }, Solid(Hex(0xE8502A)),
            Relief::Bump(0.4f, 1.0f), 0.9f);
    // Hull panel seams and rivets.
    cv.Fill([&](V2 p) {
        V2 q = MirrorX(p, cx);
        return std::min(SdCapsule(q, {cx + 2.5f, 33}, {cx + 6.5f, 33}, 0.3f, 0.3f),
                        SdCapsule(q, {cx + 3.5f, 45}, {cx + 7.5f, 45}, 0.3f, 0.3f));
    }, Solid(Hex(0x7A5A48, 0.8f)), Relief::Groove(0.6f, 0.45f));
    for (V2 r : std::vector<V2>{{cx + 5, 38}, {cx + 5.5f, 49}}) {
        cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), r, 0.7f); }, Solid(Hex(0xC89070)),
                Relief::Bump(0.5f, 0.7f), 1.0f);
    }
    // Cockpit canopy: cyan glass with a highlight.
    auto canopy = [&](V2 p) { return SdEllipse(p, {cx, 23}, {3.6f, 8.0f}); };
    cv.Fill([&](V2 p) { return canopy(p) - 1.0f; }, Solid(Hex(0x3A2A30)), Relief::None(), 0.6f);
    cv.Fill(canopy, [](V2 p, float) {
        return Mix(Hex(0x9AF4FF), Hex(0x0A4A8A), Clamp01((p.y - 16) / 14));
    }, Relief::Dome(4.5f, 2.2f, 3.0f), 1.0f);
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx - 1.2f, 19.5f}, {1.0f, 2.8f}, -0.15f); },
            Solid(Hex(0xFFFFFF, 0.85f)), Relief::None(), 1.0f);
}

Resolved RenderShip(int size, V2 offset, float scale, int ss = 4) {
    Canvas cv(size, size, ss);
    cv.SetTransform(offset, scale);
    DrawShip(cv);
    return cv.Resolve(1.0f);
}

// ---------------------------------------------------------------- aliens (head up, 64 x 64)

// Wing pose of a frame: angle of the right wing from pointing right (positive sweeps it back),
// and its length factor (a wing seen edge-on looks shorter).
struct WingPose {
    float angle, length;
};
const WingPose kWingPose[4] = {{-0.55f, 0.95f}, {0.05f, 1.0f}, {0.6f, 0.92f}, {1.05f, 0.8f}};

void DrawBee(Canvas& cv, int frame) {
    const float cx = 32;
    WingPose pose = kWingPose[frame];
    // Legs under everything.
    for (int i = 0; i < 3; ++i) {
        float y = 23 + i * 4.5f;
        float swing = (frame == 3 ? 0.6f : 0.15f * (frame - 1)) * (i - 1);
        cv.Fill([&](V2 p) {
            V2 q = MirrorX(p, cx);
            V2 knee = {cx + 11, y + 2 + i * 2.0f + swing * 4};
            return SdStroke(q, {{cx + 5, y}, knee, {cx + 13, y + 8 + i * 2.5f + swing * 6}}, 1.4f, 0.9f);
        }, Solid(Hex(0x2A1A14)), Relief::Dome(0.5f, 0.6f, 0.8f), 0.3f);
    }
    // Abdomen with black and gold stripes and a stinger.
    cv.Fill([&](V2 p) { return SdCapsule(p, {cx, 52}, {cx, 59.5f}, 2.2f, 0.3f); }, Solid(Hex(0x3A2A20)),
            Relief::Dome(0.5f, 1.0f, 1.0f), 0.8f);
    auto abdomen = [&](V2 p) { return SdEllipse(p, {cx, 41}, {9.0f, 12.5f}); };
    cv.Fill(abdomen, [](V2 p, float d) {
        float band = 0.5f + 0.5f * std::sin((p.y - 33.5f) * 0.95f);
        Color gold = Mix(Hex(0xFFE24A), Hex(0xFF9A0A), Clamp01((p.y - 30) / 22));
        Color c = Mix(gold, Hex(0x22140E), Smooth(0.55f, 0.7f, band));
        return Mix(Hex(0x3A2008), c, Smooth(0.0f, 1.5f, -d));
    }, Relief::Dome(1.0f, 4.5f, 7.0f), 0.75f);
    // Furry thorax.
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 26}, {7.8f, 6.8f}) + 0.6f * Hash01(int(p.x * 3), int(p.y * 3), 7); },
            [](V2 p, float) {
                float n = Hash01(int(p.x * 4), int(p.y * 4), 11);
                return Mix(Hex(0xE8A020), Hex(0xFFD25A), n * 0.7f);
            }, Relief::Dome(1.5f, 3.0f, 5.0f), 0.15f);
    // Head, big compound eyes and mandibles.
    cv.Fill([&](V2 p) { return SdCapsule(MirrorX(p, cx), {cx + 1.5f, 9}, {cx + 3.5f, 6.5f}, 1.0f, 0.6f); },
            Solid(Hex(0x4A2A10)), Relief::Dome(1, 0.6f, 0.6f), 0.5f);
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 15}, {7.0f, 6.0f}); }, Rimmed(Hex(0x3A2414), Hex(0x1A0C06), 1.2f),
            Relief::Dome(1.5f, 3.0f, 4.0f), 0.6f);
    cv.Fill([&](V2 p) { return SdEllipse(MirrorX(p, cx), {cx + 4.4f, 14}, {3.0f, 4.4f}, 0.3f); },
            [](V2 p, float) { return Mix(Hex(0xFF3A4A), Hex(0x5A0A1A), Clamp01((p.y - 10) / 8)); },
            Relief::Dome(3.0f, 2.2f, 2.5f), 1.0f);
    cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), {cx + 3.6f, 12.2f}, 0.9f); }, Solid(Hex(0xFFFFFF, 0.9f)),
            Relief::None(), 1.0f);
    // Antennae with knobs.
    cv.Fill([&](V2 p) {
        V2 q = MirrorX(p, cx);
        return std::min(SdStroke(q, Bezier({cx + 2, 10}, {cx + 4, 3}, {cx + 9, 2}), 1.2f, 1.0f),
                        SdCircle(q, {cx + 9.2f, 2.2f}, 2.0f));
    }, Solid(Hex(0x2A1A10)), Relief::Dome(1.0f, 0.8f, 0.8f), 0.6f);
    // Two pairs of translucent wings on top.
    for (int pair = 0; pair < 2; ++pair) {
        float len = (pair == 0 ? 36.0f : 25.0f) * pose.length;
        float ang = pose.angle + (pair == 0 ? 0.0f : 0.35f);
        V2 root = {cx + 5, pair == 0 ? 23.0f : 27.0f};
        V2 dir = {std::cos(ang), std::sin(ang)};
        V2 centre = root + dir * (len * 0.5f);
        float width = len * (pair == 0 ? 0.27f : 0.3f);
        auto wingSd = [=](V2 p) { return SdEllipse(MirrorX(p, cx), centre, {len * 0.5f, width}, ang); };
        cv.Fill(wingSd, [=](V2 p, float d) {
            V2 q = MirrorX(p, cx);
            V2 l = Rotate(q, centre, -ang) - centre;
            // Glassy film with two veins along the wing and a sheen on its leading edge.
            float vein = std::min(std::fabs(l.y - width * 0.1f), std::fabs(l.y + width * 0.5f));
            Color film = Mix(Hex(0x88BCE8, 0.85f), Hex(0xC8E8FF, 0.55f), Smooth(0.3f, 1.2f, vein));
            film = Mix(film, Hex(0xFFFFFF, 0.8f), Clamp01(-l.y / width) * 0.5f);
            return Mix(Hex(0x7AB0E0, 1.0f), film, Smooth(0.0f, 1.6f, -d));
        }, Relief::Bevel(5.0f, 0.8f, 1.5f), 0.35f);
    }
}

void DrawButterfly(Canvas& cv, int frame) {
    const float cx = 32;
    const float open[4] = {1.0f, 0.8f, 0.6f, 0.42f};
    const float sweep[4] = {0.0f, 0.05f, 0.12f, 0.35f};
    float s = open[frame], sw = sweep[frame];
    // Wings seen from above: squeezing x toward the body shows them rising.
    const float span = 1.6f;  // wings reach far out to the sides
    auto wingSpace = [=](V2 p) {
        V2 q = MirrorX(p, cx);
        V2 r = {cx + (q.x - cx) / (s * span), q.y};
        return Rotate(r, {cx, 24}, -sw);
    };
    const float k = std::min(1.0f, s * span);  // distance scale of the squeezed wing space
    auto fore = [=](V2 q) {
        return SUnion(SdEllipse(q, {cx + 14, 19}, {13.5f, 9.5f}, -0.45f), SdEllipse(q, {cx + 7, 25}, {7, 5}), 3);
    };
    auto hind = [=](V2 q) { return SdEllipse(q, {cx + 11, 37}, {9.5f, 9.0f}, 0.5f); };
    // Hind wings: orange to violet with a gold spot.
    cv.Fill([=](V2 p) { return hind(wingSpace(p)) * k; }, [=](V2 p, float d) {
        V2 q = wingSpace(p);
        float t = Clamp01(Len(q - V2{cx, 30}) / 18);
        Color c = Mix(Hex(0x8A2AD8), Hex(0xFF4A9A), t);
        float spot = SdCircle(q, {cx + 13, 40}, 3.0f);
        c = Mix(Hex(0xFFC83A), c, Smooth(-0.5f, 0.5f, spot));
        return Mix(Hex(0x1A0A2A), c, Smooth(0.0f, 2.0f, -d));
    }, Relief::Bevel(1.0f, 1.2f, 2.5f), 0.35f);
    // Fore wings: magenta with a cyan eye spot and white dots along the dark edge.
    cv.Fill([=](V2 p) { return fore(wingSpace(p)) * k; }, [=](V2 p, float d) {
        V2 q = wingSpace(p);
        float t = Clamp01(Len(q - V2{cx, 22}) / 24);
        Color c = Mix(Hex(0x6A2AE0), Hex(0xFF3AB0), t);
        float eye = SdCircle(q, {cx + 16, 17}, 4.2f);
        c = Mix(Hex(0x3AF4FF), c, Smooth(-0.4f, 0.4f, eye));
        float pupil = SdCircle(q, {cx + 16, 17}, 1.8f);
        c = Mix(Hex(0x101040), c, Smooth(-0.4f, 0.4f, pupil));
        Color edge = Hex(0x1A0A2A);
        float rim = Smooth(0.0f, 2.2f, -d);
        float dots = Smooth(0.55f, 0.9f, std::sin(std::atan2(q.y - 19, q.x - cx - 14) * 9) * 0.5f + 0.5f) *
                     (1 - Smooth(0.3f, 1.4f, -d));
        return Mix(Mix(edge, Hex(0xFFFFFF), dots * 0.8f), c, rim);
    }, Relief::Bevel(1.2f, 1.4f, 2.5f), 0.4f);
    // Slender dark body, head and curled antennae.
    cv.Fill([&](V2 p) { return SdCapsule(p, {cx, 17}, {cx, 47}, 3.4f, 1.8f); }, [](V2 p, float) {
        float seg = 0.5f + 0.5f * std::sin(p.y * 1.6f);
        return Mix(Hex(0x3A1A5A), Hex(0x6A3A9A), seg * Clamp01((p.y - 26) / 6));
    }, Relief::Dome(2.0f, 2.5f, 3.0f), 0.7f);
    cv.Fill([&](V2 p) { return SdCircle(p, {cx, 13}, 4.0f); }, Rimmed(Hex(0x5A2A8A), Hex(0x1A0A2A), 1.0f),
            Relief::Dome(2.0f, 2.5f, 3.5f), 0.8f);
    cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), {cx + 2.2f, 12.0f}, 1.5f); }, Solid(Hex(0x3AF4FF)),
            Relief::Dome(4.0f, 1.0f, 1.4f), 1.0f);
    cv.Fill([&](V2 p) {
        V2 q = MirrorX(p, cx);
        return std::min(SdStroke(q, Bezier({cx + 1.5f, 10}, {cx + 3, 2}, {cx + 10, 2.5f}), 1.1f, 0.9f),
                        SdCircle(q, {cx + 10.5f, 3.2f}, 1.9f));
    }, Solid(Hex(0x2A1040)), Relief::Dome(1.0f, 0.6f, 0.8f), 0.6f);
}

void DrawScorpion(Canvas& cv, int frame) {
    const float cx = 32;
    const float clawOpen[4] = {0.55f, 0.3f, 0.08f, 0.0f};
    const float legSwing[4] = {-0.25f, 0.0f, 0.25f, 0.45f};
    const float tailSway[4] = {-2.5f, 0.0f, 2.5f, 0.0f};
    float open = clawOpen[frame];
    Color shell = Hex(0x16AE8E), shellDark = Hex(0x0A4E52), claw = Hex(0x44D8A6);
    // Four pairs of legs.
    for (int i = 0; i < 4; ++i) {
        float y = 22 + i * 4.0f;
        float a = 0.2f + i * 0.35f + legSwing[frame] * ((i & 1) ? 1 : -1);
        cv.Fill([=](V2 p) {
            V2 q = MirrorX(p, cx);
            V2 hip = {cx + 6, y};
            V2 knee = hip + V2{std::cos(a - 0.6f), std::sin(a - 0.6f)} * 11.0f;
            V2 foot = knee + V2{std::cos(a + 0.5f), std::sin(a + 0.5f)} * 9.0f;
            return SdStroke(q, {hip, knee, foot}, 1.8f, 1.0f);
        }, Solid(Hex(0x0E7A6A)), Relief::Dome(0.5f, 0.8f, 1.0f), 0.5f);
    }
    // Tail: segments curving back, ending in an orange stinger.
    float sway = tailSway[frame];
    std::vector<V2> tail = {{cx, 37}, {cx + sway * 0.3f, 42.5f}, {cx + sway * 0.7f, 47.5f}, {cx + sway, 52}};
    for (size_t i = 0; i < tail.size(); ++i) {
        float r = 4.4f - i * 0.55f;
        V2 c = tail[i];
        cv.Fill([=](V2 p) { return SdEllipse(p, c, {r, r * 0.85f}); }, Rimmed(shell, shellDark, 1.5f),
                Relief::Dome(1.0f, 2.5f, 3.0f), 0.8f);
    }
    // Stinger: an amber venom bulb and a dark hook with a bright point.
    V2 bulb = tail.back() + V2{sway * 0.3f, 4.0f};
    cv.Fill([=](V2 p) { return SdEllipse(p, bulb, {2.8f, 3.2f}); },
            [](V2 p, float) { return Mix(Hex(0xFFC060), Hex(0xC0501A), Clamp01((p.y - 56) / 5)); },
            Relief::Dome(1.0f, 1.8f, 2.0f), 1.0f);
    float hookSide = frame == 2 ? -1.0f : 1.0f;
    cv.Fill([=](V2 p) {
        return SdStroke(p, Bezier(bulb + V2{0, 2}, bulb + V2{hookSide * 1.0f, 6.5f}, bulb + V2{hookSide * 4.5f, 5.0f}, 8), 1.4f, 0.3f);
    }, [=](V2 p, float) { return Mix(Hex(0x3A0A0A), Hex(0xFF6A4A), Clamp01((p.x - bulb.x) * hookSide / 5)); },
            Relief::Dome(1.5f, 0.8f, 1.0f), 1.0f);
    // Pincers: an arm from the head, then two jaws that open and close.
    auto clawSd = [=](V2 p) {
        V2 q = MirrorX(p, cx);
        const float w = 7;  // how far the pincers reach out to the side
        float arm = SdStroke(q, {{cx + 6, 19}, {cx + 12 + w * 0.6f, 16}, {cx + 15 + w, 11}}, 2.6f, 2.4f);
        float palm = SdEllipse(q, {cx + 15.5f + w, 8.5f}, {5.0f, 4.0f}, -1.0f);
        // The fixed outer finger curls in over the top; the inner finger swings open.
        float outer = SdStroke(q, Bezier({cx + 18 + w, 7}, {cx + 19 + w, 1}, {cx + 13 + w, 0.8f}, 8), 2.2f, 0.6f);
        V2 innerTip = {cx + 12.0f + w - open * 6, 2.0f + open * 3.5f};
        float inner = SdStroke(q, Bezier({cx + 13 + w, 7}, {cx + 12.5f + w - open * 2, 4.5f}, innerTip, 6), 1.9f, 0.6f);
        return std::min(std::min(arm, palm), std::min(outer, inner));
    };
    cv.Fill(clawSd, [=](V2 p, float d) {
        Color c = Mix(claw, Hex(0x2AB0A0), Clamp01((p.y - 4) / 14));
        return Mix(shellDark, c, Smooth(0.0f, 1.2f, -d));
    }, Relief::Dome(1.0f, 2.4f, 2.6f), 0.9f);
    // Segmented abdomen and the head shield.
    for (int i = 0; i < 3; ++i) {
        float y = 26 + i * 4.5f, r = 9.2f - i * 0.9f;
        cv.Fill([=](V2 p) { return SdEllipse(p, {cx, y}, {r, 3.4f}); }, [=](V2 p, float d) {
            Color c = Mix(shell, Hex(0x6AE6C0), Clamp01(0.5f - (p.y - y) / 6));
            return Mix(shellDark, c, Smooth(0.0f, 1.4f, -d));
        }, Relief::Dome(1.0f, 3.0f, 3.5f), 0.85f);
    }
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 18}, {9.0f, 7.0f}); }, [=](V2 p, float d) {
        Color c = Mix(Hex(0x62E8BC), shell, Clamp01((p.y - 12) / 10));
        return Mix(shellDark, c, Smooth(0.0f, 1.5f, -d));
    }, Relief::Dome(1.0f, 3.5f, 4.5f), 0.95f);
    // Ridge down the back and two red eyes.
    cv.Fill([&](V2 p) { return SdCapsule(p, {cx, 14}, {cx, 36}, 0.7f, 0.5f); }, Solid(Hex(0xC8FFE8, 0.8f)),
            Relief::Bump(0.8f, 0.7f), 1.0f);
    cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), {cx + 3.2f, 15}, 1.7f); },
            Solid(Hex(0xFF2A3A)), Relief::Dome(4.5f, 1.0f, 1.5f), 1.0f);
    cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), {cx + 2.8f, 14.4f}, 0.6f); }, Solid(Hex(0xFFFFFF)),
            Relief::None(), 1.0f);
}

void DrawFlagship(Canvas& cv, int frame) {
    const float cx = 32;
    const float open[4] = {1.0f, 0.85f, 0.7f, 0.45f};
    float s = open[frame];
    Color gold = Hex(0xFFC83A), goldDark = Hex(0x8A5A0A), crimson = Hex(0xD01A3A);
    auto wingSpace = [=](V2 p) {
        V2 q = MirrorX(p, cx);
        return V2{cx + (q.x - cx) / s, q.y};
    };
    // Royal wings: crimson with gold trim and dark veins, wide and sharp-cornered.
    std::vector<V2> wing = {{cx + 4, 20}, {cx + 26, 9}, {cx + 46, 12}, {cx + 45, 22},
                            {cx + 34, 33}, {cx + 43, 44}, {cx + 24, 47}, {cx + 5, 38}};
    auto wingSd = [=](V2 p) { return (SdPolygon(wingSpace(p), wing) - 1.0f) * s; };
    cv.Fill(wingSd, [=](V2 p, float d) {
        V2 q = wingSpace(p);
        Color c = Mix(Hex(0xF0203F), Hex(0x6A0830), Clamp01((q.x - cx - 4) / 40));
        float vein = std::min(SdCapsule(q, {cx + 5, 24}, {cx + 43, 14}, 0.9f, 0.6f),
                              SdCapsule(q, {cx + 5, 30}, {cx + 38, 43}, 0.9f, 0.6f));
        c = Mix(Hex(0x4A0A1A), c, Smooth(0.0f, 0.8f, vein));
        return Mix(gold, c, Smooth(1.6f, 2.6f, -d / s));
    }, Relief::Bevel(1.0f, 1.6f, 2.5f), 0.45f);
    // Jewels on the wings.
    cv.Fill([=](V2 p) { return SdCircle(wingSpace(p), {cx + 30, 20}, 3.0f) * s; },
            Solid(Hex(0x3AD0FF)), Relief::Dome(3.0f, 1.5f, 2.0f), 1.0f);
    // Golden body with plates.
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 34}, {8.5f, 17.0f}); }, [=](V2 p, float d) {
        float plate = 0.5f + 0.5f * std::sin((p.y - 22) * 1.1f);
        Color c = Mix(gold, Hex(0xFFE890), plate * 0.6f);
        return Mix(goldDark, c, Smooth(0.0f, 1.8f, -d));
    }, Relief::Dome(1.0f, 4.0f, 6.0f), 1.0f);
    cv.Fill([&](V2 p) {
        float d = 1e9f;
        for (int i = 0; i < 4; ++i) d = std::min(d, SdCapsule(p, {cx - 6, 27.0f + i * 5}, {cx + 6, 27.0f + i * 5}, 0.35f, 0.35f));
        return d;
    }, Solid(goldDark), Relief::Groove(0.7f, 0.5f));
    // Central ruby.
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 30}, {3.2f, 4.4f}); },
            [](V2 p, float) { return Mix(Hex(0xFF6A8A), Hex(0x8A0A2A), Clamp01((p.y - 26) / 8)); },
            Relief::Dome(5.0f, 2.0f, 3.0f), 1.0f);
    // Head, eyes and crown.
    cv.Fill([&](V2 p) { return SdEllipse(p, {cx, 15}, {7.5f, 6.0f}); }, Rimmed(crimson, Hex(0x4A0818), 1.4f),
            Relief::Dome(1.5f, 3.0f, 4.0f), 0.8f);
    cv.Fill([&](V2 p) { return SdEllipse(MirrorX(p, cx), {cx + 3.8f, 16}, {2.2f, 2.6f}); },
            Solid(Hex(0xFFF4A0)), Relief::Dome(4.0f, 1.2f, 1.5f), 1.0f);
    cv.Fill([&](V2 p) { return SdCircle(MirrorX(p, cx), {cx + 3.8f, 16.3f}, 1.0f); }, Solid(Hex(0x2A0A10)),
            Relief::None(), 1.0f);
    std::vector<V2> crown = {{cx - 7, 11}, {cx - 8, 3}, {cx - 4, 7}, {cx, 1}, {cx + 4, 7}, {cx + 8, 3}, {cx + 7, 11}};
    cv.Fill([&](V2 p) { return SdPolygon(p, crown); }, [=](V2 p, float d) {
        return Mix(goldDark, Mix(Hex(0xFFF0A0), gold, Clamp01((p.y - 2) / 8)), Smooth(0.0f, 1.0f, -d));
    }, Relief::Bevel(4.0f, 1.5f, 1.5f), 1.0f);
    for (V2 g : std::vector<V2>{{cx - 8, 3}, {cx, 1.5f}, {cx + 8, 3}}) {
        cv.Fill([&](V2 p) { return SdCircle(p, g, 1.4f); }, Solid(Hex(0x6AF0FF)), Relief::Dome(5.0f, 1.0f, 1.2f), 1.0f);
    }
}

Resolved RenderAlien(int kind, int frame) {
    Canvas cv(64, 64, 4);
    // The convoy's rows are only 32 pixels apart while the frames are 64 x 64 (room to turn
    // while diving): the aliens are drawn about 30 pixels tall and wide across, centred, and
    // never touch the frame's edge, where linear filtering would mix in the neighbour.
    const float scale = 0.55f;
    cv.SetTransform({32 - 32 * scale, 32 - 32 * scale}, scale);
    switch (kind) {
        case 0: DrawBee(cv, frame); break;
        case 1: DrawButterfly(cv, frame); break;
        case 2: DrawScorpion(cv, frame); break;
        default: DrawFlagship(cv, frame); break;
    }
    Resolved r = cv.Resolve(1.0f);
    // The sprite shader adds its highlight wherever the mask is bright, even on flat parts
    // that face the light; squaring the mask keeps the broad shells from washing out while
    // eyes and jewels (mask near 1) still sparkle.
    for (size_t i = 0; i < r.spec.px.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            float v = r.spec.px[i + c] / 255.0f;
            r.spec.px[i + c] = ToByte(0.85f * v * v);
        }
    return r;
}

// ---------------------------------------------------------------- debris (32 x 32 pieces)

struct KindColors {
    Color main, light, dark, accent;
};
const KindColors kKindColors[4] = {
    {Hex(0xFFC020), Hex(0xFFF08A), Hex(0x2A1808), Hex(0xFF3A4A)},
    {Hex(0xE03AB0), Hex(0xFF9AE0), Hex(0x2A0A3A), Hex(0x3AF0FF)},
    {Hex(0x2AD0A8), Hex(0x9AFFE0), Hex(0x0A4A4A), Hex(0xFF6A2A)},
    {Hex(0xE0203A), Hex(0xFFD050), Hex(0x4A0818), Hex(0x6AF0FF)},
};

// An irregular shard: a polygon whose corners wobble by seeded noise.
std::vector<V2> Shard(V2 c, float r, int corners, uint32_t seed, float wobble = 0.45f) {
    std::vector<V2> pts;
    for (int i = 0; i < corners; ++i) {
        float a = 2 * kPi * (i + 0.3f * Hash01(i, 1, seed)) / corners;
        float rr = r * (1 - wobble + wobble * Hash01(i, 2, seed));
        pts.push_back({c.x + std::cos(a) * rr, c.y + std::sin(a) * rr});
    }
    return pts;
}

void DrawMeat(Canvas& cv, int kind, int piece) {
    const KindColors& k = kKindColors[kind];
    uint32_t seed = 1000u + kind * 17u + piece * 5u;
    V2 c = {16, 16};
    switch (piece) {
        case 0: {  // a shell plate with a crack
            auto pts = Shard(c, 12.5f, 9, seed);
            cv.Fill([&](V2 p) { return SdPolygon(p, pts); }, [&](V2 p, float d) {
                Color body = Mix(k.light, k.main, Clamp01((p.y - 6) / 18));
                return Mix(k.dark, body, Smooth(0.0f, 1.6f, -d));
            }, Relief::Dome(0.5f, 3.0f, 5.0f), 0.9f);
            cv.Fill([&](V2 p) { return std::max(SdStroke(p, {{9, 9}, {14, 15}, {13, 20}, {19, 24}}, 0.6f, 0.3f), SdPolygon(p, pts) + 0.8f); },
                    Solid(k.dark), Relief::Groove(1.0f, 0.6f));
            break;
        }
        case 1: {  // a wing or claw fragment
            if (kind == 2) {
                cv.Fill([&](V2 p) {
                    return std::min(SdCapsule(p, {9, 24}, {17, 13}, 3.5f, 3.0f),
                                    std::min(SdCapsule(p, {17, 13}, {24, 5}, 2.6f, 0.6f), SdCapsule(p, {17, 13}, {12, 5}, 2.0f, 0.5f)));
                }, Rimmed(k.light, k.dark, 1.2f), Relief::Dome(0.5f, 2.5f, 3.0f), 0.9f);
            } else {
                auto pts = Shard(c, 13.0f, 7, seed, 0.6f);
                cv.Fill([&](V2 p) { return SdPolygon(p, pts); }, [&](V2 p, float d) {
                    float vein = std::fabs(std::sin((p.x + p.y) * 0.9f));
                    Color body = Mix(kind == 0 ? Hex(0xC8F0FF) : k.main, k.light, vein * 0.5f);
                    return Mix(k.dark, body, Smooth(0.0f, 1.2f, -d));
                }, Relief::Bevel(0.5f, 1.2f, 2.0f), 0.5f);
            }
            break;
        }
        case 2: {  // part of the head with an eye
            cv.Fill([&](V2 p) { return SdCircle(p, c, 10.0f) + 1.5f * Hash01(int(p.x), int(p.y), seed); },
                    Rimmed(k.main, k.dark, 2.0f), Relief::Dome(0.5f, 3.0f, 5.0f), 0.8f);
            cv.Fill([&](V2 p) { return SdEllipse(p, {18, 14}, {5.0f, 4.0f}, 0.4f); },
                    [&](V2 p, float) { return Mix(k.accent, Scale(k.accent, 0.35f), Clamp01((p.y - 10) / 8)); },
                    Relief::Dome(3.0f, 2.0f, 3.0f), 1.0f);
            cv.Fill([&](V2 p) { return SdCircle(p, {16.5f, 12.5f}, 1.3f); }, Solid(Hex(0xFFFFFF)), Relief::None(), 1.0f);
            break;
        }
        default: {  // a bent leg
            cv.Fill([&](V2 p) { return SdStroke(p, {{6, 25}, {14, 12}, {26, 9}}, 2.8f, 1.2f); },
                    [&](V2 p, float d) { return Mix(k.dark, Mix(k.main, k.light, Clamp01((20 - p.y) / 14)), Smooth(0.0f, 1.0f, -d)); },
                    Relief::Dome(0.5f, 2.0f, 2.5f), 0.8f);
            cv.Fill([&](V2 p) { return SdCircle(p, {14, 12}, 2.6f); }, Solid(k.light), Relief::Dome(1.5f, 1.5f, 2.0f), 0.9f);
            break;
        }
    }
}

// ---------------------------------------------------------------- HUD (32 x 32 icons)

void DrawFlag(Canvas& cv, bool large) {
    float top = large ? 3.0f : 11.0f;
    float w = large ? 17.0f : 13.0f, h = large ? 12.0f : 10.0f;
    cv.Fill([&](V2 p) { return SdCapsule(p, {8, top}, {8, 29.4f}, 1.0f, 1.2f); },
            VGrad(Hex(0xFFFFFF), Hex(0x9AA0B0), top, 30), Relief::Dome(1.0f, 1.0f, 1.0f), 1.0f);
    cv.Fill([&](V2 p) { return SdCircle(p, {8, top}, 1.8f); }, Solid(Hex(0xFFE070)), Relief::Dome(1.5f, 1.0f, 1.5f), 1.0f);
    // The cloth waves: its rows shift with a sine along its length.
    auto cloth = [=](V2 p) {
        float t = Clamp01((p.x - 9) / w);
        V2 q = {p.x, p.y - std::sin(t * 5.0f) * 1.2f * t};
        if (large) return SdBox(q, {9 + w / 2, top + 1 + h / 2}, {w / 2, h / 2}, 0.8f);
        return SdPolygon(q, {{9, top + 1}, {9 + w, top + 1 + h / 2}, {9, top + 1 + h}});
    };
    cv.Fill(cloth, [=](V2 p, float d) {
        float t = Clamp01((p.x - 9) / w);
        float shade = 0.85f + 0.25f * std::cos(t * 5.0f);
        Color c = large ? Hex(0xFFC020) : Hex(0xFF3A2A);
        return Mix(large ? Hex(0x8A4A00) : Hex(0x6A0A0A), Scale(c, shade), Smooth(0.0f, 1.0f, -d));
    }, Relief::Bevel(1.0f, 0.8f, 1.5f), 0.8f);
    if (large) {
        // A red star on the large flag.
        std::vector<V2> star;
        V2 sc = {9 + w / 2, top + 1 + h / 2};
        for (int i = 0; i < 10; ++i) {
            float a = -kPi / 2 + i * kPi / 5, r = (i & 1) ? 1.8f : 4.4f;
            star.push_back({sc.x + std::cos(a) * r, sc.y + std::sin(a) * r});
        }
        cv.Fill([&](V2 p) { return SdPolygon(p, star); }, Solid(Hex(0xE0202A)), Relief::Bump(0.6f, 1.0f), 1.0f);
    }
}

// ---------------------------------------------------------------- bullet (4 x 8)

Resolved RenderBullet() {
    Canvas cv(4, 8, 8);
    cv.Fill([](V2 p) { return SdBox(p, {2, 4}, {2, 4}); }, VGrad(Hex(0xFF5A0A), Hex(0xFFB040), 0, 8),
            Relief::None(), 0.6f);
    cv.Fill([](V2 p) { return SdCapsule(p, {2, 1.6f}, {2, 6.2f}, 0.9f, 1.6f); },
            VGrad(Hex(0xFFD070), Hex(0xFFFFF0), 1, 7), Relief::Dome(0.0f, 1.6f, 1.6f), 1.0f);
    Bake flat;
    flat.ambient = 1.0f;
    flat.diffuse = 0.0f;
    flat.shine = 0.0f;
    return cv.Resolve(1.0f, flat);
}

// ---------------------------------------------------------------- particles (greyscale on black)

Image RenderParticles() {
    Image img(128, 32);
    const int ss = 4;
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float sum = 0;
                for (int sy = 0; sy < ss; ++sy)
                    for (int sx = 0; sx < ss; ++sx) {
                        float dx = x + (sx + 0.5f) / ss - 16, dy = y + (sy + 0.5f) / ss - 16;
                        float r = std::sqrt(dx * dx + dy * dy);
                        float v = 0;
                        switch (f) {
                            case 0:  // soft round glow
                                v = 0.75f * std::exp(-r * r / (2 * 5.0f * 5.0f)) + 0.35f * std::exp(-r * r / (2 * 1.8f * 1.8f));
                                break;
                            case 1: {  // four-pointed star
                                float ax = std::fabs(dx), ay = std::fabs(dy);
                                v = 0.9f * std::exp(-r * r / (2 * 1.6f * 1.6f));
                                v += 0.8f * std::exp(-ay * ay / 0.8f) * std::exp(-ax / 4.5f);
                                v += 0.8f * std::exp(-ax * ax / 0.8f) * std::exp(-ay / 4.5f);
                                float d1 = std::fabs(dx - dy) * 0.7071f, d2 = std::fabs(dx + dy) * 0.7071f;
                                v += 0.25f * (std::exp(-d1 * d1 / 0.6f) + std::exp(-d2 * d2 / 0.6f)) * std::exp(-r / 3.0f);
                                v += 0.25f * std::exp(-r * r / (2 * 4.5f * 4.5f));
                                break;
                            }
                            case 2:  // vertical spark streak with a hot head
                                v = std::exp(-dx * dx / (2 * 1.3f * 1.3f)) * std::exp(-dy * dy / (2 * 6.5f * 6.5f));
                                v += 0.5f * std::exp(-(dx * dx + (dy + 4) * (dy + 4)) / (2 * 1.6f * 1.6f));
                                v += 0.15f * std::exp(-dx * dx / (2 * 3.5f * 3.5f)) * std::exp(-dy * dy / (2 * 7.0f * 7.0f));
                                break;
                            default:  // ring
                                v = 0.95f * std::exp(-(r - 9.5f) * (r - 9.5f) / (2 * 1.3f * 1.3f));
                                v += 0.25f * std::exp(-(r - 9.5f) * (r - 9.5f) / (2 * 3.0f * 3.0f));
                                v += 0.08f * std::exp(-r * r / (2 * 6.0f * 6.0f));
                                break;
                        }
                        // Fade to black before the frame's edge so neighbours never bleed.
                        float edge = std::max(std::fabs(dx), std::fabs(dy));
                        v *= 1 - Smooth(11.0f, 14.0f, edge);
                        sum += v;
                    }
                float v = Clamp01(sum / (ss * ss));
                uint8_t* o = img.At(f * 32 + x, y);
                o[0] = o[1] = o[2] = ToByte(std::pow(v, 0.9f));
                o[3] = 255;
            }
    return img;
}

// ---------------------------------------------------------------- background (512 x 512, tiles)

Image RenderBackground() {
    const int n = 512;
    Image img(n, n);
    std::vector<float> r(n * n), g(n * n), b(n * n);
    // Faint nebula: tiling fractal noise in two colour layers over a deep blue-violet base.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
            float base = TileFbm(u, v, 2, 6, 31);
            float cloud = Smooth(0.42f, 0.78f, base);
            float wisp = Smooth(0.5f, 0.85f, TileFbm(u, v, 3, 6, 77));
            float dust = TileFbm(u, v, 8, 4, 5);
            float k = cloud * (0.55f + 0.45f * dust);
            size_t i = size_t(y) * n + x;
            float rose = Smooth(0.55f, 0.8f, TileFbm(u, v, 2, 5, 313)) * cloud;
            r[i] = 0.012f + 0.19f * k + 0.025f * wisp + 0.09f * rose;
            g[i] = 0.014f + 0.04f * k + 0.10f * wisp + 0.015f * rose;
            b[i] = 0.055f + 0.25f * k + 0.18f * wisp + 0.06f * rose;
            // Dark lanes cut through the cloud.
            float lane = Smooth(0.55f, 0.8f, TileFbm(u, v, 4, 4, 901));
            r[i] *= 1 - 0.5f * lane * cloud;
            g[i] *= 1 - 0.5f * lane * cloud;
            b[i] *= 1 - 0.4f * lane * cloud;
        }
    // Stars. The texture is stretched 2x across and 1.5x down the screen, so each star is drawn
    // narrower than tall to come out round.
    auto star = [&](float sx, float sy, float radius, float bright, Color tint, bool glint) {
        int reach = int(radius * 6) + 2;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                int px = int(std::floor(sx)) + dx, py = int(std::floor(sy)) + dy;
                float fx = (px + 0.5f - sx) / 0.75f, fy = py + 0.5f - sy;
                float d2 = fx * fx + fy * fy;
                float v = bright * std::exp(-d2 / (2 * radius * radius));
                if (glint) {
                    v += 0.5f * bright * std::exp(-fy * fy / 0.35f) * std::exp(-std::fabs(fx) / (radius * 2.5f));
                    v += 0.5f * bright * std::exp(-fx * fx / 0.35f) * std::exp(-std::fabs(fy) / (radius * 2.5f));
                }
                if (v < 1e-4f) continue;
                size_t i = size_t(((py % n) + n) % n) * n + size_t(((px % n) + n) % n);
                r[i] += v * tint.r;
                g[i] += v * tint.g;
                b[i] += v * tint.b;
            }
    };
    const Color tints[4] = {Hex(0xBFD4FF), Hex(0xFFFFFF), Hex(0xFFE8C0), Hex(0xFFC0A0)};
    for (int i = 0; i < 900; ++i) {
        float sx = Hash01(i, 1, 4242) * n, sy = Hash01(i, 2, 4242) * n;
        float m = Hash01(i, 3, 4242);
        float bright = 0.12f + 0.9f * std::pow(m, 6.0f);
        float radius = 0.45f + 0.5f * std::pow(m, 4.0f);
        Color tint = tints[Hash(i, 4, 4242) % 4];
        star(sx, sy, radius, bright, tint, false);
    }
    for (int i = 0; i < 14; ++i) {
        float sx = Hash01(i, 5, 99) * n, sy = Hash01(i, 6, 99) * n;
        star(sx, sy, 0.9f + 0.4f * Hash01(i, 7, 99), 0.9f, tints[Hash(i, 8, 99) % 4], true);
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            size_t i = size_t(y) * n + x;
            // A little ordered noise breaks the gradients' banding in the 8-bit file.
            float dither = (Hash01(x, y, 3) - 0.5f) / 255.0f;
            uint8_t* o = img.At(x, y);
            o[0] = ToByte(r[i] + dither);
            o[1] = ToByte(g[i] + dither);
            o[2] = ToByte(b[i] + dither);
            o[3] = 255;
        }
    return img;
}

// ---------------------------------------------------------------- logos

// Renders text that fits in maxWidth, shrinking the size when needed.
PlacedText FitText(const char* font, const std::string& text, float size, float maxWidth, float cx, float baseY,
                   float tracking = 0) {
    PlacedText t = PlaceText(font, text, size, cx, baseY, tracking);
    if (t.width > maxWidth) t = PlaceText(font, text, size * maxWidth / t.width * 0.98f, cx, baseY, tracking);
    return t;
}

// Glowing, outlined, bevelled metal lettering.
void DrawTitleText(Canvas& cv, const PlacedText& t, Color top, Color bottom, Color outline, Color glow, float y0,
                   float y1, float glowRadius) {
    cv.Fill([&](V2 p) { return t.At(p) - glowRadius; }, [&](V2, float d) {
        float k = std::exp(-(d + glowRadius) / (glowRadius * 0.35f));
        return WithAlpha(glow, glow.a * Clamp01(k));
    });
    cv.Fill([&](V2 p) { return t.At(p) - 2.2f; }, Solid(outline), Relief::Bevel(0, 1, 1));
    cv.Fill([&](V2 p) { return t.At(p); }, [&](V2 p, float d) {
        Color c = Mix(top, bottom, Clamp01((p.y - y0) / (y1 - y0)));
        // A bright horizon line across the letters, as on polished chrome.
        float hz = (p.y - Mix(y0, y1, 0.52f));
        c = Mix(c, Scale(bottom, 0.55f), Smooth(-0.6f, 0.6f, hz) * 0.6f);
        return Mix(Scale(c, 0.7f), c, Smooth(0.0f, 1.2f, -d));
    }, Relief::Bevel(1.0f, 2.5f, 2.5f), 1.0f);
}

Image RenderEngineLogo() {
    Canvas cv(310, 310, 3);
    const V2 c = {155, 112};
    // Outer halo.
    cv.Glow(Hex(0x2A6AFF), [&](V2 p) {
        float r = Len(p - c);
        return 0.35f * std::exp(-std::pow(std::max(0.0f, r - 60) / 26, 2.0f));
    }, 0.35f);
    // Orbit ring behind the planet (its upper half).
    const float tilt = -0.32f;
    auto ring = [&](V2 p) {
        float outer = SdEllipse(p, c, {118, 30}, tilt), inner = SdEllipse(p, c, {106, 23}, tilt);
        return Cut(outer, inner);
    };
    auto ringPaint = [&](V2 p, float) {
        V2 l = Rotate(p, c, -tilt) - c;
        float t = Clamp01(0.5f + l.x / 236);
        return Mix(Hex(0x8AF0FF), Hex(0xFFFFFF), 1 - std::fabs(t - 0.4f) * 2);
    };
    auto ringBack = [&](V2 p) {
        V2 l = Rotate(p, c, -tilt) - c;
        return std::max(ring(p), l.y);
    };
    auto ringFront = [&](V2 p) {
        V2 l = Rotate(p, c, -tilt) - c;
        return std::max(ring(p), -l.y);
    };
    cv.Fill(ringBack, [&](V2 p, float d) { return Scale(ringPaint(p, d), 0.6f); }, Relief::Dome(0, 1.5f, 3), 0.8f);
    // Planet: deep blue sphere lit from the upper left, with cloud bands.
    cv.Fill([&](V2 p) { return SdCircle(p, c, 66); }, [&](V2 p, float) {
        V2 q = (p - c) * (1.0f / 66);
        float lit = Clamp01(0.55f - 0.45f * q.x - 0.55f * q.y);
        float band = 0.5f + 0.5f * std::sin(q.y * 11 + 1.5f * std::sin(q.x * 3));
        Color base = Mix(Hex(0x06143A), Hex(0x2A8AF0), lit);
        base = Mix(base, Mix(Hex(0x103A8A), Hex(0x8AE0FF), lit), band * 0.35f);
        float rim = Smooth(0.8f, 1.0f, Len(q));
        return Mix(base, Hex(0x6AD8FF), rim * 0.6f * (1 - lit));
    }, Relief::Dome(0, 20, 60), 0.6f);
    // The letter T standing out of the planet.
    PlacedText t = PlaceText(kFontBold, "T", 96, c.x, c.y + 34);
    cv.Fill([&](V2 p) { return t.At(p) - 3; }, Solid(Hex(0x041030, 0.85f)), Relief::None());
    cv.Fill([&](V2 p) { return t.At(p); }, [&](V2 p, float d) {
        Color col = Mix(Hex(0xFFFFFF), Hex(0x9ADCFF), Clamp01((p.y - (c.y - 36)) / 72));
        return Mix(Hex(0x6AA0D0), col, Smooth(0.0f, 1.5f, -d));
    }, Relief::Bevel(20, 3, 3), 1.0f);
    cv.Fill(ringFront, ringPaint, Relief::Dome(20, 1.5f, 3), 1.0f);
    // A small moon riding the ring.
    V2 moon = Rotate(c + V2{-88, 17}, c, tilt);
    cv.Fill([&](V2 p) { return SdCircle(p, moon, 7); }, [&](V2 p, float) {
        return Mix(Hex(0xFFFFFF), Hex(0x6A8AB0), Clamp01((p.x - moon.x + p.y - moon.y) / 12 + 0.4f));
    }, Relief::Dome(20, 3, 7), 1.0f);
    // Wordmark.
    PlacedText word = FitText(kFontBold, "TIRRA", 70, 290, 155, 262, 0.06f);
    DrawTitleText(cv, word, Hex(0xFFFFFF), Hex(0x4A9AE0), Hex(0x061838), Hex(0x3A8AFF, 0.55f), 212, 262, 10);
    PlacedText sub = FitText(kFontSans, "E N G I N E", 22, 220, 155, 296, 0.1f);
    cv.Fill([&](V2 p) { return sub.At(p) - 1.5f; }, Solid(Hex(0x061838, 0.8f)));
    cv.Fill([&](V2 p) { return sub.At(p); }, Solid(Hex(0x8AE8FF)), Relief::Bevel(0, 1, 1), 1.0f);
    Bake bake;
    bake.ambient = 0.8f;
    bake.diffuse = 0.3f;
    bake.shine = 0.25f;
    return cv.Resolve(0.6f, bake).color;
}

Image RenderStudioLogo() {
    Canvas cv(400, 100, 3);
    // Emblem: a golden comet badge.
    const V2 e = {52, 50};
    cv.Glow(Hex(0xFF8A2A), [&](V2 p) { return 0.4f * std::exp(-std::pow(std::max(0.0f, Len(p - e) - 30) / 12, 2.0f)); },
            0.4f);
    cv.Fill([&](V2 p) { return SdCircle(p, e, 38); }, Rimmed(Hex(0x3A1A0A), Hex(0xFFD070), 2.0f),
            Relief::Dome(0, 4, 6), 0.8f);
    cv.Fill([&](V2 p) { return SdCircle(p, e, 33); }, [&](V2 p, float) {
        V2 q = (p - e) * (1.0f / 33);
        return Mix(Hex(0x2A0A3A), Hex(0x8A2A5A), Clamp01(0.5f + 0.5f * (q.x - q.y)));
    }, Relief::Dome(0, 2, 4), 0.5f);
    // Comet tail sweeping from the lower left.
    cv.Fill([&](V2 p) { return Cut(SdCircle(p, e + V2{-4, 6}, 26), SdCircle(p, e + V2{-10, 13}, 24)); },
            [&](V2 p, float) { return Mix(Hex(0xFFF0A0), Hex(0xFF5A1A), Clamp01((e.x + 10 - p.x) / 34)); },
            Relief::Dome(2, 1.5f, 2), 1.0f);
    std::vector<V2> star;
    V2 sc = e + V2{9, -9};
    for (int i = 0; i < 8; ++i) {
        float a = -kPi / 2 + i * kPi / 4, r = (i & 1) ? 3.6f : 15.0f;
        star.push_back({sc.x + std::cos(a) * r, sc.y + std::sin(a) * r});
    }
    cv.Glow(Hex(0xFFE8A0), [&](V2 p) { return 0.8f * std::exp(-Dot(p - sc, p - sc) / 40); }, 0.6f);
    cv.Fill([&](V2 p) { return SdPolygon(p, star); }, Solid(Hex(0xFFFFFF)), Relief::Bevel(3, 2, 2), 1.0f);
    // Wordmark and tag line.
    PlacedText word = FitText(kFontCondBold, "WENDRY TEAM", 44, 290, 245, 58, 0.03f);
    DrawTitleText(cv, word, Hex(0xFFF4C0), Hex(0xFF7A1A), Hex(0x2A0A08), Hex(0xFF5A1A, 0.45f), 26, 58, 6);
    cv.Fill([&](V2 p) { return SdBox(p, {245, 69}, {140, 0.9f}); }, [&](V2 p, float) {
        return WithAlpha(Hex(0xFFB040), 1 - Smooth(60, 140, std::fabs(p.x - 245)));
    });
    PlacedText tag = FitText(kFontSans, "G A M E   S T U D I O", 15, 280, 245, 90, 0.08f);
    cv.Fill([&](V2 p) { return tag.At(p) - 1.2f; }, Solid(Hex(0x1A0808, 0.8f)));
    cv.Fill([&](V2 p) { return tag.At(p); }, Solid(Hex(0xFFE0C0)), Relief::None(), 1.0f);
    Bake bake;
    bake.ambient = 0.8f;
    bake.diffuse = 0.3f;
    bake.shine = 0.25f;
    return cv.Resolve(0.6f, bake).color;
}

// ---------------------------------------------------------------- window icon

// The icon's pixels as a source file of the game (app/WindowIcon.cpp); app/WindowIcon.h declares
// them, with the size, which this image must have.
void WriteIcon(const std::string& path, const Image& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw FileError(path, "cannot create file");
    std::fprintf(f,
                 "// The window's icon: the player's ship, RGBA bytes, top row first.\n"
                 "// Generated by tools/make_art; regenerate rather than edit.\n"
                 "#include \"app/WindowIcon.h\"\n"
                 "\n"
                 "namespace wendry {\n"
                 "\n"
                 "const unsigned char kWindowIconRgba[kWindowIconWidth * kWindowIconHeight * 4] = {\n");
    for (size_t i = 0; i < img.px.size(); ++i)
        std::fprintf(f, "%s%u,%s", (i % 16 == 0) ? "    " : "", unsigned(img.px[i]), (i % 16 == 15) ? "\n" : " ");
    std::fprintf(f, "};\n\n}  // namespace wendry\n");
    if (std::fclose(f) != 0) throw FileError(path, "write failed");
}

const int kDesktopIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
const char* const kApplicationId = "org.tirrawendry.TirraWendry";

// The ship at one of the icon sizes. Small icons take more samples per pixel, so the outline
// stays smooth at 16 x 16.
Image RenderAppIcon(int size) {
    const int samples = size < 64 ? 8 : 4;
    return RenderShip(size, {0, 0}, size / 64.0f, samples).color;
}

void WriteDesktopIcons(const std::string& folder, const std::vector<Image>& icons) {
    for (const Image& icon : icons) {
        const std::string dir = folder + "/" + std::to_string(icon.w) + "x" + std::to_string(icon.h) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error) throw FileError(dir, "cannot create folder: " + error.message());
        WritePng(dir + "/" + kApplicationId + ".png", icon, true);
    }
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// One icon image as Windows stores it in a .ico: a BITMAPINFOHEADER (its height counts the colour
// rows and the mask rows together), the 32-bit BGRA rows bottom-up with straight alpha, then
// the 1-bit AND mask, bottom-up, rows padded to 4 bytes, set where the pixel is fully clear.
// Windows since XP draws from the alpha channel; the mask serves the few readers that do not.
std::vector<uint8_t> IconDib(const Image& img) {
    const uint32_t maskRow = uint32_t((img.w + 31) / 32 * 4);
    const uint32_t colourBytes = uint32_t(img.w) * img.h * 4, maskBytes = maskRow * img.h;
    std::vector<uint8_t> out;
    PutLe(out, 40, 4);              // biSize
    PutLe(out, img.w, 4);           // biWidth
    PutLe(out, 2 * img.h, 4);       // biHeight: colour and mask
    PutLe(out, 1, 2);               // biPlanes
    PutLe(out, 32, 2);              // biBitCount
    PutLe(out, 0, 4);               // biCompression: BI_RGB
    PutLe(out, colourBytes + maskBytes, 4);
    PutLe(out, 0, 4);               // pixels per metre, x and y
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);               // colours used, important
    PutLe(out, 0, 4);
    for (int y = img.h - 1; y >= 0; --y)
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* p = img.At(x, y);
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = img.h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < img.w; ++x)
            if (img.At(x, y)[3] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The Windows icon (embedded in wendry.exe and shown by the installer): every icon size in one
// .ico, smallest first. Sizes below 256 are DIBs, which every Windows and resource compiler
// reads; the 256 px image is PNG-compressed, as Vista and later expect it, and is the very bytes
// of the 256 px desktop icon.
void WriteWindowsIcon(const std::string& path, const std::vector<Image>& icons) {
    std::vector<std::vector<uint8_t>> images;
    for (const Image& icon : icons) images.push_back(icon.w >= 256 ? EncodePng(path, icon, true) : IconDib(icon));
    std::vector<uint8_t> out;
    PutLe(out, 0, 2);  // reserved
    PutLe(out, 1, 2);  // type: icon
    PutLe(out, uint32_t(icons.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * icons.size());
    for (size_t i = 0; i < icons.size(); ++i) {
        out.push_back(uint8_t(icons[i].w & 255));  // 0 stands for 256
        out.push_back(uint8_t(icons[i].h & 255));
        out.push_back(0);  // palette colours: none
        out.push_back(0);  // reserved
        PutLe(out, 1, 2);  // planes
        PutLe(out, 32, 2); // bits per pixel
        PutLe(out, uint32_t(images[i].size()), 4);
        PutLe(out, offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    if (error) throw FileError(parent.string(), "cannot create folder: " + error.message());
    WriteBytes(path, out);
}

int Run(const std::string& out, const std::string& iconPath, const std::string& desktopIcons,
        const std::string& windowsIcon) {
    auto file = [&](const char* name) { return out + "/" + name; };

    // Ship and the window icon (the same drawing).
    Resolved ship = RenderShip(64, {0, 0}, 1.0f);
    WriteTga(file("ship.tga"), ship.color);
    WriteTga(file("ship_n.tga"), ship.normal);
    if (!iconPath.empty()) WriteIcon(iconPath, ship.color);
    if (!desktopIcons.empty() || !windowsIcon.empty()) {
        std::vector<Image> icons;
        for (int size : kDesktopIconSizes) icons.push_back(RenderAppIcon(size));
        if (!desktopIcons.empty()) WriteDesktopIcons(desktopIcons, icons);
        if (!windowsIcon.empty()) WriteWindowsIcon(windowsIcon, icons);
    }

    // Alien sheet, its normal map and specular mask.
    Image enemy(256, 256), enemyN(256, 256), enemyS(256, 256);
    for (int kind = 0; kind < 4; ++kind)
        for (int frame = 0; frame < 4; ++frame) {
            Resolved r = RenderAlien(kind, frame);
            enemy.Blit(r.color, frame * 64, kind * 64);
            enemyN.Blit(r.normal, frame * 64, kind * 64);
            enemyS.Blit(r.spec, frame * 64, kind * 64);
        }
    WriteTga(file("enemy.tga"), enemy);
    WriteTga(file("enemy_n.tga"), enemyN);
    WriteJpg(file("enemy_s.jpg"), enemyS, 95);

    // Debris sheet: one row per alien kind.
    Image meats(128, 128), meatsN(128, 128);
    for (int kind = 0; kind < 4; ++kind)
        for (int piece = 0; piece < 4; ++piece) {
            Canvas cv(32, 32, 4);
            // Pieces about half an alien's size.
            cv.SetTransform({16 - 16 * 0.72f, 16 - 16 * 0.72f}, 0.72f);
            DrawMeat(cv, kind, piece);
            Resolved r = cv.Resolve(1.0f);
            meats.Blit(r.color, piece * 32, kind * 32);
            meatsN.Blit(r.normal, piece * 32, kind * 32);
        }
    WriteTga(file("meats.tga"), meats);
    WriteTga(file("meats_n.tga"), meatsN);

    // HUD icons.
    Image hud(128, 32);
    hud.Blit(RenderShip(32, {2.0f, 1.0f}, 0.44f, 6).color, 0, 0);
    for (int i = 1; i <= 2; ++i) {
        Canvas cv(32, 32, 6);
        DrawFlag(cv, i == 2);
        hud.Blit(cv.Resolve(1.0f).color, i * 32, 0);
    }
    WriteTga(file("hud.tga"), hud);

    Resolved bullet = RenderBullet();
    WriteJpg(file("bullet.jpg"), bullet.color, 98);
    WriteJpg(file("bullet_n.jpg"), bullet.normal, 98);

    WriteJpg(file("parts.jpg"), RenderParticles(), 95);
    WriteJpg(file("bg.jpg"), RenderBackground(), 94);
    WritePng(file("tirra.png"), RenderEngineLogo(), true);
    WritePng(file("delvo.png"), RenderStudioLogo(), true);
    return 0;
}

}  // namespace
}  // namespace wendry::art

int main(int argc, char** argv) {
    std::string out = "data/texture", icon = "app/WindowIcon.cpp", icons = "dist/icons",
                ico = "dist/windows/wendry.ico";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--icon" && i + 1 < argc) {
            icon = argv[++i];
        } else if (a == "--no-icon") {
            icon.clear();
        } else if (a == "--icons" && i + 1 < argc) {
            icons = argv[++i];
        } else if (a == "--no-icons") {
            icons.clear();
        } else if (a == "--ico" && i + 1 < argc) {
            ico = argv[++i];
        } else if (a == "--no-ico") {
            ico.clear();
        } else {
            std::fprintf(stderr,
                         "usage: make_art [--out DIR] [--icon FILE | --no-icon] [--icons DIR | --no-icons]\n"
                         "                [--ico FILE | --no-ico]\n");
            return 2;
        }
    }
    try {
        return wendry::art::Run(out, icon, icons, ico);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_art: %s\n", e.what());
        return 1;
    }
}
