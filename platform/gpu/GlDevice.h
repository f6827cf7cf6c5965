#pragma once
// The Direct3D 9 device on OpenGL 3.3 core (internal to platform/gpu; the engine sees only
// D3D9.h). It keeps the Direct3D state in plain arrays and applies it to GL lazily, when a draw
// actually reaches GL:
//  * Consecutive list draws under unchanged state are merged (GlDrawBatch) and drawn with one
//    GL call when the state changes or the frame ends.
//  * Vertex data reaches GL through a few reused stream buffers (GlStreamRing).
//  * Nothing is allocated per draw or per frame once the programs of a scene are linked.
//  * A fixed-function texture that a draw never minifies is sampled without mip filtering
//    (GlTexelSteps): the same texels, without the level-of-detail work on every pixel.
// Conventions reproduced: the back buffer is an off-screen framebuffer presented scaled to the
// window; framebuffers are stored top row first (clip y flipped, flipped back when presenting);
// a half-pixel shift puts Direct3D's pixel centres on GL's; depth 0..w maps to GL's -w..w;
// front faces are clockwise on screen.
// The same device runs on desktop OpenGL 3.3 core and on OpenGL ES 3.0 (WebGL 2): the context
// decides, and the parts ask the profile (GlProfile.h) where the two differ.
#include "platform/gpu/GlApi.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlDrawBatch.h"
#include "platform/gpu/GlFeedbackCopy.h"
#include "platform/gpu/GlFixedFunction.h"
#include "platform/gpu/GlPresenter.h"
#include "platform/gpu/GlProfile.h"
#include "platform/gpu/GlProgramCache.h"
#include "platform/gpu/GlStreamRing.h"
#include "platform/gpu/SourceAlphaIsOne.h"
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
    const char* GetShaderError() override { return shaderError_.c_str(); }
    HRESULT SetPresentationInterval(UINT interval) override;

    // For the device's own objects. False (said once on stderr) when the context cannot be made
    // current: the calling operation then fails.
    bool MakeCurrent();
    GLuint DepthBuffer() const { return back_.depth; }
    UINT BackBufferWidth() const { return back_.width; }
    UINT BackBufferHeight() const { return back_.height; }
    // A resource changed GL bindings behind the device's back (a texture upload, a framebuffer
    // made, a texture deleted): every binding is made again before the next draw.
    void InvalidateBindings() { gl_.dirty = true; }
    // Draws the merged vertices waiting for GL.
    void FlushPending();
    void CountTextureUpload() { ++stats_.textureUploads; }
    const GlProfile& Profile() const { return *profile_; }
    // A buffer of at least `bytes` for reordering texels or vertices before GL takes them (the
    // ES profile); reused, so it grows only until the largest upload has been seen.
    uint8_t* Staging(size_t bytes);
    void ForgetShader(uint32_t id);

private:
    GlDevice() = default;
    ~GlDevice();
    HRESULT Initialize(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags);
    void SetDefaults();
    // CreateVertexShader and CreatePixelShader (GlDevice.cpp).
    template <class Interface>
    HRESULT CreateShader(const DWORD* function, Interface** shader, UINT tokenCount);
    void StateChanged();
    template <class T>
    HRESULT StoreConstants(T* table, UINT size, UINT width, UINT start, const T* data, UINT count, uint64_t& version);

    // Applying the state to GL before a draw (GlDeviceApply.cpp), step by step.
    void ApplyState();
    void ApplyTargetAndViewport();
    void ApplyBlending();
    void ApplyRasterState();  // culling, depth, colour mask, fill mode
    GlProgram& UseProgram();
    void UploadUniforms(GlProgram& program);
    // The shader constant registers, to a program that has not seen their latest values.
    void UploadShaderConstants(GlProgram& program);
    void ApplySamplersAndTextures();
    void ApplySamplers();
    void BindTextures();
    void BindVertexTextures();
    void SetupAttributes(UINT stride);
    bool RefreshPixelKey();
    // Whether blending can be left off for the next draw (SourceAlphaIsOne.h).
    bool BlendCanBeLeftOff() const;

    // Drawing (GlDeviceDraw.cpp).
    using VertexTraits = DrawTraits;
    HRESULT Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride);
    void DrawNow(const GlDrawBatch::Draw& draw);
    VertexTraits ScanVertices(D3DPRIMITIVETYPE type, const uint8_t* data, UINT count, UINT stride) const;
    void UseTraits(const VertexTraits& traits);
    // Whether some stage may sample without its mip filter, so that a draw's texel steps are
    // worth measuring: fixed-function stages with a mipmapped sampler.
    bool MipFilterMayBeSkipped() const;
    // The stages whose texture a draw with these traits never minifies, with a sampler for
    // which that makes the mip filter irrelevant: they sample without it (bit per stage).
    uint8_t UnmippedStages(const VertexTraits& traits) const;
    // Whether the next draw's program links (linked now if it is new; the context is current).
    bool ProgramLinks(const VertexTraits& traits);
    GLint UploadVertices(const uint8_t* data, size_t bytes, UINT stride);
    // The ES profile reads D3DCOLOR attributes as R, G, B, A: the vertices with their colours'
    // bytes swapped, in the staging buffer (the data itself elsewhere).
    const uint8_t* VerticesForProfile(const uint8_t* data, size_t bytes, UINT stride);
    void DrawArrays(GLenum mode, GLint first, GLsizei count);

    // The Direct3D state as the application set it.
    struct D3DState {
        DWORD renderStates[256] = {};
        DWORD stageStates[8][33] = {};
        DWORD samplerStates[8][12] = {};
        GlTexture* textures[8] = {};
        GlSurface* renderTarget = nullptr;
        GlVertexBuffer* stream = nullptr;
        UINT streamOffset = 0, streamStride = 0;
        GlVertexDeclaration* declaration = nullptr;
        GlVertexShader* vertexShader = nullptr;
        GlPixelShader* pixelShader = nullptr;
        D3DMATRIX world{}, view{}, projection{}, combined{};
        uint64_t transformVersion = 1;  // of combined, for the programs that hold it
        D3DVIEWPORT9 viewport{};
        bool inScene = false;
    };
    // The shader constant registers; each stage's version changes with its values, so that a
    // program uploads them only when they changed since it last did.
    // ps_3_0 has 224 float registers; a 2_0 or 2_x program's smaller array takes the first ones.
    static constexpr UINT kPixelConstants = 224;
    struct ShaderConstants {
        float vsF[256][4] = {};
        int vsI[16][4] = {};
        int vsB[16] = {};
        float psF[kPixelConstants][4] = {};
        int psI[16][4] = {};
        int psB[16] = {};
        uint64_t vsVersion = 1, psVersion = 1;
    };
    // What GL has been told, and what must be told again before the next draw.
    struct GlBindings {
        bool dirty = true;              // everything below is applied again
        bool texturesDirty = false;     // only texture bindings changed (a cheaper ApplyState)
        bool samplersDirty = true;
        bool attributesDirty = true;
        bool pixelKeyDirty = true;
        GLuint boundTextures[8] = {};   // what each unit has bound; ~0 when unknown
        int feedbackUnits = 0;          // bit per unit showing the current render target
        GlPixelKey pixelKey{};
        uint32_t pixelId = 0;           // the fixed-function pixel variant of pixelKey
        GlProgram* program = nullptr;
        const GlVertexDeclaration* attributeDeclaration = nullptr;
        UINT attributeStride = 0;
        bool blendOff = false;          // blending asked for but left off (BlendCanBeLeftOff)
        VertexTraits traits{};          // of the draw the state was applied for
        uint8_t unmippedStages = 0;     // UnmippedStages of that draw: bound to unmippedSamplers
    };
    // The back buffer and the depth buffer every target shares.
    struct BackBuffer {
        UINT width = 0, height = 0;
        GLuint texture = 0, framebuffer = 0, depth = 0;
        std::unique_ptr<GlSurface> surface;
    };

    ULONG refs_ = 1;
    HWND window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool currentFailed_ = false;  // the latest MakeCurrent failed (and said so)
    std::string shaderError_;     // why the latest shader creation failed
    bool shaders_ = false;
    bool shortcuts_ = true;
    bool vsyncAllowed_ = true;  // D3DWENDRY_OPTIONS::vsync at creation
    const GlProfile* profile_ = &DesktopGlProfile();
    DWORD maxTextureSize_ = 8192;  // GL_MAX_TEXTURE_SIZE of the context
    std::vector<uint8_t> staging_;
    bool fillModeSaid_ = false;   // the ES profile's solid-only fill was said once

    D3DState d3d_;
    ShaderConstants constants_;
    GlBindings gl_;
    GlDrawBatch batch_{size_t(1) << 20};  // merged vertices per GL draw (17 000 sprite vertices)

    // The GL objects the device owns.
    BackBuffer back_;
    GLuint vao_ = 0;
    GLuint samplers_[8] = {};
    GLuint unmippedSamplers_[8] = {};  // the same states without mip filtering
    GlStreamRing streams_;
    GlFeedbackCopy feedback_;
    GlProgramCache programs_;
    GlVertexTextures vertexTextures_;  // D3DVERTEXTEXTURESAMPLER0-3, on units 16-19
    GlPresenter presenter_;

    D3DWENDRY_STATS stats_{}, lastStats_{};
};

}  // namespace wendry::gpu
