// Decoding speed of the image readers on a 512 x 512 picture held in memory, and the whole
// texture-loading path (file read, decode, texel copy) on the game's own texture files.
// Textures load once at start-up, so these figures say how long start-up spends on images.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/BitmapEx.h"
#include "engine/TextureImage.h"
#include "engine/TirraTexture.h"
#include "platform/image/BmpFile.h"
#include "platform/image/JpegFile.h"
#include "platform/image/PngFile.h"

namespace {

using namespace wendry;

constexpr int kSide = 512;

// Smooth shapes with a soft alpha edge, like a sprite: compresses like real art does.
const Bitmap& Picture() {
    static const Bitmap picture = [] {
        Bitmap b(kSide, kSide, PixelFormat::Bits32);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double d = std::hypot(x - kSide / 2.0, y - kSide / 2.0) / (kSide / 2.0);
                const uint32_t a = d >= 1 ? 0 : uint32_t(255 * (1 - d * d));
                const uint32_t r = uint32_t(128 + 127 * std::sin(x * 0.05)), g = uint32_t(y / 2), b2 = uint32_t((x ^ y) & 0xFF);
                b.SetPixel(x, y, a << 24 | r << 16 | g << 8 | b2);
            }
        return b;
    }();
    return picture;
}

void SetBytes(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
    state.counters["pixels"] = kSide * kSide;
}

void BM_DecodeTga(benchmark::State& state) {
    TBitmapEx source;
    static_cast<Bitmap&>(source) = Picture();
    const std::vector<uint8_t> file = source.EncodeTga();
    for (auto _ : state) {
        TBitmapEx b;
        b.LoadTgaFromMemory(file.data(), file.size(), "bench.tga");
        benchmark::DoNotOptimize(b.Data());
    }
    SetBytes(state);
}
BENCHMARK(BM_DecodeTga);

void BM_DecodeBmp(benchmark::State& state) {
    const std::vector<uint8_t> file = EncodeBmp(Picture());
    for (auto _ : state) benchmark::DoNotOptimize(DecodeBmp(file.data(), file.size(), "bench.bmp"));
    SetBytes(state);
}
BENCHMARK(BM_DecodeBmp);

void BM_DecodePng(benchmark::State& state) {
    const std::vector<uint8_t> file = EncodePng(Picture());
    state.counters["file_bytes"] = double(file.size());
    for (auto _ : state) benchmark::DoNotOptimize(DecodePng(file.data(), file.size(), "bench.png"));
    SetBytes(state);
}
BENCHMARK(BM_DecodePng);

void BM_DecodeJpeg(benchmark::State& state) {
    const std::vector<uint8_t> file = EncodeJpeg(Picture(), 90);
    state.counters["file_bytes"] = double(file.size());
    for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(file.data(), file.size(), "bench.jpg"));
    SetBytes(state);
}
BENCHMARK(BM_DecodeJpeg);

// The loader's whole path for one game texture into memory laid out like a locked level.
void BM_LoadTextureFile(benchmark::State& state, const char* file, int width, int height) {
    std::vector<uint8_t> level(size_t(NextPow2(width)) * NextPow2(height) * 4);
    const TexelTarget target{level.data(), NextPow2(width) * 4, NextPow2(width), NextPow2(height)};
    const TextureImageKind kind = TextureImageKindOf(file);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeIntoTexels(kind, file, width, height, -1, target));
}
BENCHMARK_CAPTURE(BM_LoadTextureFile, enemy_tga, "data/texture/enemy.tga", 256, 256);
BENCHMARK_CAPTURE(BM_LoadTextureFile, background_jpg, "data/texture/bg.jpg", 512, 512);
BENCHMARK_CAPTURE(BM_LoadTextureFile, logo_png, "data/texture/tirra.png", 310, 310);
BENCHMARK_CAPTURE(BM_LoadTextureFile, font_bmp, "data/texture/fnt34.bmp", 256, 256);

}  // namespace
