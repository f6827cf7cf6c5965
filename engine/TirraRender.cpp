// The render device of the engine: device creation and standing states, the rectangle batch
// and its flush rules, the blend-mode and texture-stage caches, render targets.
#include "engine/TirraRender.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace wendry {
namespace {

// Releases one counted reference and nulls the pointer, so a second call on the same field, or a
// call on an empty one, does nothing.
template <class T>
void ReleaseRef(T*& reference) {
    if (reference) reference->Release();
    reference = nullptr;
}

// Stream 0 layout of TTirraVertex. The byte offsets 0, 12, 24, 28, 36 and 48 follow its packed
// fields (position, normal, four-byte colour, two texture floats, tangent, binormal) and end at
// the 60 bytes the header asserts, so a change to the struct means a change to this table.
constexpr D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 48, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

// True when no component is infinite or NaN; CalcTangentSpace uses it to catch a frame spoiled by
// a division.
bool Finite(const D3DVECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

D3DVECTOR Cross(const D3DVECTOR& A, const D3DVECTOR& B) {
    return D3DVECTOR{A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}

void Normalize(D3DVECTOR& V) {
    const float length = std::sqrt(V.x * V.x + V.y * V.y + V.z * V.z);
    // The negated comparison is also true for a NaN length, so a NaN vector is rejected by the
    // same test as a zero one.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    V.x /= length;
    V.y /= length;
    V.z /= length;
}

// For each axis k, the edges P0->P1 and P0->P2 written as (position k, U, V) span a plane. Its
// normal n gives the slopes d(pos k)/dU = -n.y/n.x and d(pos k)/dV = -n.z/n.x, which fill tangent
// and binormal. Example: AddRect(0, 0, 10, 20) with U and V over 0..1 gives e1 (10,1,0), e2
// (0,0,1) and n (-1,10,0) on x, so slopes 10 and 0; y gives 0 and 20. That makes tangent (10,0,0),
// binormal (0,20,0) and normal (0,0,200), or (1,0,0), (0,1,0) and (0,0,1) once normalized.
void CalcTangentSpace(D3DVECTOR& Tangent, D3DVECTOR& Binormal, D3DVECTOR& Normal, const TTirraVertex& P0,
                      const TTirraVertex& P1, const TTirraVertex& P2) {
    const float p0[3] = {P0.X, P0.Y, P0.Z}, p1[3] = {P1.X, P1.Y, P1.Z}, p2[3] = {P2.X, P2.Y, P2.Z};
    float tangent[3], binormal[3];
    for (int k = 0; k < 3; ++k) {
        const D3DVECTOR e1{p1[k] - p0[k], P1.U - P0.U, P1.V - P0.V};
        const D3DVECTOR e2{p2[k] - p0[k], P2.U - P0.U, P2.V - P0.V};
        const D3DVECTOR n = Cross(e2, e1);
        // An empty texture range makes n.x zero; the quotient is then undefined, and 0 keeps
        // the frame finite (only shaders read it).
        tangent[k] = n.x != 0.0f ? -n.y / n.x : 0.0f;
        binormal[k] = n.x != 0.0f ? -n.z / n.x : 0.0f;
    }
    Tangent = D3DVECTOR{tangent[0], tangent[1], tangent[2]};
    Binormal = D3DVECTOR{binormal[0], binormal[1], binormal[2]};
    // The normal is the cross product of the unnormalized tangent and binormal; all three are
    // scaled to unit length afterwards.
    Normal = Cross(Tangent, Binormal);
    Normalize(Tangent);
    Normalize(Binormal);
    Normalize(Normal);
    // A rectangle of zero size on screen still gets a usable frame.
    if (!Finite(Tangent) || (Tangent.x == 0 && Tangent.y == 0 && Tangent.z == 0)) Tangent = D3DVECTOR{1, 0, 0};
    if (!Finite(Binormal) || (Binormal.x == 0 && Binormal.y == 0 && Binormal.z == 0)) Binormal = D3DVECTOR{0, 1, 0};
    if (!Finite(Normal) || (Normal.x == 0 && Normal.y == 0 && Normal.z == 0)) Normal = D3DVECTOR{0, 0, 1};
}

TTirraRender::TTirraRender() = default;

// Objects made from the device (targets, the back-buffer reference, bound textures, declaration,
// buffer) are released before the device, and the device before the Direct3D object that made it.
TTirraRender::~TTirraRender() {
    for (int i = 0; i < 8; ++i) {
        ReleaseRef(RenderTargetSurfaces[i]);
        ReleaseRef(RenderTargetTextures[i]);
    }
    ReleaseRef(BackBufferSurface);
    for (auto& texture : ActiveTextures) ReleaseRef(texture);
    ReleaseRef(VertexDeclaration);
    ReleaseRef(VertexBuffer);
    ReleaseRef(Device);
    ReleaseRef(D3D);
}

void TTirraRender::Initialize(HWND Handle, int32_t Width, int32_t Height) {
    // Width and Height are stored before anything can fail, so InitializeError can name the
    // back-buffer size even when no device was made.
    this->Width = Width;
    this->Height = Height;
    this->Handle = Handle;
    D3D = Direct3DCreate9(0x80000020);
    // A null Direct3D object leaves Device null with a failure code in LastResult, which is what
    // InitializeError reads.
    if (!D3D) {
        LastResult = D3DERR_NOTAVAILABLE;
        return;
    }
    // Without a display mode the back buffer takes the device's default format.
    D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &DisplayMode);

    // The back buffer is window-sized, in the display's format, single, without multisampling,
    // with a 16-bit depth-stencil surface; Attach later turns depth testing off.
    PresentParams = D3DPRESENT_PARAMETERS{};
    PresentParams.BackBufferWidth = static_cast<UINT>(Width);
    PresentParams.BackBufferHeight = static_cast<UINT>(Height);
    PresentParams.BackBufferFormat = DisplayMode.Format;
    PresentParams.BackBufferCount = 1;
    PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    PresentParams.MultiSampleQuality = 0;
    PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    PresentParams.hDeviceWindow = Handle;
    PresentParams.Windowed = TRUE;
    PresentParams.EnableAutoDepthStencil = TRUE;
    PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
    PresentParams.Flags = 0;
    PresentParams.FullScreen_RefreshRateInHz = 0;
    PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    IDirect3DDevice9* device = nullptr;
    LastResult = D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, Handle, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &PresentParams, &device);
    // A call that reports success but hands out no device is treated as failed, so LastResult
    // holds a failure code whenever Device is null.
    if (FAILED(LastResult) || !device) {
        if (device) device->Release();
        if (!FAILED(LastResult)) LastResult = D3DERR_NOTAVAILABLE;
        return;
    }
    // Attach takes over the reference CreateDevice handed out; the destructor releases it.
    Attach(device, Width, Height);
}

void TTirraRender::Attach(IDirect3DDevice9* Device, int32_t Width, int32_t Height) {
    // Width and Height are stored again because Attach can also be called on its own with a device
    // made elsewhere.
    this->Device = Device;
    this->Width = Width;
    this->Height = Height;
    // The caps the device reports decide (they include options given at creation).
    Device->GetDeviceCaps(&DeviceCaps);

    // The standing states below go to a device that was just made with valid values: they
    // cannot fail there, and each draw would show it if they did.
    BuildProjection();
    Device->SetTransform(D3DTS_PROJECTION, &ProjectionMatrix);

    // Room for exactly one full batch: 594 vertices of 60 bytes, 35640 bytes, in the managed pool.
    const HRESULT buffer = Device->CreateVertexBuffer(MaxBufferVertices * sizeof(TTirraVertex), 0, 0,
                                                      D3DPOOL_MANAGED, &VertexBuffer);
    // Without the buffer every sprite would be dropped without a trace: say so (AppCreate
    // stops there with a message).
    if (FAILED(buffer) || !VertexBuffer) {
        LastResult = FAILED(buffer) ? buffer : D3DERR_INVALIDCALL;
        VertexBuffer = nullptr;
        std::fprintf(stderr, "Render: the vertex buffer could not be created (error 0x%08X)\n",
                     static_cast<unsigned>(LastResult));
    }
    Device->SetStreamSource(0, VertexBuffer, 0, sizeof(TTirraVertex));
    // The batch starts empty on the new device.
    VertexCount = 0;

    // Without the declaration no draw can work: InitializeError makes it a start-up failure.
    if (!Check(TRenderFailure::Declaration, Device->CreateVertexDeclaration(kVertexElements, &VertexDeclaration)) ||
        !Check(TRenderFailure::Declaration, Device->SetVertexDeclaration(VertexDeclaration))) {
        ReleaseRef(VertexDeclaration);
    }

    // On stages 0-2 both the colour and the alpha operation are modulate, so texture colour is
    // multiplied by the vertex colour.
    for (DWORD stage = 0; stage < 3; ++stage) {
        Device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        Device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Samplers 0-2 filter linearly, mipmap levels included, and clamp at the edges;
    // SetTextureAddress can change the addressing of one sampler later.
    for (DWORD sampler = 0; sampler < 3; ++sampler) {
        Device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        Device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // Lighting and depth testing are off, so sprites are drawn in the order they were batched,
    // each blended over what is already there.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    Device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
}

bool TTirraRender::Check(TRenderFailure Kind, HRESULT Result) {
    if (!FAILED(Result)) return true;
    LastResult = Result;
    // Each kind owns one bit of ReportedFailures (Present, the fourth kind, is 1u << 3 = 8). The
    // message is printed only while that bit is clear, but LastResult takes every failure.
    const uint32_t bit = 1u << unsigned(Kind);
    if (!(ReportedFailures & bit)) {
        ReportedFailures |= bit;
        // kWhat is indexed by the kind's value, so its order must follow TRenderFailure; the
        // static_assert below checks only the count.
        static constexpr const char* kWhat[] = {
            "the vertex declaration was refused", "the batch buffer could not be locked", "a draw failed",
            "the frame could not be presented", "the render target could not be changed",
            "a texture addressing mode was refused", "shader constants were refused",
            "the swap interval was refused"};
        static_assert(std::size(kWhat) == size_t(TRenderFailure::Count), "one message per kind of failure");
        std::fprintf(stderr, "Render: %s (error 0x%08X); later failures of this kind are not reported\n",
                     kWhat[unsigned(Kind)], static_cast<unsigned>(Result));
    }
    return false;
}

std::string TTirraRender::InitializeError() const {
    // The device is checked first, then the buffer, then the declaration, in the order Initialize
    // makes them, so the first object not made chooses the message.
    if (!Device) {
        // OpenGL is there but the driver could not make the back buffer: a missing OpenGL 3.3
        // would send the player after the wrong fix.
        if (LastResult == D3DERR_OUTOFVIDEOMEMORY)
            return "The graphics device could not be created: the graphics driver could not make its " +
                   std::to_string(Width) + " x " + std::to_string(Height) +
                   " back buffer (out of video memory?). Close other programs that use the graphics card, or "
                   "update the graphics driver.";
        return "The graphics device could not be created: Tirra Wendry needs OpenGL 3.3 (core profile). "
               "Update the graphics driver, or run with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1).";
    }
    if (!VertexBuffer) return "The graphics device could not create its vertex buffer.";
    if (!VertexDeclaration) return "The graphics device refused the sprites' vertex declaration.";
    return "";
}

void TTirraRender::BuildProjection() {
    // The matrix maps pixel x to 2x/Width - 1 and y to 1 - 2y/Height. With 800 x 600, x 0 and 800
    // go to -1 and 1, and y 0 and 600 go to 1 and -1.
    ProjectionMatrix = D3DMATRIX{};
    // A frame size of 0 leaves the axis unscaled instead of dividing by zero.
    ProjectionMatrix._11 = Width != 0 ? 2.0f / static_cast<float>(Width) : 0.0f;
    ProjectionMatrix._22 = Height != 0 ? -2.0f / static_cast<float>(Height) : 0.0f;
    ProjectionMatrix._33 = 1.0f;
    ProjectionMatrix._41 = -1.0f;
    ProjectionMatrix._42 = 1.0f;
    ProjectionMatrix._44 = 1.0f;
}

void TTirraRender::BeginRender() {
    // Only a scene already begun fails here, and the frame draws the same either way.
    if (Device) Device->BeginScene();
}

void TTirraRender::EndRender() {
    if (!Device) return;
    // Batched rectangles must reach the device before EndScene, or the last sprites of the frame
    // would not be drawn.
    FlushBuffer();
    Device->EndScene();
    // While drawing into a target there is no back-buffer frame to show, so Present is skipped; a
    // failed Present is reported once.
    if (!IsRenderIntoTarget) Check(TRenderFailure::Present, Device->Present(nullptr, nullptr, nullptr, nullptr));
}

void TTirraRender::FlushBuffer() {
    // AppendRect grows the count in steps of six, so this returns early only for an empty batch.
    if (VertexCount < 6) return;
    const uint32_t count = VertexCount;
    // The count is reset before the device checks, so a batch that cannot be drawn is still
    // dropped instead of growing.
    VertexCount = 0;
    if (!Device || !VertexBuffer) return;
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer; only the first count vertices are copied into it.
    const HRESULT locked = VertexBuffer->Lock(0, 0, &data, 0);
    // A lock that hands out no memory is as failed as one that says so.
    if (!Check(TRenderFailure::Lock, !FAILED(locked) && !data ? D3DERR_INVALIDCALL : locked)) return;
    std::memcpy(data, Vertices, count * sizeof(TTirraVertex));
    VertexBuffer->Unlock();
    // Six vertices per rectangle make two triangles, so a full batch of 594 vertices draws 198
    // triangles.
    Check(TRenderFailure::Draw, Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count / 3));
}

void TTirraRender::SetBlendMode(TTirraBlendMode Mode) {
    // The cache check comes first: setting the current mode neither flushes nor calls the device.
    if (Mode == BlendMode) return;
    // Rectangles already batched were added under the old mode and are drawn with it before the
    // switch.
    FlushBuffer();
    BlendMode = Mode;
    if (!Device) return;
    // The row index equals the mode value; row 0 belongs to bmNone, which turns blending off
    // instead of reading factors. Values above bmSrcColorAdd are recorded in BlendMode but set no
    // device state.
    static constexpr DWORD kFactors[7][2] = {
        {0, 0},
        {D3DBLEND_ONE, D3DBLEND_ONE},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
        {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
    };
    // Valid states from the table: the device takes them.
    if (Mode == bmNone) {
        Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    } else if (Mode <= bmSrcColorAdd) {
        Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        Device->SetRenderState(D3DRS_SRCBLEND, kFactors[Mode][0]);
        Device->SetRenderState(D3DRS_DESTBLEND, kFactors[Mode][1]);
    }
}

void TTirraRender::SetTexture(uint8_t Stage, IDirect3DBaseTexture9* Texture) {
    // Stages 8 and up are ignored, and binding the texture already bound costs neither a flush nor
    // a device call.
    if (Stage >= 8 || ActiveTextures[Stage] == Texture) return;
    FlushBuffer();
    // The cache holds one counted reference per bound texture: the new one is added, the old one
    // dropped, and the destructor drops whatever is still bound.
    if (Texture) Texture->AddRef();
    if (ActiveTextures[Stage]) ActiveTextures[Stage]->Release();
    ActiveTextures[Stage] = Texture;
    // Textures of this device on stages 0-7: the device takes them.
    if (Device) Device->SetTexture(Stage, Texture);
}

void TTirraRender::AddRect(double X1, double Y1, double X2, double Y2, double U1, double V1, double U2, double V2,
                           uint32_t Color) {
    // Only corners 0, 1, 2 and 5 are placed here (top-left, top-right, bottom-left, bottom-right);
    // AppendRect fills corners 3 and 4 and the tangent frames.
    TTirraVertex v[6] = {};
    const auto corner = [&](TTirraVertex& vertex, double x, double y, double u, double tv) {
        vertex.X = static_cast<float>(x);
        vertex.Y = static_cast<float>(y);
        vertex.Z = 0.0f;
        vertex.Color = Color;
        vertex.U = static_cast<float>(u);
        vertex.V = static_cast<float>(tv);
    };
    corner(v[0], X1, Y1, U1, V1);
    corner(v[1], X2, Y1, U2, V1);
    corner(v[2], X1, Y2, U1, V2);
    corner(v[5], X2, Y2, U2, V2);
    AppendRect(v);
}

void TTirraRender::AddRectRot(double X1, double Y1, double X2, double Y2, double Angle, double Scale, double U1,
                              double V1, double U2, double V2, uint32_t Color) {
    const double hw = (X2 - X1) / 2, hh = (Y2 - Y1) / 2;
    const float cx = static_cast<float>(X1 + hw), cy = static_cast<float>(Y1 + hh);
    // Degrees to radians, with the factor pi / 180.
    const float a = static_cast<float>(Angle * 0.017453292519943295);
    const float c = std::cos(a), s = std::sin(a);
    TTirraVertex v[6] = {};
    const auto corner = [&](TTirraVertex& vertex, double x, double y, double u, double tv) {
        const double dx = x - cx, dy = y - cy;
        // Example: X1 10, X2 30, angle 0 and scale 1 give hw 10 and cx 20. Corner X1 lands on 20 -
        // 10 - 10 = 0 and corner X2 on 20 + 10 - 10 = 20, so the rectangle spans 0..20 and is
        // centred on 10, which is X1.
        vertex.X = static_cast<float>(cx + (dx * c - dy * s) * Scale - hw);
        vertex.Y = static_cast<float>(cy + (dx * s + dy * c) * Scale - hh);
        vertex.Z = 0.0f;
        vertex.Color = Color;
        vertex.U = static_cast<float>(u);
        vertex.V = static_cast<float>(tv);
    };
    corner(v[0], X1, Y1, U1, V1);
    corner(v[1], X2, Y1, U2, V1);
    corner(v[2], X1, Y2, U1, V2);
    corner(v[5], X2, Y2, U2, V2);
    AppendRect(v);
}

void TTirraRender::AppendRect(TTirraVertex (&V)[6]) {
    // Every corner gets the frame of the first triangle: computed once, copied to the others.
    CalcTangentSpace(V[0].Tangent, V[0].Binormal, V[0].Normal, V[0], V[1], V[2]);
    for (int i : {1, 2, 5}) {
        V[i].Tangent = V[0].Tangent;
        V[i].Binormal = V[0].Binormal;
        V[i].Normal = V[0].Normal;
    }
    // The second triangle is corners 2, 1, 5, so its first two vertices repeat the bottom-left and
    // top-right corners.
    V[3] = V[2];
    V[4] = V[1];
    if (VertexCount > MaxBufferVertices - 6) FlushBuffer();  // only if a caller broke the count
    std::memcpy(&Vertices[VertexCount], V, sizeof V);
    VertexCount += 6;
    // After the 99th rectangle the count reaches 594 and the batch is drawn at once, so between
    // calls the batch holds at most 588 vertices.
    if (VertexCount >= MaxBufferVertices) FlushBuffer();
}

HRESULT TTirraRender::CreateRenderTarget(uint16_t Width, uint16_t Height, uint8_t Index) {
    if (Index >= 8 || !Device) return D3DERR_INVALIDCALL;
    // The slot's old texture and surface are released first, so remaking a slot replaces it; after
    // a failure the slot stays empty.
    ReleaseRef(RenderTargetTextures[Index]);
    ReleaseRef(RenderTargetSurfaces[Index]);
    HRESULT result = Device->CreateTexture(Width, Height, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                           D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &RenderTargetTextures[Index], nullptr);
    // A success that hands out no texture counts as a failure. On success the slot keeps level 0
    // of the texture as the surface to draw into.
    if (!FAILED(result) && RenderTargetTextures[Index])
        result = RenderTargetTextures[Index]->GetSurfaceLevel(0, &RenderTargetSurfaces[Index]);
    else if (!FAILED(result))
        result = D3DERR_INVALIDCALL;
    if (FAILED(result)) {
        ReleaseRef(RenderTargetSurfaces[Index]);
        ReleaseRef(RenderTargetTextures[Index]);
        LastResult = result;
        std::fprintf(stderr, "Render: the %u x %u render target %u could not be created (error 0x%08X)\n",
                     unsigned(Width), unsigned(Height), unsigned(Index), static_cast<unsigned>(result));
        return result;
    }
    // BackBufferSurface, the surface RenderToTarget(false) binds again, is taken afresh here from
    // the device's current render target 0 and holds one reference.
    ReleaseRef(BackBufferSurface);
    Device->GetRenderTarget(0, &BackBufferSurface);
    return D3D_OK;
}

IDirect3DTexture9* TTirraRender::GetRenderTargetTexture(uint8_t Index) {
    if (Index >= 8 || !RenderTargetTextures[Index]) return nullptr;
    // The caller gets its own reference and must release it; the slot keeps its own.
    RenderTargetTextures[Index]->AddRef();
    return RenderTargetTextures[Index];
}

void TTirraRender::RenderToTarget(bool IsEnabled, uint8_t Index) {
    // Batched rectangles are drawn onto the surface they were added for before render target 0
    // changes.
    FlushBuffer();
    // The flag is kept even without a device; EndRender reads it to decide whether to present.
    IsRenderIntoTarget = IsEnabled;
    if (!Device) return;
    IDirect3DSurface9* surface = IsEnabled ? (Index < 8 ? RenderTargetSurfaces[Index] : nullptr) : BackBufferSurface;
    Check(TRenderFailure::Target, Device->SetRenderTarget(0, surface));
}

bool TTirraRender::SetTextureAddress(uint8_t Stage, D3DTEXTUREADDRESS Mode) {
    FlushBuffer();
    if (!Device) return false;
    // U is set before V; when the device refuses U, V is not tried.
    return Check(TRenderFailure::Sampler, Device->SetSamplerState(Stage, D3DSAMP_ADDRESSU, Mode)) &&
           Check(TRenderFailure::Sampler, Device->SetSamplerState(Stage, D3DSAMP_ADDRESSV, Mode));
}

bool TTirraRender::SetVSync(bool On) {
    if (!Device) return false;
    // Unlike the other setters, this one does not flush the batch.
    return Check(TRenderFailure::Interval,
                 Device->SetPresentationInterval(On ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE));
}

bool TTirraRender::SetVertexShaderConstants(uint32_t StartRegister, const float* Values, uint32_t Registers) {
    FlushBuffer();
    if (!Device) return false;
    return Check(TRenderFailure::Constant, Device->SetVertexShaderConstantF(StartRegister, Values, Registers));
}

bool TTirraRender::SetPixelShaderConstants(uint32_t StartRegister, const float* Values, uint32_t Registers) {
    FlushBuffer();
    if (!Device) return false;
    return Check(TRenderFailure::Constant, Device->SetPixelShaderConstantF(StartRegister, Values, Registers));
}

}  // namespace wendry
