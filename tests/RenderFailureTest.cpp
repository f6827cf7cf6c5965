// The engine's answer to a device call that fails: the render device says each kind of failure
// once (not once a frame, and without allocating), a texture the device cannot store or of an
// unknown type is an error naming its file, a missing TGA shows the placeholder and says so
// once, a refused shader carries the translator's reason, and the asset table stops at a render
// target that cannot be made. The device is the real one (headless llvmpipe); the failing
// calls come from test::FailingDevice in front of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "game/Assets.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "tests/support/CountingNew.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/GpuTestSupport.h"
#include "tests/support/ImageFixtures.h"

namespace wendry {
namespace {

using test::FailingDevice;

int LinesWith(const std::string& text, const std::string& part) {
    int lines = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        if (text.substr(begin, end - begin).find(part) != std::string::npos) ++lines;
        begin = end + 1;
    }
    return lines;
}

// One frame of the game's shape: a few sprites, one of them with wrap addressing, shader
// constants as the game sets them, drawn into a target and back when asked. Whether the render
// device's setters said they worked goes into `setters`.
bool Frame(TTirraRender& render, bool intoTarget) {
    render.BeginRender();
    if (intoTarget) render.RenderToTarget(true, 0);
    bool setters = render.SetTextureAddress(0, D3DTADDRESS_WRAP);
    render.AddRect(0, 8, 8, 16, 0, 0, 2, 2, 0xFFFFFFFF);
    setters &= render.SetTextureAddress(0, D3DTADDRESS_CLAMP);
    const float constants[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    setters &= render.SetVertexShaderConstants(4, &constants[0][0], 2);
    setters &= render.SetPixelShaderConstants(0, &constants[0][0], 1);
    for (int i = 0; i < 4; ++i) render.AddRect(i * 8, 0, i * 8 + 8, 8, 0, 0, 1, 1, 0xFFFFFFFF);
    if (intoTarget) render.RenderToTarget(false, 0);
    render.EndRender();
    return setters;
}

// A 64 x 64 real device, with the engine's render device on it through a FailingDevice.
class RenderFailure : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gpu.Ready()); }
    // The render device on the real device, `failing` calls failing.
    void Attach(TTirraRender& render, uint32_t failing) {
        render.Attach(new FailingDevice(gpu.render.Device, failing), 64, 64);
    }

    test::GpuTestRender gpu{test::GpuTestOptions{64, 64, 64, 64, true}};
};

TEST_F(RenderFailure, EachKindIsSaidOnceWithItsCauseAndWithoutAllocating) {
    struct Case {
        const char* name;
        uint32_t failing;
        TRenderFailure kind;
        const char* line;
        bool lockBuffer;  // the batch buffer held locked by someone else
        bool intoTarget;
        const char* initializeError;  // "" when the render device is usable
    } const cases[] = {
        {"declaration not made", FailingDevice::kCreateDeclaration, TRenderFailure::Declaration,
         "the vertex declaration was refused (error 0x8876086C)", false, false, "vertex declaration"},
        {"declaration not set", FailingDevice::kSetDeclaration, TRenderFailure::Declaration,
         "the vertex declaration was refused (error 0x8876086C)", false, false, "vertex declaration"},
        {"lock", 0, TRenderFailure::Lock, "the batch buffer could not be locked (error 0x8876086C)", true, false, ""},
        {"draw", FailingDevice::kDraw, TRenderFailure::Draw, "a draw failed (error 0x8876086C)", false, false, ""},
        {"present", FailingDevice::kPresent, TRenderFailure::Present,
         "the frame could not be presented (error 0x8876086C)", false, false, ""},
        {"target change", FailingDevice::kSetTarget, TRenderFailure::Target,
         "the render target could not be changed (error 0x8876086C)", false, true, ""},
        {"addressing", FailingDevice::kSetAddress, TRenderFailure::Sampler,
         "a texture addressing mode was refused (error 0x8876086C)", false, false, ""},
        {"shader constants", FailingDevice::kSetConstants, TRenderFailure::Constant,
         "shader constants were refused (error 0x8876086C)", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        uint64_t allocations = 0;
        {
            TTirraRender render;
            Attach(render, c.failing);
            ASSERT_NE(render.Device, nullptr);
            const std::string error = render.InitializeError();
            if (*c.initializeError) {
                EXPECT_NE(error.find(c.initializeError), std::string::npos) << error;
            } else {
                EXPECT_EQ(error, "");
            }
            if (c.intoTarget) {
                ASSERT_EQ(render.CreateRenderTarget(16, 16, 0), D3D_OK);
            }
            void* held = nullptr;
            if (c.lockBuffer) {
                ASSERT_EQ(render.VertexBuffer->Lock(0, 0, &held, 0), D3D_OK);
            }
            // The setters say false exactly when it is their own calls that fail.
            const bool settersFail = c.kind == TRenderFailure::Sampler || c.kind == TRenderFailure::Constant;
            EXPECT_EQ(Frame(render, c.intoTarget), !settersFail);
            Frame(render, c.intoTarget);
            const uint64_t before = g_allocations.load();
            for (int i = 0; i < 3; ++i) Frame(render, c.intoTarget);
            allocations = g_allocations.load() - before;
            EXPECT_TRUE(render.Reported(c.kind));
            EXPECT_EQ(render.LastResult, FailingDevice::kFailure);
            if (held) render.VertexBuffer->Unlock();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LinesWith(log, c.line), 1) << log;
        EXPECT_EQ(LinesWith(log, "Render: "), 1) << log;  // nothing else was said
        EXPECT_EQ(allocations, 0u);
    }
}

// Start-up: a failure is a message for the player; the one for a device that could not be
// made at all is the OpenGL one, a working device says nothing.
TEST_F(RenderFailure, RenderTargetCreationIsCheckedAndStopsTheAssetTable) {
    {
        testing::internal::CaptureStderr();
        TTirraRender render;
        Attach(render, FailingDevice::kCreateTarget);
        EXPECT_EQ(render.CreateRenderTarget(32, 16, 2), FailingDevice::kFailure);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(render.GetRenderTargetTexture(2), nullptr);
        EXPECT_EQ(LinesWith(log, "the 32 x 16 render target 2 could not be created (error 0x8876086C)"), 1) << log;
    }
    // The game's start-up stops with a message instead of drawing its effects from nothing.
    TTirraRender render;
    Attach(render, FailingDevice::kCreateTarget);
    Render = &render;
    try {
        LoadAssets(nullptr, false);
        ADD_FAILURE() << "no error for the render targets";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("could not create its 1024 x 768 render target (error 0x8876086C)"),
                  std::string::npos)
            << error.what();
    }
    FreeAssets();
    Render = nullptr;
    ShadersAvailable = false;
}

// A texture is an image stored on the device: whatever keeps it from being one is an error that
// names the file.
TEST_F(RenderFailure, ATextureThatCannotBeLoadedOrStoredNamesItsFile) {
    struct Case {
        const char* name;
        uint32_t failing;
        std::string file;
        int32_t width, height;
        const char* reason;
    } const cases[] = {
        {"unknown extension", 0, test::kImageFixtures + "jpeg-colour.jpeg", 9, 6, "not an image file this game reads"},
        {"no extension", 0, "readme", 4, 4, "not an image file this game reads"},
        {"device refuses the texture", FailingDevice::kCreateTexture, test::kImageFixtures + "png-rgb.png", 9, 6,
         "could not store it in a 16 x 8 texture (error 0x8876086C)"},
        {"larger than a texture can be", 0, test::kImageFixtures + "png-rgb.png", 10000, 6,
         "could not store it in a 16384 x 8 texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTirraRender render;
        Attach(render, c.failing);
        TTirraTexture texture(&render);
        try {
            texture.LoadFromFile(0, c.file, c.width, c.height, -1);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), c.file);
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST_F(RenderFailure, AMissingTgaShowsThePlaceholderAndSaysSoOnce) {
    const std::string file = "data\\texture\\no-such-file.tga";
    TTirraTexture texture(&gpu.render);
    testing::internal::CaptureStderr();
    texture.LoadFromFile(0, file, 64, 64, -1);
    const std::string log = testing::internal::GetCapturedStderr();
    // Named with this system's separators, as every file in a message is.
    EXPECT_EQ(LinesWith(log, "Texture " + DisplayPath(file) + ": the file is missing; showing the NO IMAGE placeholder"), 1)
        << log;
    EXPECT_EQ(LinesWith(log, "no-such-file"), 1) << log;
    ASSERT_EQ(texture.ItemCount, 1);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture.Items[0].Texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t corner = 0;
    std::memcpy(&corner, locked.pBits, 4);
    texture.Items[0].Texture->UnlockRect(0);
    EXPECT_EQ(corner, 0xFFFFAE00u);  // the placeholder's orange
}

// The shader a device refuses: the message (which start-up shows as it is) says the
// translator's own reason, not only that it was refused.
TEST_F(RenderFailure, ARefusedShaderCarriesTheTranslatorsReason) {
    struct Case {
        const char* name;
        const char* text;
        bool pixel;
        const char* reason;
    } const cases[] = {
        {"pixel shader", "ps_2_0\nsetp_lt p0, c0, c1\n", true, "(setp): not available in ps_2_0"},
        {"vertex shader", "vs_2_0\ndcl_position v0\nif_lt v0.x, c0.x\nendif\n", false, "(if): not available in vs_2_0"},
    };
    test::ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shader::AssembledShader assembled = shader::AssembleShader(c.text, false);
        ASSERT_TRUE(assembled.ok) << assembled.error;
        const std::string file = folder.File(std::string(c.name) + ".bin");
        const auto* bytes = reinterpret_cast<const uint8_t*>(assembled.tokens.data());
        test::WriteBytes(file, std::vector<uint8_t>(bytes, bytes + assembled.tokens.size() * 4));
        TTirraShader shader(&gpu.render);
        testing::internal::CaptureStderr();
        if (c.pixel)
            shader.LoadPixelShader(file);
        else
            shader.LoadVertexShader(file);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(shader.PixelShader, nullptr);
        EXPECT_EQ(shader.VertexShader, nullptr);
        EXPECT_NE(shader.Error.find(file), std::string::npos) << shader.Error;
        EXPECT_NE(shader.Error.find(c.reason), std::string::npos) << shader.Error;
    }
}

}  // namespace
}  // namespace wendry
