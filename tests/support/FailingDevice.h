/*
 * Each overridden method tests its own bit of `failing` before it forwards, and returns kFailure
 * without calling `inner` when that bit is set. Because `failing` is a public field read on every
 * call, a test can switch failures on or off between calls on the same device. The wrapper keeps a
 * reference count of its own, starting at one, apart from the count of `inner`. It holds exactly
 * one reference on `inner` for its whole life and gives it back when the last Release deletes the
 * wrapper.
 */
#pragma once
// A Direct3D 9 device for tests that passes every call on to a real device, except the calls a
// test makes fail (with D3DERR_INVALIDCALL): the engine's handling of a failing device call,
// checked on the real device for everything else.
#include <cstdint>
#include <vector>

#include "platform/gpu/D3D9.h"

namespace wendry::test {

class FailingDevice final : public IDirect3DDevice9 {
public:
    // The values are distinct powers of two, so they combine with | into `failing`; for example,
    // kDraw | kPresent = 12 fails both DrawPrimitive and Present.
    enum Call : uint32_t {
        kCreateDeclaration = 1,
        kSetDeclaration = 2,
        kDraw = 4,
        kPresent = 8,
        kSetTarget = 16,
        kCreateTexture = 32,
        // kCreateTexture fails every CreateTexture, render targets included, while this bit fails
        // only those whose usage has D3DUSAGE_RENDERTARGET.
        kCreateTarget = 64,  // CreateTexture of render targets only
        kSetAddress = 128,   // SetSamplerState of the U and V addressing
        kSetConstants = 256,  // SetVertexShaderConstantF and SetPixelShaderConstantF
    };
    static constexpr HRESULT kFailure = D3DERR_INVALIDCALL;

    // Holds a reference to `inner`; one reference for the caller.
    FailingDevice(IDirect3DDevice9* inner, uint32_t failing) : inner(inner), failing(failing) { inner->AddRef(); }
    // Counts only references to the wrapper; the count of `inner` stays at the single reference
    // taken in the constructor.
    ULONG AddRef() override { return ++refs; }
    // When the count reaches zero the wrapper deletes itself, and its destructor then releases
    // `inner`.
    ULONG Release() override {
        if (--refs > 0) return refs;
        delete this;
        return 0;
    }
    // True when any bit of `call` is set in `failing`; with `failing` zero, every call is
    // forwarded.
    bool Fails(Call call) const { return (failing & call) != 0; }

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return inner->GetDeviceCaps(caps); }
    HRESULT TestCooperativeLevel() override { return inner->TestCooperativeLevel(); }
    HRESULT BeginScene() override { return inner->BeginScene(); }
    HRESULT EndScene() override { return inner->EndScene(); }
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override {
        return Fails(kPresent) ? kFailure : inner->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        return inner->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        return inner->SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        return inner->GetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return inner->SetViewport(viewport); }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override { return inner->GetViewport(viewport); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        return inner->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        return inner->GetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return inner->SetTextureStageState(stage, type, value);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        return inner->GetTextureStageState(stage, type, value);
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        // Only U and V addressing fail; W addressing, filters and every other sampler state still
        // reach `inner`.
        if (Fails(kSetAddress) && (type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV)) return kFailure;
        return inner->SetSamplerState(sampler, type, value);
    }
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override {
        return inner->GetSamplerState(sampler, type, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
        return inner->SetTexture(stage, texture);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override {
        return inner->GetTexture(stage, texture);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override {
        // With failing = kCreateTarget (64), a texture with usage 0 is created on `inner`, but a
        // render target returns kFailure. On failure nothing is written through `texture`, so the
        // caller's pointer keeps whatever it held before.
        if (Fails(kCreateTexture) || (Fails(kCreateTarget) && (usage & D3DUSAGE_RENDERTARGET))) return kFailure;
        return inner->CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle);
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
        return Fails(kSetTarget) ? kFailure : inner->SetRenderTarget(index, surface);
    }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override {
        return inner->GetRenderTarget(index, surface);
    }
    HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, IDirect3DSurface9** surface) override {
        return inner->GetBackBuffer(swapChain, index, type, surface);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override {
        return inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, sharedHandle);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
        return inner->SetStreamSource(stream, buffer, offset, stride);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        // A failed creation leaves `*declaration` untouched, as in CreateTexture.
        return Fails(kCreateDeclaration) ? kFailure : inner->CreateVertexDeclaration(elements, declaration);
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        return Fails(kSetDeclaration) ? kFailure : inner->SetVertexDeclaration(declaration);
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override {
        return inner->GetVertexDeclaration(declaration);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        // Only DrawPrimitive is covered by kDraw; DrawPrimitiveUP below always forwards.
        return Fails(kDraw) ? kFailure : inner->DrawPrimitive(type, startVertex, primitiveCount);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override {
        return inner->DrawPrimitiveUP(type, primitiveCount, vertexData, stride);
    }
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader, UINT tokenCount) override {
        return inner->CreateVertexShader(function, shader, tokenCount);
    }
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader, UINT tokenCount) override {
        return inner->CreatePixelShader(function, shader, tokenCount);
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override { return inner->SetVertexShader(shader); }
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override { return inner->GetVertexShader(shader); }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override { return inner->SetPixelShader(shader); }
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override { return inner->GetPixelShader(shader); }
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override {
        // kSetConstants covers the float setters of both shader stages, but not the integer or
        // BOOL ones.
        if (Fails(kSetConstants)) return kFailure;
        return inner->SetVertexShaderConstantF(startRegister, data, vector4fCount);
    }
    HRESULT SetVertexShaderConstantI(UINT startRegister, const int* data, UINT vector4iCount) override {
        return inner->SetVertexShaderConstantI(startRegister, data, vector4iCount);
    }
    HRESULT SetVertexShaderConstantB(UINT startRegister, const BOOL* data, UINT boolCount) override {
        return inner->SetVertexShaderConstantB(startRegister, data, boolCount);
    }
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override {
        if (Fails(kSetConstants)) return kFailure;
        return inner->SetPixelShaderConstantF(startRegister, data, vector4fCount);
    }
    HRESULT SetPixelShaderConstantI(UINT startRegister, const int* data, UINT vector4iCount) override {
        return inner->SetPixelShaderConstantI(startRegister, data, vector4iCount);
    }
    HRESULT SetPixelShaderConstantB(UINT startRegister, const BOOL* data, UINT boolCount) override {
        return inner->SetPixelShaderConstantB(startRegister, data, boolCount);
    }
    D3DWENDRY_STATS GetCurrentStats() override { return inner->GetCurrentStats(); }
    D3DWENDRY_STATS GetLastFrameStats() override { return inner->GetLastFrameStats(); }
    HRESULT ReadPixels(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, UINT* width, UINT* height) override {
        return inner->ReadPixels(surface, rgba, width, height);
    }
    HRESULT ReadPresentedPixels(std::vector<uint8_t>& rgba, UINT* width, UINT* height) override {
        return inner->ReadPresentedPixels(rgba, width, height);
    }
    const char* GetShaderError() override { return inner->GetShaderError(); }
    HRESULT SetPresentationInterval(UINT interval) override { return inner->SetPresentationInterval(interval); }

    // A raw pointer whose reference belongs to this wrapper; a test reading it must not Release it
    // unless it added a reference of its own.
    IDirect3DDevice9* inner;
    uint32_t failing;  // bits of Call

private:
    // Private, so the object can only be destroyed through Release, which keeps the reference
    // count and the release of `inner` in step.
    ~FailingDevice() override { inner->Release(); }
    // Starts at one: the reference the constructor hands to the caller.
    ULONG refs = 1;
};

}  // namespace wendry::test
