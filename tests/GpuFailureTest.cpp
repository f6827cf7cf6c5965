// Failures of the GL device reach the caller as errors and are said once on stderr with their
// cause. The device runs on the real context (headless llvmpipe); the results GL and SDL give
// for texture storage, framebuffer completeness, linking, making the context current and the
// swap interval are replaced through GlDriverChecks, one at a time, to make each fail.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/GlPresenter.h"
#include "tests/support/GpuTestSupport.h"

namespace wendry {
namespace {

// Lines of `text` that contain `part`.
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

// The faults, each a stand-in for one GL or SDL call.
GLenum OutOfMemory() { return GL_OUT_OF_MEMORY; }
GLenum Incomplete(GLenum) { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT; }
GLint NotLinked(GLuint) { return GL_FALSE; }
int NotCurrent(void*, void*) { return -1; }
int Refused(int) { return -1; }
int Accepted(int) { return 0; }

// Replaces the checks for its lifetime.
class ChecksGuard {
public:
    explicit ChecksGuard(const std::function<void(gpu::GlDriverChecks&)>& change) {
        checks_ = gpu::DefaultDriverChecks();
        change(checks_);
        gpu::SetDriverChecks(&checks_);
    }
    ~ChecksGuard() { gpu::SetDriverChecks(nullptr); }
    ChecksGuard(const ChecksGuard&) = delete;
    ChecksGuard& operator=(const ChecksGuard&) = delete;

private:
    gpu::GlDriverChecks checks_{};
};

struct Vertex {
    float x, y, z;
    D3DCOLOR color;
};
constexpr D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

// A 64 x 64 back buffer on the engine's render device; positions in clip space.
class GpuFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu.Ready());
        device = gpu.render.Device;
        ASSERT_EQ(device->CreateVertexDeclaration(kElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
        D3DMATRIX identity{};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &identity), D3D_OK);
    }
    void TearDown() override {
        if (declaration) declaration->Release();
    }
    HRESULT Quad(D3DCOLOR color) {
        const Vertex v[6] = {{-1, 1, 0, color}, {1, 1, 0, color}, {-1, -1, 0, color},
                             {-1, -1, 0, color}, {1, 1, 0, color}, {1, -1, 0, color}};
        return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
    }
    uint32_t Centre() {
        std::vector<uint8_t> rgba;
        EXPECT_EQ(device->ReadPixels(nullptr, rgba, nullptr, nullptr), D3D_OK);
        return test::GpuTestRender::Pixel(rgba, 64, 32, 32);
    }

    test::GpuTestRender gpu{test::GpuTestOptions{64, 64, 64, 64, true}};
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// Device creation: each failure gets its own result and its own words, for the log and for the
// player (the engine's start-up message).
TEST(GpuDeviceCreation, EachFailureHasItsOwnResultAndMessage) {
    struct Case {
        const char* name;
        std::function<void(gpu::GlDriverChecks&)> fault;
        HRESULT result;
        const char* logged;
        const char* message;  // part of the player's message
        const char* notInMessage;
    } const cases[] = {
        {"incomplete back buffer", [](gpu::GlDriverChecks& c) { c.framebufferStatus = Incomplete; },
         D3DERR_OUTOFVIDEOMEMORY, "64 x 64 back buffer's framebuffer is incomplete (status 0x8CD6)",
         "could not make its 64 x 64 back buffer", "OpenGL 3.3"},
        {"context not made current", [](gpu::GlDriverChecks& c) { c.makeCurrent = NotCurrent; }, D3DERR_NOTAVAILABLE,
         "the OpenGL context could not be made current", "needs OpenGL 3.3", "back buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        std::string log;
        {
            ChecksGuard guard(c.fault);
            test::GpuTestRender gpu{test::GpuTestOptions{64, 64, 64, 64, true}};
            log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(gpu.render.Device, nullptr);
            EXPECT_EQ(gpu.render.LastResult, c.result);
            const std::string message = gpu.render.InitializeError();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.find(c.notInMessage), std::string::npos) << message;
        }
        EXPECT_EQ(LinesWith(log, c.logged), 1) << log;
    }
    // And without a fault the same device is made.
    test::GpuTestRender gpu{test::GpuTestOptions{64, 64, 64, 64, true}};
    EXPECT_TRUE(gpu.Ready());
    EXPECT_EQ(gpu.render.InitializeError(), "");
}

// Texture creation: no storage is an error, not a texture that silently draws nothing.
TEST_F(GpuFailureTest, TextureWithoutStorageIsAnError) {
    struct Case {
        const char* name;
        std::function<void(gpu::GlDriverChecks&)> fault;
        DWORD usage;
        D3DPOOL pool;
        const char* logged;
    } const cases[] = {
        {"texture out of memory", [](gpu::GlDriverChecks& c) { c.error = OutOfMemory; }, 0, D3DPOOL_MANAGED,
         "no storage for a 32 x 16 texture (GL error 0x0505)"},
        {"render target out of memory", [](gpu::GlDriverChecks& c) { c.error = OutOfMemory; }, D3DUSAGE_RENDERTARGET,
         D3DPOOL_DEFAULT, "no storage for a 32 x 16 texture (GL error 0x0505)"},
        {"render target's framebuffer incomplete", [](gpu::GlDriverChecks& c) { c.framebufferStatus = Incomplete; },
         D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, "framebuffer of a 32 x 16 render target is incomplete (status 0x8CD6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        testing::internal::CaptureStderr();
        {
            ChecksGuard guard(c.fault);
            EXPECT_EQ(device->CreateTexture(32, 16, 1, c.usage, D3DFMT_X8R8G8B8, c.pool, &texture),
                      D3DERR_OUTOFVIDEOMEMORY);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr);
        if (texture) texture->Release();
        EXPECT_EQ(LinesWith(log, c.logged), 1) << log;
        // The device goes on: the same texture is made once the driver has room.
        ASSERT_EQ(device->CreateTexture(32, 16, 1, c.usage, D3DFMT_X8R8G8B8, c.pool, &texture), D3D_OK);
        texture->Release();
    }
}

// Shaders that do not link: the draw fails (the link log says why, once), nothing is drawn, and
// drawing with stages that link goes on.
TEST_F(GpuFailureTest, ADrawWhoseProgramDoesNotLinkFails) {
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    ASSERT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u) << "the device reports no pixel shaders";
    // ps_2_0: mov oC0, c0. vs_2_0: dcl_position v0; mov oPos, v0.
    const DWORD ps[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    const DWORD vs[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
    IDirect3DPixelShader9* pixel = nullptr;
    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps, &pixel, 5), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(vs, &vertex, 8), D3D_OK);
    const float red[4] = {1, 0, 0, 1};
    ASSERT_EQ(device->SetPixelShaderConstantF(0, red, 1), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);

    ASSERT_EQ(device->SetVertexShader(vertex), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixel), D3D_OK);
    testing::internal::CaptureStderr();
    {
        ChecksGuard guard([](gpu::GlDriverChecks& c) { c.linkStatus = NotLinked; });
        EXPECT_EQ(Quad(0xFF00FF00), D3DERR_INVALIDCALL);
        EXPECT_EQ(Quad(0xFF00FF00), D3DERR_INVALIDCALL);  // the pair is not linked again
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "program link failed"), 1) << log;
    EXPECT_EQ(Centre(), 0xFF000000u);

    // The fixed-function stages link: their draw shows.
    ASSERT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(nullptr), D3D_OK);
    EXPECT_EQ(Quad(0xFF00FF00), D3D_OK);
    EXPECT_EQ(Centre(), 0xFF00FF00u);
    pixel->Release();
    vertex->Release();
}

// A context that cannot be made current fails every operation that needs it, is said once
// however often it is tried, and the device works again once the context can be made current.
TEST_F(GpuFailureTest, AContextThatCannotBeMadeCurrentFailsTheCallAndIsSaidOnce) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    std::vector<uint8_t> rgba;
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"present", [&] { return device->Present(nullptr, nullptr, nullptr, nullptr); }},
        {"clear", [&] { return device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0); }},
        {"draw", [&] { return Quad(0xFFFFFFFF); }},
        {"create texture",
         [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture); }},
        {"read back", [&] { return device->ReadPixels(nullptr, rgba, nullptr, nullptr); }},
        {"read back the window", [&] { return device->ReadPresentedPixels(rgba, nullptr, nullptr); }},
    };
    testing::internal::CaptureStderr();
    {
        ChecksGuard guard([](gpu::GlDriverChecks& c) { c.makeCurrent = NotCurrent; });
        for (int round = 0; round < 3; ++round) {
            // Another context (none) is current, as when a second window took it.
            ASSERT_EQ(SDL_GL_MakeCurrent(gpu.window->Native(), nullptr), 0);
            for (const auto& [name, call] : calls) EXPECT_EQ(call(), D3DERR_DEVICELOST) << name;
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LinesWith(log, "the OpenGL context could not be made current"), 1) << log;
    EXPECT_EQ(texture, nullptr);
    // Nothing of the failed calls reached the picture; the device draws again.
    EXPECT_EQ(Centre(), 0xFF000000u);
    EXPECT_EQ(Quad(0xFF0000FF), D3D_OK);
    EXPECT_EQ(Centre(), 0xFF0000FFu);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Read-back of a framebuffer GL calls incomplete gives no bytes and an error, not undefined
// bytes as if they were the picture.
TEST_F(GpuFailureTest, ReadBackChecksTheFramebuffer) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const std::pair<const char*, std::function<HRESULT(std::vector<uint8_t>&)>> reads[] = {
        {"back buffer", [&](std::vector<uint8_t>& rgba) { return device->ReadPixels(nullptr, rgba, nullptr, nullptr); }},
        {"presented picture", [&](std::vector<uint8_t>& rgba) { return device->ReadPresentedPixels(rgba, nullptr, nullptr); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> rgba(16, 0xEE);
        testing::internal::CaptureStderr();
        {
            ChecksGuard guard([](gpu::GlDriverChecks& c) { c.framebufferStatus = Incomplete; });
            EXPECT_TRUE(FAILED(read(rgba)));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(rgba.empty());
        EXPECT_EQ(LinesWith(log, "read-back of an incomplete"), 1) << log;
        ASSERT_EQ(read(rgba), D3D_OK);
        EXPECT_FALSE(rgba.empty());
    }
}

// The swap interval: a refusal is said once with what follows from it; a refused vsync is paced
// by sleeping.
TEST(GpuPresenter, ARefusedSwapIntervalIsSaidAndARefusedVsyncIsPaced) {
    struct Case {
        const char* name;
        bool paced;
        int (*interval)(int);
        bool set, pacing;
        const char* logged;  // "" when nothing is said
    } const cases[] = {
        {"vsync accepted", true, Accepted, true, false, ""},
        {"vsync refused", true, Refused, false, true, "the swap interval 1 was refused"},
        {"immediate accepted", false, Accepted, true, false, ""},
        {"immediate refused", false, Refused, false, false, "the swap interval 0 was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        gpu::GlPresenter presenter;
        {
            ChecksGuard guard([&](gpu::GlDriverChecks& checks) { checks.swapInterval = c.interval; });
            presenter.Initialize(nullptr, c.paced);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(presenter.SwapIntervalSet(), c.set);
        EXPECT_EQ(presenter.Pacing(), c.pacing);
        const int expected = *c.logged ? 1 : 0;
        EXPECT_EQ(LinesWith(log, *c.logged ? c.logged : "swap interval"), expected) << log;
    }
}

// The player's vsync switch on a running presenter: the system is asked again only when the
// choice changes, and a refusal falls back to sleeping as it does at start.
std::vector<int> askedIntervals;
int Recorded(int interval) {
    askedIntervals.push_back(interval);
    return 0;
}
int RecordedRefused(int interval) {
    askedIntervals.push_back(interval);
    return -1;
}

TEST(GpuPresenter, TheVsyncSwitchAsksOnlyWhenItChanges) {
    struct Step {
        bool paced;
        int (*interval)(int);
        std::vector<int> asked;  // the intervals asked for by this step
        bool pacing;
    } const steps[] = {
        {false, Recorded, {0}, false},
        {false, Recorded, {}, false},
        {true, RecordedRefused, {1}, true},
        {true, Recorded, {}, true},
        {false, Recorded, {0}, false},
        {true, Recorded, {1}, false},
    };
    gpu::GlPresenter presenter;
    {
        ChecksGuard guard([](gpu::GlDriverChecks& checks) { checks.swapInterval = Accepted; });
        presenter.Initialize(nullptr, true);
    }
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        askedIntervals.clear();
        testing::internal::CaptureStderr();
        {
            ChecksGuard guard([&](gpu::GlDriverChecks& checks) { checks.swapInterval = step.interval; });
            presenter.SetPaced(step.paced);
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(askedIntervals, step.asked);
        EXPECT_EQ(presenter.Paced(), step.paced);
        EXPECT_EQ(presenter.Pacing(), step.pacing);
    }
}

// The device's side of the switch: the intervals Direct3D knows, each taken at once; others refused.
TEST(GpuPresenter, TheDeviceTakesTheIntervalsDirect3DKnows) {
    test::GpuTestRender gpu;
    ASSERT_TRUE(gpu.Ready());
    IDirect3DDevice9* device = gpu.render.Device;
    for (UINT interval : {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_DEFAULT})
        EXPECT_EQ(device->SetPresentationInterval(interval), D3D_OK) << std::hex << interval;
    for (UINT interval : {2u, 4u, 0x7FFFFFFFu})
        EXPECT_EQ(device->SetPresentationInterval(interval), D3DERR_INVALIDCALL) << std::hex << interval;
    EXPECT_TRUE(gpu.render.SetVSync(false));
    EXPECT_TRUE(gpu.render.SetVSync(true));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
}  // namespace wendry
