// The asset table's start-up and shutdown on the real OpenGL device (offscreen driver): the
// size-only stand-ins of the game-logic tests carry exactly the sizes the loaded textures have,
// FreeAssets empties every entry, and a file that fails part-way through start-up is named in
// the error while everything made before it is still freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/TirraFont.h"
#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "platform/base/Exception.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

// What the game reads of a texture: the sprite size, the frame size of a sprite sheet.
struct Sizes {
    int32_t spriteWidth, spriteHeight, patternWidth, patternHeight;
    bool operator==(const Sizes&) const = default;
};

// The table's own list, so that an entry added to it is checked here too.
const std::vector<TTirraTexture**> FirstPass = FirstPassTextures();

std::vector<Sizes> SizesOfTheTable() {
    std::vector<Sizes> sizes;
    for (TTirraTexture** entry : FirstPass) {
        const TTirraTexture* t = *entry;
        EXPECT_NE(t, nullptr);
        if (t) sizes.push_back({t->SpriteWidth, t->SpriteHeight, t->PatternWidth, t->PatternHeight});
    }
    // The ship and the bullet take their collision size from the texture itself.
    for (const TTirraTexture* t : {TexShip, TexBullet})
        if (t) sizes.push_back({t->TextureWidth, t->TextureHeight, 0, 0});
    return sizes;
}

void ExpectEmpty() {
    for (TTirraTexture** entry : FirstPass) EXPECT_EQ(*entry, nullptr);
    EXPECT_EQ(Font, nullptr);
    EXPECT_EQ(TexRenderTarget, nullptr);
    EXPECT_EQ(TexBloomTarget, nullptr);
    EXPECT_EQ(ShaderNormalSpecular, nullptr);
    EXPECT_EQ(ShaderBloom, nullptr);
    EXPECT_EQ(ShaderShockwave, nullptr);
}

TEST(AssetTable, SizedStandInsCarryTheSizesOfTheLoadedTextures) {
    test::GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    Render = &gpu.render;
    LoadAssets(nullptr, false);
    EXPECT_TRUE(ShadersAvailable);
    EXPECT_NE(TexBloomTarget, nullptr);
    EXPECT_EQ(TexShip->ItemCount, 3);  // colour, normal and specular stages
    const std::vector<Sizes> loaded = SizesOfTheTable();
    FreeAssets();
    ExpectEmpty();

    CreateSizedTextures();
    EXPECT_EQ(SizesOfTheTable(), loaded);
    FreeAssets();
    ExpectEmpty();
    Render = nullptr;
    ShadersAvailable = false;
}

// A damaged texture part-way through the first pass: the error names it, and FreeAssets frees
// everything made before it (and the texture object that failed).
TEST(AssetTable, ADamagedFilePartWayIsNamedAndWhatWasMadeIsFreed) {
    const fs::path repository = fs::current_path();
    test::TempDir dir;
    const fs::path data = fs::path(dir.Path()) / "data";
    fs::create_directories(data / "texture");
    // Copies, not links: Windows makes no symbolic links for an unprivileged program.
    fs::copy(repository / "data" / "font", data / "font", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(repository / "data" / "texture"))
        if (entry.path().filename() != "meats.tga") fs::copy_file(entry.path(), data / "texture" / entry.path().filename());
    test::WriteText((data / "texture" / "meats.tga").string(), std::string("\x00\x00\x02\x00", 4));

    test::GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    Render = &gpu.render;
    fs::current_path(dir.Path());
    try {
        LoadAssets(nullptr, false);
        ADD_FAILURE() << "no error for the damaged meats.tga";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("meats.tga"), std::string::npos) << error.what();
    }
    fs::current_path(repository);
    // The entries loaded before meats.tga and its own texture object exist, none after it.
    bool reached = false;
    for (size_t i = 0; i < FirstPass.size(); ++i) {
        EXPECT_EQ(*FirstPass[i] != nullptr, !reached) << "entry " << i << " of the first pass";
        reached = reached || FirstPass[i] == &TexMeats;
    }
    EXPECT_TRUE(reached) << "TexMeats is not in the first pass";
    FreeAssets();
    ExpectEmpty();
    Render = nullptr;
    ShadersAvailable = false;
}

}  // namespace
}  // namespace wendry
