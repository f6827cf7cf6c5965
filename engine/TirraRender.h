#pragma once
// The render device of the engine: owns the Direct3D 9 device of the window, sets its standing
// states once, and collects the sprites of a frame into one batch of textured rectangles that
// goes to the device in as few draw calls as possible. Blend modes and texture-stage bindings
// go through caches so that unchanged state costs neither a device call nor a flush. Drawing can
// be sent into render-target textures instead of the back buffer. A device call that fails is
// said on stderr once per kind of failure; start-up failures become InitializeError's message.
#include <cstdint>
#include <string>

#include "platform/gpu/D3D9.h"

namespace wendry {

// One byte; the standing mode of the game is bmSrcAlpha.
enum TTirraBlendMode : uint8_t {
    bmNone = 0,         // opaque
    bmAdd = 1,          // source added to target
    bmSrcAlpha = 2,     // ordinary alpha blending
    bmSrcAlphaAdd = 3,  // source weighted by its alpha, added
    bmMul = 4,          // target multiplied by source colour
    bmSrcColor = 5,     // source weighted by itself, target by its inverse
    bmSrcColorAdd = 6,  // source weighted by itself, added
};

#pragma pack(push, 1)
// The batch vertex; the same 60 bytes go to the vertex buffer and the shaders read them.
struct TTirraVertex {
    float X, Y, Z;        // position in pixels; Z is always 0
    D3DVECTOR Normal;     // unit normal of the rectangle's tangent frame
    uint32_t Color;       // D3DCOLOR
    float U, V;           // texture coordinate, 0..1 across the whole texture
    D3DVECTOR Tangent;    // unit vector in the direction of growing U
    D3DVECTOR Binormal;   // unit vector in the direction of growing V
};
#pragma pack(pop)
static_assert(sizeof(TTirraVertex) == 60, "TTirraVertex is the 60-byte vertex of the declaration");

// 99 rectangles of 6 vertices.
inline constexpr uint32_t MaxBufferVertices = 594;

// The device calls whose failure the render device reports: each kind once per run, on stderr
// (a failing frame would otherwise say it every frame).
enum class TRenderFailure : uint8_t { Declaration, Lock, Draw, Present, Target, Sampler, Constant, Interval, Count };

class TTirraRender {
public:
    int32_t Width = 0;
    int32_t Height = 0;
    HWND Handle = nullptr;
    D3DMATRIX ProjectionMatrix{};
    D3DDISPLAYMODE DisplayMode{};
    D3DPRESENT_PARAMETERS PresentParams{};
    IDirect3D9* D3D = nullptr;
    IDirect3DDevice9* Device = nullptr;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DVertexDeclaration9* VertexDeclaration = nullptr;
    D3DCAPS9 DeviceCaps{};
    TTirraVertex Vertices[MaxBufferVertices]{};
    uint32_t VertexCount = 0;
    TTirraBlendMode BlendMode = bmNone;
    IDirect3DBaseTexture9* ActiveTextures[8]{};
    IDirect3DTexture9* RenderTargetTextures[8]{};
    IDirect3DSurface9* RenderTargetSurfaces[8]{};
    IDirect3DSurface9* BackBufferSurface = nullptr;
    bool IsRenderIntoTarget = false;
    // The latest failure of a device call (D3D_OK while there was none): the device creation's
    // when Initialize made no device.
    HRESULT LastResult = D3D_OK;

    TTirraRender();
    ~TTirraRender();
    TTirraRender(const TTirraRender&) = delete;
    TTirraRender& operator=(const TTirraRender&) = delete;

    // Creates Direct3D, the device, the batch buffer and every default state. When the device
    // cannot be created, Device stays null, LastResult says why, and every later operation
    // does nothing.
    void Initialize(HWND Handle, int32_t Width, int32_t Height);
    // The part of Initialize after the device exists: takes over one reference to Device and
    // makes the batch buffer, the vertex declaration and the standing states on it.
    void Attach(IDirect3DDevice9* Device, int32_t Width, int32_t Height);
    // Why Initialize left nothing to draw with, in words a player can act on; "" when it worked.
    std::string InitializeError() const;
    void BeginRender();
    // Draws the rest of the batch, ends the frame, presents unless drawing into a target.
    void EndRender();
    // Draws what the batch holds now and empties it.
    void FlushBuffer();
    void SetBlendMode(TTirraBlendMode Mode);
    // Binds a texture (or none) to a stage 0-7 through the stage cache; other stages are ignored.
    void SetTexture(uint8_t Stage, IDirect3DBaseTexture9* Texture);
    void AddRect(double X1, double Y1, double X2, double Y2, double U1, double V1, double U2, double V2,
                 uint32_t Color);
    // Rotated (degrees, clockwise on screen) and scaled about its own centre, then moved so that
    // its centre lands on (X1, Y1).
    void AddRectRot(double X1, double Y1, double X2, double Y2, double Angle, double Scale, double U1,
                    double V1, double U2, double V2, uint32_t Color);
    // Makes the slot's target texture; the device's result (a failure is also said on stderr).
    HRESULT CreateRenderTarget(uint16_t Width, uint16_t Height, uint8_t Index);
    // The slot's texture as a new counted reference (null for an empty or invalid slot).
    IDirect3DTexture9* GetRenderTargetTexture(uint8_t Index);
    void RenderToTarget(bool IsEnabled, uint8_t Index);
    // Texture addressing of a sampler, in U and V alike: D3DTADDRESS_CLAMP (the standing mode)
    // repeats the edge texels, D3DTADDRESS_WRAP repeats the texture (a scrolling background).
    // Flushes the batch first: the rectangles already in it keep the mode they were added under.
    // False when there is no device or it refused the mode (said on stderr, once per run).
    bool SetTextureAddress(uint8_t Stage, D3DTEXTUREADDRESS Mode);
    // Shader constant registers of four floats each, from StartRegister on, for the vertex or the
    // pixel shader. Flushes the batch first, as the rectangles in it were placed for the old
    // values. False when there is no device or it refused them (said on stderr, once per run).
    bool SetVertexShaderConstants(uint32_t StartRegister, const float* Values, uint32_t Registers);
    bool SetPixelShaderConstants(uint32_t StartRegister, const float* Values, uint32_t Registers);
    // Presentation waits for the display (or is paced to it) when On, else presents at once; from
    // the next frame on. False when there is no device or it refused (said on stderr, once per run).
    bool SetVSync(bool On);
    // Fills ProjectionMatrix: pixel (0, 0) to the top-left corner of the clip square,
    // (Width, Height) to the bottom-right corner.
    void BuildProjection();

    // Whether the kind of failure was reported (said on stderr) at least once.
    bool Reported(TRenderFailure Kind) const { return (ReportedFailures & (1u << unsigned(Kind))) != 0; }

private:
    // True when Result is a success. A failure is kept in LastResult and said on stderr, the
    // first time for its kind only; nothing is allocated either way.
    bool Check(TRenderFailure Kind, HRESULT Result);

    uint32_t ReportedFailures = 0;  // bit per TRenderFailure already said

    // Completes a rectangle whose corners 0, 1, 2 and 5 are placed (tangent frame, the two
    // shared corners) and appends its six vertices to the batch.
    void AppendRect(TTirraVertex (&V)[6]);
};

D3DVECTOR Cross(const D3DVECTOR& A, const D3DVECTOR& B);
// Scales V to unit length in place; a zero-length or non-finite vector is left as is.
void Normalize(D3DVECTOR& V);
// The tangent frame of one vertex from the three vertices of its triangle. Degenerate input
// (an empty texture range, a rectangle of zero size) gives a finite frame instead of a fault.
void CalcTangentSpace(D3DVECTOR& Tangent, D3DVECTOR& Binormal, D3DVECTOR& Normal, const TTirraVertex& P0,
                      const TTirraVertex& P1, const TTirraVertex& P2);

}  // namespace wendry
