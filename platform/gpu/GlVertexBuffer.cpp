// Vertex buffers of the GL device: plain memory, validated locks.
#include "platform/gpu/GlVertexBuffer.h"

#include "platform/gpu/GlDevice.h"

namespace wendry::gpu {

// The storage is plain memory, zero-filled to `length` bytes.
GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, D3DPOOL pool)
    : GlResource(device), bytes_(length, 0), usage_(usage), pool_(pool) {}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
}

// The lock flags are ignored. A `size` of 0 locks from `offset` to the end.
HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Only one lock at a time: a second Lock before Unlock fails.
    if (locked_ || offset > bytes_.size()) return D3DERR_INVALIDCALL;
    // `offset` is already at most the length, so this subtraction cannot wrap. With 100 bytes and
    // offset 60, size 40 passes and 41 fails.
    if (size != 0 && size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
    locked_ = true;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT GlVertexBuffer::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    // Unlock only clears the flag.
    locked_ = false;
    return D3D_OK;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage_, pool_, Size(), 0};
    return D3D_OK;
}

}  // namespace wendry::gpu
