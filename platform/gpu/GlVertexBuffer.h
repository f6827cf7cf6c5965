#pragma once
// A vertex buffer of the GL device. Its bytes stay in memory owned by the buffer: draws copy the
// vertices they use into the device's stream ring (GlStreamRing), so a later Lock never
// changes what an earlier draw shows and locking never waits for the GPU.
#include <vector>

#include "platform/gpu/GlResource.h"

namespace wendry::gpu {

class GlVertexBuffer final : public GlResource<IDirect3DVertexBuffer9> {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const uint8_t* Data() const { return bytes_.data(); }
    UINT Size() const { return static_cast<UINT>(bytes_.size()); }
    bool Locked() const { return locked_; }

private:
    std::vector<uint8_t> bytes_;
    DWORD usage_;
    D3DPOOL pool_;
    bool locked_ = false;
};

}  // namespace wendry::gpu
