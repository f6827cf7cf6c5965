// What start-up relies on in the GL device: mip chains made on the CPU hold the same texels as
// the driver's glGenerateMipmap, level by level; a managed texture that freed its CPU copy
// hands out the same texels when locked again (whole, a sub-rectangle, read-only); and linked
// programs come back from the on-disk program cache, while a damaged, foreign, stale or
// oversized cache file is ignored and written again, and one a start died while using is
// deleted unread.
#include "platform/gpu/GlApi.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/TirraTexture.h"
#include "platform/base/FileStream.h"
#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlProgramBinaryCache.h"
#include "platform/gpu/MipChain.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ShaderGlHarness.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

// --- mip chains ---

struct MipCase {
    const char* name;
    uint32_t width, height;
    int pattern;  // 0 random, 1 stripes of 0 and 255, 2 a ramp where every rounding shows
};

uint8_t Texel(int pattern, std::mt19937& random, uint32_t x, uint32_t y, int channel) {
    switch (pattern) {
    case 1: return (x + y + uint32_t(channel)) & 1 ? 255 : 0;
    case 2: return uint8_t(x * 3 + y * 5 + uint32_t(channel) * 7);
    default: return uint8_t(random());
    }
}

class MipChainTest : public ::testing::TestWithParam<MipCase> {};

TEST_P(MipChainTest, SameTexelsAsTheDriversGeneratedLevels) {
    const MipCase& c = GetParam();
    test::ShaderGlHarness gl;  // a bare GL 3.3 context
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    std::mt19937 random(c.width * 131 + c.height);
    std::vector<uint8_t> level0(size_t(c.width) * c.height * 4);
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x)
            for (int k = 0; k < 4; ++k) level0[(size_t(y) * c.width + x) * 4 + size_t(k)] = Texel(c.pattern, random, x, y, k);

    std::vector<uint8_t> chain(gpu::MipChainBytes(c.width, c.height));
    gpu::MakeMipChain(level0.data(), c.width, c.height, chain.data());

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    uint32_t levels = 1;
    for (uint32_t size = std::max(c.width, c.height); size > 1; size >>= 1) ++levels;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(c.width), GLsizei(c.height), 0, GL_BGRA, GL_UNSIGNED_BYTE, level0.data());
    glGenerateMipmap(GL_TEXTURE_2D);

    size_t offset = 0;
    for (uint32_t l = 1; l < levels; ++l) {
        const uint32_t w = std::max(1u, c.width >> l), h = std::max(1u, c.height >> l);
        std::vector<uint8_t> driver(size_t(w) * h * 4);
        glGetTexImage(GL_TEXTURE_2D, GLint(l), GL_BGRA, GL_UNSIGNED_BYTE, driver.data());
        ASSERT_LE(offset + driver.size(), chain.size());
        const std::vector<uint8_t> ours(chain.begin() + std::ptrdiff_t(offset), chain.begin() + std::ptrdiff_t(offset + driver.size()));
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) differing += ours[i] != driver[i];
        EXPECT_EQ(differing, 0u) << "level " << l << " (" << w << " x " << h << ")";
        offset += driver.size();
    }
    EXPECT_EQ(offset, chain.size());
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MipChainTest,
    ::testing::Values(MipCase{"square_random", 64, 64, 0}, MipCase{"square_stripes", 32, 32, 1},
                      MipCase{"wide_ramp", 128, 16, 2}, MipCase{"tall_random", 8, 64, 0},
                      MipCase{"one_row", 16, 1, 0}, MipCase{"one_column", 1, 16, 2},
                      MipCase{"two_by_two", 2, 2, 0}, MipCase{"font_sized", 256, 256, 0},
                      MipCase{"wide_random", 512, 128, 0}),
    [](const ::testing::TestParamInfo<MipCase>& info) { return std::string(info.param.name); });

// --- CPU copies of managed textures ---

uint32_t Argb(int x, int y) { return 0x80000000u | uint32_t(x * 0x010203 + y * 0x030201); }

TEST(TextureCopyTest, LockAfterTheCopyWasFreedGivesTheUploadedTexels) {
    test::GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DDevice9* device = gpu.render.Device;
    struct Case {
        const char* name;
        DWORD usage;
        UINT levels;
    };
    for (const Case c : {Case{"plain", 0, 1}, Case{"autogen", D3DUSAGE_AUTOGENMIPMAP, 0}, Case{"chain", 0, 3},
                         Case{"dynamic", D3DUSAGE_DYNAMIC, 1}}) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(32, 16, c.levels, c.usage, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        const UINT levels = texture->GetLevelCount();
        for (UINT l = 0; l < levels; ++l) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(l, &locked, nullptr, 0), D3D_OK);
            for (int y = 0; y < int(16 >> l); ++y)
                for (int x = 0; x < int(32 >> l); ++x)
                    static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = Argb(x, y) + l;
            ASSERT_EQ(texture->UnlockRect(l), D3D_OK);
        }
        // A sub-rectangle of level 0 written, the rest must stay.
        RECT rect{4, 2, 8, 5};
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
        static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678u;
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        for (const DWORD flags : {DWORD(D3DLOCK_READONLY), DWORD(0)}) {
            for (UINT l = 0; l < levels; ++l) {
                ASSERT_EQ(texture->LockRect(l, &locked, nullptr, flags), D3D_OK);
                for (int y = 0; y < int(16 >> l); ++y)
                    for (int x = 0; x < int(32 >> l); ++x) {
                        const uint32_t expected = l == 0 && x == 4 && y == 2 ? 0x12345678u : Argb(x, y) + l;
                        ASSERT_EQ(static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x], expected)
                            << "level " << l << " texel " << x << ", " << y;
                    }
                ASSERT_EQ(texture->UnlockRect(l), D3D_OK);
            }
        }
        texture->Release();
    }
}

// --- the on-disk program cache ---

using gpu::GlProgramBinary;
using gpu::GlProgramBinaryCache;

TEST(ProgramCacheFileTest, OnlyAWholeFileForThisDriverIsRead) {
    const std::vector<GlProgramBinary> programs = {{1, 2, 0x10, {1, 2, 3}}, {3, 4, 0x10, std::vector<uint8_t>(300, 7)}};
    const std::vector<uint8_t> file = gpu::SerializeProgramBinaries("driver A\n", programs);
    std::vector<GlProgramBinary> read;
    ASSERT_TRUE(gpu::ParseProgramBinaries(file, "driver A\n", read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].bytes, programs[1].bytes);
    EXPECT_EQ(read[0].pixelHash, 2u);
    EXPECT_FALSE(gpu::ParseProgramBinaries(file, "driver B\n", read)) << "another driver's programs";
    EXPECT_TRUE(read.empty());
    for (size_t length = 0; length < file.size(); ++length) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(gpu::ParseProgramBinaries(cut, "driver A\n", read)) << "cut at " << length;
    }
    for (size_t at = 0; at < file.size(); ++at) {
        std::vector<uint8_t> damaged = file;
        damaged[at] ^= 0x20;
        EXPECT_FALSE(gpu::ParseProgramBinaries(damaged, "driver A\n", read)) << "byte " << at << " changed";
    }
}

// Each start is a device of its own, with the cache file set before it is made, as the game's
// start sets it; it draws a texture with the fixed-function stages and checks the pixels.
class ProgramCacheTest : public ::testing::Test {
protected:
    void TearDown() override { SetWendryProgramCacheFile(""); }

    std::string File() const { return (std::filesystem::path(dir_.Path()) / "cache" / "programs.cache").string(); }
    std::string Mark() const { return File() + ".inuse"; }

    struct Start {
        uint32_t loaded = 0, stored = 0;
        bool readFromFile = false;
        std::string driver;
        bool markedAtDraw = false;     // the in-use mark, once the first draw is done but not presented
        bool markedAfterFrames = false;  // and after `frames` more presented frames
        uint64_t bytesRead = 0;        // from the cache file
    };
    // `frames` frames are presented after the first; `atDraw` runs once it is drawn, before it is
    // presented: the moment a driver crashing on a stored binary would end the process.
    Start Run(int frames = 0, const std::function<void()>& atDraw = {}) {
        SetWendryProgramCacheFile(File().c_str());
        Start start;
        {
            test::GpuTestRender gpu;
            EXPECT_TRUE(gpu.Ready());
            if (!gpu.Ready()) return start;
            IDirect3DTexture9* raw = test::MakeTexture(gpu.render.Device, 8, 8, [](int x, int y) {
                return 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30);
            });
            TTirraTexture texture(&gpu.render);
            texture.AssignTexture(raw, 8, 8);
            gpu.Clear(0xFF102030);
            gpu.render.BeginRender();
            texture.Draw(10, 20, 0xFFFFFFFF);
            const std::vector<uint8_t> pixels = gpu.ReadBack();
            EXPECT_EQ(test::GpuTestRender::Pixel(pixels, 1024, 13, 25), 0xFF000000u | 90u << 16 | 150u);
            EXPECT_EQ(test::GpuTestRender::Pixel(pixels, 1024, 5, 5), 0xFF102030u);
            const bool markedAtDraw = FileExists(Mark());
            if (atDraw) atDraw();
            gpu.render.EndRender();
            for (int frame = 0; frame < frames; ++frame) {
                gpu.render.BeginRender();
                texture.Draw(10, 20, 0xFFFFFFFF);
                gpu.render.EndRender();
            }
            const GlProgramBinaryCache& cache = GlProgramBinaryCache::Shared();
            if (!cache.Enabled()) return start;
            start = {cache.Loaded(), cache.Stored(), cache.ReadFromFile(), cache.Driver(), markedAtDraw,
                     FileExists(Mark()), cache.BytesRead()};
        }  // the device is released here, which writes the file
        return start;
    }
    test::TempDir dir_;
};

TEST_F(ProgramCacheTest, TheSecondStartLinksNothingFromSource) {
    const Start first = Run();
    if (first.driver.empty()) GTEST_SKIP() << "this driver offers no program binaries";
    EXPECT_FALSE(first.readFromFile);
    EXPECT_EQ(first.loaded, 0u);
    EXPECT_GE(first.stored, 1u);
    ASSERT_TRUE(FileExists(File()));
    const Start second = Run();
    EXPECT_TRUE(second.readFromFile);
    EXPECT_GE(second.loaded, 1u);
    EXPECT_EQ(second.bytesRead, std::filesystem::file_size(File()));
    EXPECT_EQ(second.stored, 0u) << "a program was linked from source again";
}

TEST_F(ProgramCacheTest, ADamagedForeignOrStaleFileIsIgnoredAndWrittenAgain) {
    const Start first = Run();
    if (first.driver.empty()) GTEST_SKIP() << "this driver offers no program binaries";
    const std::vector<uint8_t> good = ReadWholeFile(File());
    std::vector<GlProgramBinary> programs;
    ASSERT_TRUE(gpu::ParseProgramBinaries(good, first.driver, programs));
    std::vector<GlProgramBinary> stale = programs;
    for (GlProgramBinary& program : stale) std::fill(program.bytes.begin(), program.bytes.end(), uint8_t(0x5A));
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not ours", std::vector<uint8_t>(100, 'x')},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 9)},
        {"one bit changed", flipped},
        {"another driver", gpu::SerializeProgramBinaries("Another GPU\n", programs)},
        {"binaries the driver refuses", gpu::SerializeProgramBinaries(first.driver, stale)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileAtomically(File(), c.bytes.data(), c.bytes.size());
        const Start start = Run();
        EXPECT_EQ(start.loaded, 0u);
        EXPECT_GE(start.stored, 1u);
        std::vector<GlProgramBinary> rewritten;
        EXPECT_TRUE(gpu::ParseProgramBinaries(ReadWholeFile(File()), first.driver, rewritten)) << "not written again";
        // And the rewritten file serves the next start.
        EXPECT_GE(Run().loaded, 1u);
    }
}

// A cache larger than any of ours is refused by its size, before a byte of it is read, and
// replaced by a good one.
TEST_F(ProgramCacheTest, AnOversizedFileIsRefusedUnread) {
    const Start first = Run();
    if (first.driver.empty()) GTEST_SKIP() << "this driver offers no program binaries";
    constexpr uint64_t kOversized = (uint64_t(64) << 20) + 1;  // one byte over the 64 MB limit
    std::filesystem::resize_file(File(), kOversized);           // sparse: costs no disk
    const Start start = Run();
    EXPECT_FALSE(start.readFromFile);
    EXPECT_EQ(start.loaded, 0u);
    EXPECT_EQ(start.bytesRead, 0u) << "the file was read to be refused";
    std::vector<GlProgramBinary> rewritten;
    EXPECT_TRUE(gpu::ParseProgramBinaries(ReadWholeFile(File()), first.driver, rewritten)) << "not written again";
    EXPECT_GE(Run().loaded, 1u);
}

// Stored binaries are marked in use on disk from before the driver sees them until frames drawn
// with them have been presented. A start that died in between (a driver crashing on a binary
// that passed every check of ours) leaves the mark, and the next start deletes the file unread,
// links from source and writes it anew, instead of crashing again on every start.
TEST_F(ProgramCacheTest, AStartThatDiedUsingTheCacheMakesTheNextDeleteItUnread) {
    const Start first = Run();
    if (first.driver.empty()) GTEST_SKIP() << "this driver offers no program binaries";
    EXPECT_FALSE(first.markedAtDraw) << "nothing loaded from the file, nothing to mark";
    EXPECT_FALSE(FileExists(Mark()));

    const Start trusted = Run(GlProgramBinaryCache::kFramesToTrust);
    EXPECT_GE(trusted.loaded, 1u);
    EXPECT_TRUE(trusted.markedAtDraw) << "binaries in the driver's hands, no frame presented: not marked";
    EXPECT_FALSE(trusted.markedAfterFrames) << "still marked after the first frames were presented";

    // What a start that died at its first draw leaves behind: its cache file and its mark.
    const std::string leftMark = (std::filesystem::path(dir_.Path()) / "left-mark").string();
    const Start died = Run(0, [&] { std::filesystem::copy_file(Mark(), leftMark); });
    EXPECT_TRUE(died.markedAtDraw);
    EXPECT_FALSE(FileExists(Mark())) << "the device's release clears the mark";
    std::filesystem::copy_file(leftMark, Mark());

    const Start after = Run(GlProgramBinaryCache::kFramesToTrust);
    EXPECT_FALSE(after.readFromFile) << "a cache a start died using was read again";
    EXPECT_EQ(after.loaded, 0u);
    EXPECT_GE(after.stored, 1u);
    EXPECT_FALSE(FileExists(Mark()));
    std::vector<GlProgramBinary> rewritten;
    EXPECT_TRUE(gpu::ParseProgramBinaries(ReadWholeFile(File()), first.driver, rewritten)) << "not written again";
    EXPECT_GE(Run().loaded, 1u) << "the new file serves the next start";

    // Deleted at once, not only at the next save: a start that dies again before writing it
    // leaves nothing to trust.
    std::filesystem::copy_file(leftMark, Mark());
    const Start deletedAtOnce = Run(0, [&] { EXPECT_FALSE(FileExists(File())); });
    EXPECT_EQ(deletedAtOnce.loaded, 0u);
}

}  // namespace
}  // namespace wendry
