// The shader layer's costs: translating the game's four token streams to GLSL (done once per
// shader at start-up), assembling a source, and the full-screen post passes on the real device
// (1024 x 768, llvmpipe when headless): a plain textured draw, the bloom pass and the shockwave
// pass, each finished by reading the frame back so the GPU work is inside the measurement, and
// each printed beside the same pass written directly in GL (bench/support/GlReference) with the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "bench/support/BenchDevice.h"
#include "bench/support/GlReference.h"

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
    Device() : device(bench::OpenBenchDevice()), reference(bench::GlReference::Create()) {
        TTirraRender* render = device->render.get();
        if (!render->Device) return;
        render->CreateRenderTarget(1024, 768, 0);
        target = std::make_unique<TTirraTexture>(render);
        target->AssignTexture(render->GetRenderTargetTexture(0), 1024, 768);
        bloom = std::make_unique<TTirraShader>(render);
        bloom->LoadPixelShader("data\\shader\\ps_bloom.bin");
        shockwave = std::make_unique<TTirraShader>(render);
        shockwave->LoadPixelShader("data\\shader\\ps_shockwave.bin");
        const float c0[4] = {0.5f, 0.5f, 0.1f, 0};
        render->Device->SetPixelShaderConstantF(0, c0, 1);
        // The game's standing blend mode: the passes draw under it.
        render->SetBlendMode(bmSrcAlpha);
    }
    ~Device() {
        shockwave.reset();
        bloom.reset();
        target.reset();
    }
    std::unique_ptr<bench::BenchDevice> device;
    std::unique_ptr<bench::GlReference> reference;
    std::unique_ptr<TTirraTexture> target;
    std::unique_ptr<TTirraShader> bloom, shockwave;
};

double Milliseconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Each iteration draws the pass through the device and then the same pass written directly in
// GL, both ending in a read-back of the frame; the benchmark's time is the device's, the
// reference and the ratio are counters. Interleaving the two keeps the ratio fair on a busy
// machine.
void BM_FullScreenPass(benchmark::State& state) {
    static Device device;
    TTirraRender* render = device.device->render.get();
    if (!render->Device || !device.bloom->PixelShader || !device.shockwave->PixelShader || !device.reference) {
        state.SkipWithError("no device, shaders or GL reference");
        return;
    }
    const int which = int(state.range(0));
    TTirraShader* pass = which == 1 ? device.bloom.get() : which == 2 ? device.shockwave.get() : nullptr;
    const auto referencePass = which == 1   ? bench::GlReference::Pass::Bloom
                               : which == 2 ? bench::GlReference::Pass::Shockwave
                                            : bench::GlReference::Pass::Copy;
    std::vector<uint8_t> rgba;
    double deviceMs = 0, referenceMs = 0, blendedMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        render->BeginRender();
        if (pass) pass->SetShaderState(true);
        device.target->Draw(0, 0, 0xFFFFFFFF);
        if (pass) pass->SetShaderState(false);
        render->FlushBuffer();
        render->Device->ReadPixels(nullptr, rgba, nullptr, nullptr);
        render->Device->EndScene();
        const double ms = Milliseconds(start);
        deviceMs += ms;
        state.SetIterationTime(ms / 1000.0);
        start = std::chrono::steady_clock::now();
        device.reference->DrawPass(referencePass);
        referenceMs += Milliseconds(start);
        if (which == 0) {
            start = std::chrono::steady_clock::now();
            device.reference->DrawPass(bench::GlReference::Pass::BlendedCopy);
            blendedMs += Milliseconds(start);
        }
    }
    const double n = double(state.iterations());
    state.counters["device_ms"] = deviceMs / n;
    state.counters["gl_ms"] = referenceMs / n;
    state.counters["ratio"] = referenceMs > 0 ? deviceMs / referenceMs : 0;
    if (which == 0) state.counters["gl_blended_ms"] = blendedMs / n;
    state.SetLabel(std::string(which == 1 ? "bloom" : which == 2 ? "shockwave" : "plain") + ", " +
                   device.reference->Renderer());
}
BENCHMARK(BM_FullScreenPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->MinTime(1.0)->UseManualTime();

}  // namespace
}  // namespace wendry
