// The shader objects of the GL device (see GlShader.h).
#include "platform/gpu/GlShader.h"

#include "platform/gpu/GlDevice.h"

namespace wendry::gpu {

template <class Interface>
GlShader<Interface>::~GlShader() {
    this->device_->MakeCurrent();
    this->device_->ForgetShader(code_.id);
    if (code_.shader) glDeleteShader(code_.shader);
}

template <class Interface>
HRESULT GlShader<Interface>::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    this->device_->AddRef();
    *device = this->device_;
    return D3D_OK;
}

template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

}  // namespace wendry::gpu
