// The game's textures as the game reads them: every file in data/texture that the start-up
// loads exists in the format and size it is loaded with, sprite sheets have real transparency
// and keep their frames apart, the normal maps hold unit normals, the particle sheet fades to
// black at every frame edge, the background tiles, and tools/make_art reproduces the committed
// files byte for byte, the desktop icons in the hicolor sizes and the Windows icon with them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/BitmapEx.h"
#include "platform/image/JpegFile.h"
#include "platform/image/PngFile.h"

namespace wendry {
namespace {

const std::string kDir = "data/texture/";

enum class Kind { Tga32, Jpeg, PngAlpha };

struct TextureFile {
    const char* name;
    Kind kind;
    int width, height;
    int frameW, frameH;  // 0: not a sprite sheet
};

// Names, formats and sizes as the start-up loads them.
const TextureFile kFiles[] = {
    {"tirra.png", Kind::PngAlpha, 310, 310, 0, 0},   {"delvo.png", Kind::PngAlpha, 400, 100, 0, 0},
    {"ship.tga", Kind::Tga32, 64, 64, 0, 0},         {"ship_n.tga", Kind::Tga32, 64, 64, 0, 0},
    {"enemy.tga", Kind::Tga32, 256, 256, 64, 64},    {"enemy_n.tga", Kind::Tga32, 256, 256, 64, 64},
    {"enemy_s.jpg", Kind::Jpeg, 256, 256, 64, 64},   {"bullet.jpg", Kind::Jpeg, 4, 8, 0, 0},
    {"bullet_n.jpg", Kind::Jpeg, 4, 8, 0, 0},        {"bg.jpg", Kind::Jpeg, 512, 512, 0, 0},
    {"parts.jpg", Kind::Jpeg, 128, 32, 32, 32},      {"meats.tga", Kind::Tga32, 128, 128, 32, 32},
    {"meats_n.tga", Kind::Tga32, 128, 128, 32, 32},  {"hud.tga", Kind::Tga32, 128, 32, 32, 32},
};

Bitmap Load(const TextureFile& f) {
    std::string path = kDir + f.name;
    if (f.kind == Kind::Jpeg) {
        JpegInfo info;
        Bitmap b = LoadJpeg(path, &info);
        EXPECT_EQ(info.components, 3) << path << ": the loaders need colour JPEG";
        return b;
    }
    if (f.kind == Kind::PngAlpha) {
        PngInfo info;
        Bitmap b = LoadPng(path, &info);
        EXPECT_EQ(info.colorType, 6) << path << ": RGBA, 8 bits per sample";
        EXPECT_EQ(info.bitDepth, 8) << path;
        return b;
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path << " is missing (the reader would show its placeholder)";
    TBitmapEx b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.Format(), PixelFormat::Bits32) << path << ": TGA textures are 32-bit";
    return b;
}

uint8_t Alpha(const Bitmap& b, int x, int y) { return uint8_t(b.Pixel(x, y) >> 24); }
int Channel(const Bitmap& b, int x, int y, int shift) { return int((b.Pixel(x, y) >> shift) & 255); }

TEST(ArtFiles, EveryTextureLoadsWithItsSizeAndFormat) {
    for (const TextureFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        Bitmap b = Load(f);
        EXPECT_EQ(b.Width(), f.width);
        EXPECT_EQ(b.Height(), f.height);
    }
}

// Colour sheets and sprites: see-through around the shapes, solid inside, and every frame
// drawn (the HUD's fourth cell is unused). The outermost ring of each frame stays nearly clear
// so linear filtering never pulls in a neighbour.
TEST(ArtFiles, SpritesHaveRealAlphaAndSeparateFrames) {
    struct Sheet {
        const char* name;
        int frames;  // frames expected to hold a picture
    } sheets[] = {{"ship.tga", 1}, {"enemy.tga", 16}, {"meats.tga", 16}, {"hud.tga", 3}, {"tirra.png", 1}, {"delvo.png", 1}};
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        const TextureFile* f = nullptr;
        for (const TextureFile& t : kFiles)
            if (std::string(t.name) == s.name) f = &t;
        ASSERT_NE(f, nullptr);
        Bitmap b = Load(*f);
        int fw = f->frameW ? f->frameW : f->width, fh = f->frameH ? f->frameH : f->height;
        int perRow = f->width / fw;
        for (int n = 0; n < (f->width / fw) * (f->height / fh); ++n) {
            int x0 = (n % perRow) * fw, y0 = (n / perRow) * fh;
            int solid = 0, opaque = 0, clear = 0, edgeMax = 0;
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x) {
                    uint8_t a = Alpha(b, x0 + x, y0 + y);
                    opaque += a == 255;
                    solid += a >= 128;
                    clear += a == 0;
                    if (x == 0 || y == 0 || x == fw - 1 || y == fh - 1) edgeMax = std::max<int>(edgeMax, a);
                }
            if (n < s.frames) {
                EXPECT_GT(solid, fw * fh / 40) << "frame " << n << " is nearly empty";
                EXPECT_GT(opaque, 0) << "frame " << n << " has no solid part";
                EXPECT_GT(clear, fw * fh / 5) << "frame " << n << " has no transparent surround";
            } else {
                EXPECT_EQ(opaque, 0) << "frame " << n << " should be empty";
            }
            EXPECT_LT(edgeMax, 64) << "frame " << n << " touches its border";
        }
    }
}

// Normal maps: colour = normal * 0.5 + 0.5 with unit length, pointing out of the sprite
// (blue above the middle), flat where the sprite is transparent, and with real slopes
// somewhere (the lighting has bevels to show).
TEST(ArtFiles, NormalMapsHoldUnitNormals) {
    struct Pair {
        const char* normal;
        const char* color;
        int w, h;
    } pairs[] = {{"ship_n.tga", "ship.tga", 64, 64},
                 {"enemy_n.tga", "enemy.tga", 256, 256},
                 {"meats_n.tga", "meats.tga", 128, 128},
                 {"bullet_n.jpg", "bullet.jpg", 4, 8}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.normal);
        const TextureFile *fn = nullptr, *fc = nullptr;
        for (const TextureFile& t : kFiles) {
            if (std::string(t.name) == p.normal) fn = &t;
            if (std::string(t.name) == p.color) fc = &t;
        }
        Bitmap n = Load(*fn), c = Load(*fc);
        int tilted = 0;
        double worst = 0;
        bool jpeg = fn->kind == Kind::Jpeg;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                double nx = Channel(n, x, y, 16) / 127.5 - 1, ny = Channel(n, x, y, 8) / 127.5 - 1,
                       nz = Channel(n, x, y, 0) / 127.5 - 1;
                double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                worst = std::max(worst, std::fabs(len - 1));
                EXPECT_GT(nz, 0.0) << "at " << x << "," << y;
                if (std::hypot(nx, ny) > 0.3) ++tilted;
                if (!jpeg && Alpha(c, x, y) == 0) {
                    EXPECT_NEAR(nx, 0, 0.01) << "at " << x << "," << y;
                    EXPECT_NEAR(ny, 0, 0.01) << "at " << x << "," << y;
                }
            }
        EXPECT_LT(worst, jpeg ? 0.12 : 0.03);
        EXPECT_GT(tilted, p.w * p.h / 50);
    }
}

// Particles are drawn additively: each frame is bright in its middle and black at its edges.
TEST(ArtFiles, ParticleFramesGlowOnBlack) {
    Bitmap b = LoadJpeg(kDir + "parts.jpg");
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        int edge = 0, peak = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int v = Channel(b, f * 32 + x, y, 8);
                if (x < 2 || y < 2 || x > 29 || y > 29) edge = std::max(edge, v);
                peak = std::max(peak, v);
            }
        EXPECT_LE(edge, 6);
        EXPECT_GE(peak, 200);
    }
}

// The background scrolls vertically with wrap addressing (and spans the screen with U 0..1):
// the jump from its last row to its first, and last column to first, is no larger than the
// usual step between neighbouring rows or columns.
TEST(ArtFiles, BackgroundTilesWithoutSeams) {
    Bitmap b = LoadJpeg(kDir + "bg.jpg");
    auto rowStep = [&](int y1, int y2) {
        double sum = 0;
        for (int x = 0; x < 512; ++x)
            for (int s : {0, 8, 16}) sum += std::abs(Channel(b, x, y1, s) - Channel(b, x, y2, s));
        return sum / (512 * 3);
    };
    auto colStep = [&](int x1, int x2) {
        double sum = 0;
        for (int y = 0; y < 512; ++y)
            for (int s : {0, 8, 16}) sum += std::abs(Channel(b, x1, y, s) - Channel(b, x2, y, s));
        return sum / (512 * 3);
    };
    double rows = 0, cols = 0;
    for (int i = 1; i < 511; ++i) rows += rowStep(i, i + 1), cols += colStep(i, i + 1);
    rows /= 510, cols /= 510;
    EXPECT_LT(rowStep(511, 0), rows * 2 + 1);
    EXPECT_LT(colStep(511, 0), cols * 2 + 1);
    // Deep space: dark on average, with some bright stars.
    double mean = 0;
    int stars = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            mean += Channel(b, x, y, 8);
            stars += Channel(b, x, y, 8) > 180;
        }
    EXPECT_LT(mean / (512 * 512), 40);
    EXPECT_GT(stars, 50);
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
const char* const kWindowsIcon = "dist/windows/wendry.ico";

std::string DesktopIcon(int size) {
    return "dist/icons/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/org.tirrawendry.TirraWendry.png";
}

uint32_t Le(const std::vector<char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// The Windows icon lists every desktop icon size once, smallest first, each a 32-bit image
// inside the file. The 256 px entry is the 256 px desktop PNG itself; the smaller ones are
// DIBs (BGRA rows bottom-up, then the AND mask) holding exactly the desktop icon's pixels,
// with the mask set just where a pixel is fully clear.
TEST(ArtFiles, WindowsIconHoldsEveryDesktopSize) {
    const std::vector<char> ico = ReadAll(kWindowsIcon);
    ASSERT_GE(ico.size(), 6u) << kWindowsIcon;
    EXPECT_EQ(Le(ico, 0, 2), 0u);
    EXPECT_EQ(Le(ico, 2, 2), 1u) << "type 1: icon";
    const size_t count = Le(ico, 4, 2);
    ASSERT_EQ(count, std::size(kIconSizes));
    ASSERT_GE(ico.size(), 6 + 16 * count);
    size_t end = 6 + 16 * count;
    for (size_t i = 0; i < count; ++i) {
        const int size = kIconSizes[i];
        SCOPED_TRACE(size);
        const size_t e = 6 + 16 * i;
        EXPECT_EQ(Le(ico, e, 1), uint32_t(size & 255)) << "width (0 means 256)";
        EXPECT_EQ(Le(ico, e + 1, 1), uint32_t(size & 255)) << "height";
        EXPECT_EQ(Le(ico, e + 4, 2), 1u) << "planes";
        EXPECT_EQ(Le(ico, e + 6, 2), 32u) << "bits per pixel";
        const size_t bytes = Le(ico, e + 8, 4), offset = Le(ico, e + 12, 4);
        EXPECT_EQ(offset, end) << "images follow each other without gaps or overlaps";
        ASSERT_LE(offset + bytes, ico.size());
        end = offset + bytes;
        const std::vector<char> image(ico.begin() + offset, ico.begin() + offset + bytes);
        if (size == 256) {
            EXPECT_TRUE(image == ReadAll(DesktopIcon(size))) << "the 256 px entry is the desktop icon's PNG";
            continue;
        }
        const size_t maskRow = (size + 31) / 32 * 4;
        ASSERT_EQ(bytes, 40 + size_t(size) * size * 4 + maskRow * size);
        EXPECT_EQ(Le(image, 0, 4), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(Le(image, 4, 4), uint32_t(size));
        EXPECT_EQ(Le(image, 8, 4), uint32_t(2 * size)) << "colour rows and mask rows";
        EXPECT_EQ(Le(image, 14, 2), 32u);
        EXPECT_EQ(Le(image, 16, 4), 0u) << "BI_RGB";
        const Bitmap png = LoadPng(DesktopIcon(size));
        int differing = 0, badMask = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const size_t row = size_t(size - 1 - y);
                const uint32_t argb = Le(image, 40 + (row * size + x) * 4, 4);
                differing += argb != png.Pixel(x, y);
                const bool masked = (uint8_t(image[40 + size_t(size) * size * 4 + row * maskRow + x / 8]) >> (7 - x % 8)) & 1;
                badMask += masked != (Alpha(png, x, y) == 0);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(badMask, 0);
    }
    EXPECT_EQ(end, ico.size()) << "nothing after the last image";
}

// The data are made by the tool: running it again writes the same bytes as the committed files.
TEST(ArtFiles, GeneratorReproducesTheCommittedFiles) {
    // The tools directory comes from WENDRY_TOOLS, else it is the build's tools/ beside tests/.
    std::string tools;
    if (const char* env = std::getenv("WENDRY_TOOLS")) tools = env;
    std::error_code ec;
    if (tools.empty()) tools = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "tools";
    if (!std::filesystem::exists(tools + "/make_art")) GTEST_SKIP() << "make_art not found in " << tools;
    char pattern[] = "/tmp/wendry-art-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string out = pattern;
    struct Cleanup {
        std::string path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{out};
    std::string icon = out + "/WindowIcon.cpp";
    std::string icons = out + "/icons";
    std::string ico = out + "/wendry.ico";
    std::string cmd = "'" + tools + "/make_art' --out '" + out + "' --icon '" + icon + "' --icons '" + icons +
                      "' --ico '" + ico + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const TextureFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        std::vector<char> made = ReadAll(out + "/" + f.name), kept = ReadAll(kDir + f.name);
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == kept) << "regenerate with: make_art (from the repository root)";
    }
    EXPECT_TRUE(ReadAll(icon) == ReadAll("app/WindowIcon.cpp"));
    const std::vector<char> madeIco = ReadAll(ico);
    ASSERT_FALSE(madeIco.empty());
    EXPECT_TRUE(madeIco == ReadAll(kWindowsIcon)) << "regenerate with: make_art (from the repository root)";
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + "/apps/org.tirrawendry.TirraWendry.png";
        SCOPED_TRACE(name);
        const std::vector<char> made = ReadAll(icons + "/" + name);
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == ReadAll("dist/icons/" + name)) << "regenerate with: make_art (from the repository root)";
        PngInfo info;
        const Bitmap b = LoadPng(icons + "/" + name, &info);
        EXPECT_EQ(b.Width(), size);
        EXPECT_EQ(b.Height(), size);
        EXPECT_EQ(info.colorType, 6) << "desktop icons need their transparency";
    }
}

}  // namespace
}  // namespace wendry
