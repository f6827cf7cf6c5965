#pragma once
// The Direct3D 9 device on OpenGL 3.3 core (internal to platform/gpu; the engine sees only
// D3D9.h). It keeps the Direct3D state in plain arrays and applies it to GL lazily, when a draw
// actually reaches GL:
//  * Consecutive list draws under unchanged state are merged: vertices are copied into one
//    staging area and drawn with one GL call when the state changes or the frame ends.
//  * Vertex data reaches GL through a few reused stream buffers (GlStreamRing).
//  * Nothing is allocated per draw or per frame once the programs of a scene are linked.
// Conventions reproduced: the back buffer is an off-screen framebuffer presented scaled to the
// window; framebuffers are stored top row first (clip y flipped, flipped back when presenting);
// a half-pixel shift puts Direct3D's pixel centres on GL's; depth 0..w maps to GL's -w..w;
// front faces are clockwise on screen.
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlFeedbackCopy.h"
#include "platform/gpu/GlFixedFunction.h"
#include "platform/gpu/GlPresenter.h"
#include "platform/gpu/GlProgramCache.h"
#include "platform/gpu/GlStreamRing.h"
#include "platform/gpu/GlVertexTextures.h"

namespace wendry::gpu {

class GlTexture;
class GlSurface;
class GlVertexBuffer;
class GlVertexDeclaration;
template <class I>
class GlShader;
using GlVertexShader = GlShader<IDirect3DVertexShader9>;
using GlPixelShader = GlShader<IDirect3DPixelShader9>;

// Whether the shader translator works in this build (a tiny built-in pair translates).
bool TranslatorAvailable();

class GlDevice final : public IDirect3DDevice9 {
public:
    static HRESULT Create(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags, GlDevice** device);

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, IDirect3DSurface9** surface) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader, UINT tokenCount) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader, UINT tokenCount) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    D3DWENDRY_STATS GetCurrentStats() override { return stats_; }
    D3DWENDRY_STATS GetLastFrameStats() override { return lastStats_; }
    HRESULT ReadPixels(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, UINT* width, UINT* height) override;
    HRESULT ReadPresentedPixels(std::vector<uint8_t>& rgba, UINT* width, UINT* height) override;

    // For the device's own objects.
    void MakeCurrent();
    GLuint DepthBuffer() const { return depthBuffer_; }
    UINT BackBufferWidth() const { return width_; }
    UINT BackBufferHeight() const { return height_; }
    // A resource changed GL bindings behind the device's back (a texture upload, a framebuffer
    // made, a texture deleted): every binding is made again before the next draw.
    void InvalidateBindings() { dirty_ = true; }
    // Draws the merged vertices waiting for GL.
    void FlushPending();
    void CountTextureUpload() { ++stats_.textureUploads; }
    void ForgetShader(uint32_t id);

private:
    GlDevice() = default;
    ~GlDevice();
    bool Initialize(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags);
    void SetDefaults();
    void StateChanged();
    void ApplyState();
    void ApplySamplers();
    void BindTextures();
    void BindVertexTextures();
    // The shader constant registers, to a program that has not seen their latest values.
    void UploadShaderConstants(GlProgram& program);
    void SetupAttributes(UINT stride);
    template <class T>
    HRESULT StoreConstants(T* table, UINT size, UINT width, UINT start, const T* data, UINT count, uint64_t& version);
    bool RefreshPixelKey();
    HRESULT Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride);
    // What the diffuse colours of a draw's vertices allow: every one white, every alpha 255.
    struct VertexTraits {
        bool white = true, opaque = true;
    };
    VertexTraits ScanVertices(const uint8_t* data, UINT count, UINT stride) const;
    void UseTraits(const VertexTraits& traits);
    // Whether the pixels of the next draw provably leave with alpha 1, so that blending whose
    // result is then the source colour can be left off (llvmpipe draws unblended quads on a
    // much faster path, and the pixels are the same).
    bool SourceAlphaIsOne() const;
    bool BlendPassesSourceAtAlphaOne() const;
    GLint UploadVertices(const uint8_t* data, size_t bytes, UINT stride);
    void DrawArrays(GLenum mode, GLint first, GLsizei count);

    ULONG refs_ = 1;
    HWND window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool shaders_ = false;
    bool shortcuts_ = true;
    UINT width_ = 0, height_ = 0;

    // The back buffer and the depth buffer every target shares.
    GLuint backTexture_ = 0, backFramebuffer_ = 0, depthBuffer_ = 0;
    std::unique_ptr<GlSurface> backBuffer_;
    GLuint vao_ = 0;
    GlStreamRing streams_;
    GLuint samplers_[8] = {};
    GlFeedbackCopy feedback_;
    int feedbackUnits_ = 0;  // bit per unit showing the current render target
    GlProgramCache programs_;

    // Direct3D state.
    DWORD renderStates_[256] = {};
    DWORD stageStates_[8][33] = {};
    DWORD samplerStates_[8][12] = {};
    GlTexture* textures_[8] = {};
    GlVertexTextures vertexTextures_;
    GlSurface* renderTarget_ = nullptr;
    GlVertexBuffer* stream_ = nullptr;
    UINT streamOffset_ = 0, streamStride_ = 0;
    GlVertexDeclaration* declaration_ = nullptr;
    GlVertexShader* vertexShader_ = nullptr;
    GlPixelShader* pixelShader_ = nullptr;
    D3DMATRIX world_{}, view_{}, projection_{}, combined_{};
    D3DVIEWPORT9 viewport_{};
    float vsConstF_[256][4] = {};
    int vsConstI_[16][4] = {};
    int vsConstB_[16] = {};
    // ps_3_0 has 224 float registers; a 2_0 or 2_x program's smaller array takes the first ones.
    static constexpr UINT kPixelConstants = 224;
    float psConstF_[kPixelConstants][4] = {};
    int psConstI_[16][4] = {};
    int psConstB_[16] = {};
    uint64_t transformVersion_ = 1, vsVersion_ = 1, psVersion_ = 1;
    bool inScene_ = false;

    // What GL has been told.
    bool dirty_ = true;
    bool samplersDirty_ = true;
    bool texturesDirty_ = false;  // only texture bindings changed (a cheaper ApplyState)
    GLuint boundTextures_[8] = {};  // what each unit has bound; ~0 when unknown
    bool attributesDirty_ = true;
    bool pixelKeyDirty_ = true;
    GlPixelKey pixelKey_{};
    uint32_t pixelId_ = 0;
    GlProgram* program_ = nullptr;
    const GlVertexDeclaration* attributeDeclaration_ = nullptr;
    UINT attributeStride_ = 0;

    bool blendOff_ = false;  // blending asked for but left off (SourceAlphaIsOne)
    VertexTraits appliedTraits_{};  // of the draw the GL state was applied for
    VertexTraits pendingTraits_{};

    // Merged draws waiting for GL.
    std::vector<uint8_t> staging_;
    size_t stagingUsed_ = 0;
    D3DPRIMITIVETYPE pendingType_ = D3DPT_TRIANGLELIST;
    UINT pendingStride_ = 0;
    UINT pendingVertices_ = 0;

    D3DWENDRY_STATS stats_{}, lastStats_{};

    GlPresenter presenter_;
};

}  // namespace wendry::gpu
