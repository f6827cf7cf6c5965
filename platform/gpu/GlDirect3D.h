#pragma once
// The Direct3D object of the GL device: one adapter (the SDL display), its display mode and
// capabilities, and device creation (internal to platform/gpu).
#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {

// What the adapter and every device on it report; shader model 2.0 only when `shaders`. The
// texture addressing and the level-of-detail bias follow the device's GL profile (ES 3.0 has no
// BORDER and no bias); the adapter, asked before any context exists, reports desktop's.
void FillDeviceCaps(D3DCAPS9& caps, bool shaders, const GlProfile& profile);

class GlDirect3D final : public IDirect3D9 {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device) override;

private:
    ULONG refs_ = 1;
};

}  // namespace wendry::gpu
