// Direct3DCreate9 and the Direct3D object; the device options tests and benchmarks set.
#include "platform/gpu/GlDirect3D.h"

#include <SDL.h>

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry {
namespace {
// Device options shared by every device on the adapter; SetWendryDeviceOptions and
// GetWendryDeviceOptions copy the whole struct in and out, so a caller never holds a reference
// into it.
D3DWENDRY_OPTIONS g_options;
}

void SetWendryDeviceOptions(const D3DWENDRY_OPTIONS& options) { g_options = options; }
D3DWENDRY_OPTIONS GetWendryDeviceOptions() { return g_options; }

// Any accepted version gets a new Direct3D object whose reference count starts at 1, so the caller
// owns one Release.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Bit 31 marks a debug build of the caller; the version proper must be ours.
    if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
    return new gpu::GlDirect3D();
}

namespace gpu {

// Asks the shader translator once per process, through one small vertex shader and one small pixel
// shader; the function-local static keeps the first answer, so the translation runs only on the
// first call.
bool TranslatorAvailable() {
    // vs_2_0: dcl_position v0; mov oPos, v0. ps_2_0: mov oC0, c0.
    static const uint32_t vs[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000,
                                  0x02000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
    static const uint32_t ps[] = {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    static const bool available = shader::TranslateShader(vs, std::size(vs)).ok &&
                                  shader::TranslateShader(ps, std::size(ps)).ok;
    return available;
}

// A count already at zero returns 0 and deletes nothing; the object deletes itself only when a
// decrement reaches zero.
ULONG GlDirect3D::Release() {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
}

HRESULT GlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (!mode || adapter != 0) return D3DERR_INVALIDCALL;
    // Zero-initialised so SDL's fields start out defined; the 1024x768, 60 Hz, X8R8G8B8 mode below
    // stands whenever SDL video is not initialised, the query fails, or it reports a zero or
    // negative size.
    SDL_DisplayMode display{};
    *mode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &display) == 0 && display.w > 0 && display.h > 0) {
        mode->Width = UINT(display.w);
        mode->Height = UINT(display.h);
        // A refresh rate SDL reports as 0 (unknown) becomes 60.
        mode->RefreshRate = display.refresh_rate > 0 ? UINT(display.refresh_rate) : 60;
    }
    return D3D_OK;
}

HRESULT GlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (!caps || adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // Shader versions are reported only when the options enable shaders and the translator
    // accepted both test shaders; the desktop profile decides border addressing and the
    // level-of-detail bias.
    FillDeviceCaps(*caps, GetWendryDeviceOptions().shaders && TranslatorAvailable(), DesktopGlProfile());
    return D3D_OK;
}

void FillDeviceCaps(D3DCAPS9& caps, bool shaders, const GlProfile& profile) {
    // Starts from an all-zero struct, so every capability not set below reads as absent.
    caps = D3DCAPS9{};
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_INDEPENDENTUV |
                              (profile.borderAddressing ? D3DPTADDRESSCAPS_BORDER : 0);
    caps.RasterCaps = profile.lodBias ? D3DPRASTERCAPS_MIPMAPLODBIAS : 0;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 8192;
    caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    // One stream only, the single stream DrawPrimitive reads from; 255 is the largest stride
    // reported.
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    // Shader model 3 as the device runs it: vertex texture fetch on D3DVERTEXTEXTURESAMPLER0-3,
    // 224 pixel constants; shaders it cannot draw as Direct3D would are refused at creation
    // (GlShaderSupport.h). The game needs 2.0 in both (ShaderVersionsSupported).
    caps.VertexShaderVersion = shaders ? D3DVS_VERSION(3, 0) : D3DVS_VERSION(0, 0);
    caps.PixelShaderVersion = shaders ? D3DPS_VERSION(3, 0) : D3DPS_VERSION(0, 0);
    caps.MaxVertexShaderConst = shaders ? 256 : 0;
    caps.NumSimultaneousRTs = 1;
}

HRESULT GlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!presentParameters || adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // The device window wins over the focus window; only windowed devices are created.
    HWND window = presentParameters->hDeviceWindow ? presentParameters->hDeviceWindow : focusWindow;
    if (!window || !presentParameters->Windowed) return D3DERR_INVALIDCALL;
    GlDevice* created = nullptr;
    const HRESULT result = GlDevice::Create(window, *presentParameters, behaviorFlags, &created);
    *device = created;
    return result;
}

}  // namespace gpu
}  // namespace wendry
