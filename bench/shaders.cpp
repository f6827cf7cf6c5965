// The shader layer's costs: translating the game's four token streams to GLSL (done once per
// shader at start-up), assembling a source, and the full-screen post passes on the real device
// (1024 x 768, llvmpipe when headless): a plain textured draw, the bloom pass and the shockwave
// pass, each finished by reading the frame back so the GPU work is inside the measurement (the
// plain pass shows what the read-back alone costs).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/gpu/shader/ShaderTranslator.h"
#include "platform/window/Window.h"

namespace wendry {
namespace {

const char* const kNames[] = {"vs_normalspecular", "ps_normalspecular", "ps_bloom", "ps_shockwave"};

std::vector<uint32_t> ReadTokens(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> tokens(bytes.size() / 4);
    if (!tokens.empty()) std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

void BM_TranslateShader(benchmark::State& state) {
    const std::string name = kNames[state.range(0)];
    const auto tokens = ReadTokens("data/shader/" + name + ".bin");
    for (auto _ : state) {
        auto t = shader::TranslateShader(tokens.data(), tokens.size());
        benchmark::DoNotOptimize(t.glsl.data());
        if (!t.ok) state.SkipWithError(("cannot translate " + name).c_str());
    }
    state.SetLabel(name);
}
BENCHMARK(BM_TranslateShader)->DenseRange(0, 3);

void BM_AssembleBloom(benchmark::State& state) {
    std::ifstream f("data/shader/src/ps_bloom.asm");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    for (auto _ : state) {
        auto a = shader::AssembleShader(text);
        benchmark::DoNotOptimize(a.tokens.data());
    }
}
BENCHMARK(BM_AssembleBloom);

struct Device {
    Device() {
        D3DWENDRY_OPTIONS options;
        options.vsync = false;
        SetWendryDeviceOptions(options);
        Window::Options windowOptions;
        windowOptions.visible = false;
        window = Window::Create(windowOptions);
        render = std::make_unique<TTirraRender>();
        render->Initialize(window.get(), 1024, 768);
        if (!render->Device) return;
        render->CreateRenderTarget(1024, 768, 0);
        target = std::make_unique<TTirraTexture>(render.get());
        target->AssignTexture(render->GetRenderTargetTexture(0), 1024, 768);
        bloom = std::make_unique<TTirraShader>(render.get());
        bloom->LoadPixelShader("data\\shader\\ps_bloom.bin");
        shockwave = std::make_unique<TTirraShader>(render.get());
        shockwave->LoadPixelShader("data\\shader\\ps_shockwave.bin");
        const float c0[4] = {0.5f, 0.5f, 0.1f, 0};
        render->Device->SetPixelShaderConstantF(0, c0, 1);
    }
    ~Device() {
        shockwave.reset();
        bloom.reset();
        target.reset();
        render.reset();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<TTirraRender> render;
    std::unique_ptr<TTirraTexture> target;
    std::unique_ptr<TTirraShader> bloom, shockwave;
};

void BM_FullScreenPass(benchmark::State& state) {
    static Device device;
    if (!device.render->Device || !device.bloom->PixelShader || !device.shockwave->PixelShader) {
        state.SkipWithError("no device or shaders");
        return;
    }
    TTirraShader* pass = state.range(0) == 1 ? device.bloom.get() : state.range(0) == 2 ? device.shockwave.get() : nullptr;
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        device.render->BeginRender();
        if (pass) pass->SetShaderState(true);
        device.target->Draw(0, 0, 0xFFFFFFFF);
        if (pass) pass->SetShaderState(false);
        device.render->FlushBuffer();
        device.render->Device->ReadPixels(nullptr, rgba, nullptr, nullptr);
        device.render->EndRender();
    }
    state.SetLabel(state.range(0) == 1 ? "bloom" : state.range(0) == 2 ? "shockwave" : "plain");
}
BENCHMARK(BM_FullScreenPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendry
