// The Direct3D 9 device on OpenGL 3.3 core: creation, the Direct3D state mirror (every Set and
// Get), clears, shader creation and presentation. The other jobs live in their own files:
// GlDeviceDraw.cpp (draw merging), GlDeviceApply.cpp (the mirror applied to GL), GlReadBack.cpp,
// and the parts the device owns: GlStreamRing, GlPresenter, GlFeedbackCopy, GlEnumTables.
#include "platform/gpu/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/gpu/GlDirect3D.h"
#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlProgramBinaryCache.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexBuffer.h"
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

// Plain forwarding to the device's own reference count, for code that holds a GlDevice by pointer
// and must keep it alive or let it go.
void RetainDevice(GlDevice* device) { device->AddRef(); }
void ReleaseDevice(GlDevice* device) { device->Release(); }


namespace {

// Zero-initialised, then the four diagonal entries set to 1; used for the initial world, view,
// projection and combined matrices and as the answer for texture transforms.
constexpr D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Row-by-column product r = a * b, with r[i][j] the dot product of row i of a and column j of b.
// With Direct3D's row vectors, a vertex v transformed by the result equals (v * a) * b, so a is
// applied first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

}  // namespace

// The window must have a native window and each back-buffer side must be 1..8192, checked before
// anything is allocated. On any failure *device stays null; a failed Initialize is undone through
// Release, and the destructor skips all GL cleanup when no context was kept.
HRESULT GlDevice::Create(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags, GlDevice** device) {
    *device = nullptr;
    if (!window || !window->Native()) return D3DERR_INVALIDCALL;
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 || params.BackBufferWidth > 8192 ||
        params.BackBufferHeight > 8192)
        return D3DERR_INVALIDCALL;
    auto* created = new GlDevice();
    if (const HRESULT result = created->Initialize(window, params, flags); FAILED(result)) {
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

// The order matters: a context must exist and be current before the profile can be read, and the
// profile decides every later choice (texel upload format, buffer mapping, GLSL dialect). Failures
// after context_ is set leave it for the destructor, whose deletions of names never generated are
// ignored by OpenGL.
HRESULT GlDevice::Initialize(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags) {
    window_ = window;
    SDL_GLContext context = SDL_GL_CreateContext(window->Native());
    if (!context) {
        SDL_Log("GL device: no OpenGL context (3.3 core or ES 3.0, as the window asked): %s", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    context_ = context;
    if (DriverChecks().makeCurrent(window->Native(), context) != 0) {
        SDL_Log("GL device: the OpenGL context could not be made current: %s", SDL_GetError());
        // Nothing was made in it; the destructor has nothing to delete.
        SDL_GL_DeleteContext(context);
        // Cleared so that the destructor returns at once instead of making a deleted context
        // current.
        context_ = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    profile_ = &CurrentContextProfile();
    if (int major = 0, minor = 0; !ContextVersionSupported(*profile_, major, minor)) {
        SDL_Log("GL device: %s %d.%d is below %s", profile_->es ? "OpenGL ES" : "OpenGL", major, minor,
                profile_->name);
        return D3DERR_NOTAVAILABLE;
    }
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // A driver that reports nothing usable gets 2048 as the cap that GetDeviceCaps clamps texture
    // sizes to.
    maxTextureSize_ = maxTextureSize > 0 ? DWORD(maxTextureSize) : 2048;
    back_.width = params.BackBufferWidth;
    back_.height = params.BackBufferHeight;
    const D3DWENDRY_OPTIONS options = GetWendryDeviceOptions();

    // The back buffer: X8R8G8B8 colour (stored without alpha) and a 16-bit depth buffer.
    glGenTextures(1, &back_.texture);
    glBindTexture(GL_TEXTURE_2D, back_.texture);
    // A single level makes the texture complete without mipmaps, so it can be sampled and attached
    // as it is.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Storage is GL_RGB8 whatever the upload format; nullptr only allocates, and the clear below
    // gives the contents a defined value.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(back_.width), GLsizei(back_.height), 0,
                 profile_->bgraTexels ? GL_BGRA : GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &back_.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, back_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, GLsizei(back_.width), GLsizei(back_.height));
    glGenFramebuffers(1, &back_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, back_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, back_.depth);
    // OpenGL 3.3 is there, but the driver cannot make a back buffer of this size (memory, most
    // likely): a failure of its own, not a missing OpenGL.
    if (const GLenum status = DriverChecks().framebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
        SDL_Log("GL device: the %u x %u back buffer's framebuffer is incomplete (status 0x%04X)", back_.width,
                back_.height, status);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    glClearColor(0, 0, 0, 1);
    // Opaque black and the farthest depth, so the first Present shows a defined picture and the
    // first depth test passes everywhere it should.
    ClearDepthValue(*profile_, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The back buffer's surface has no container texture; SetRenderTarget accepts it by identity
    // for that reason.
    back_.surface =
        std::make_unique<GlSurface>(this, nullptr, back_.framebuffer, back_.width, back_.height, D3DFMT_X8R8G8B8);

    // A core profile draws nothing without a bound vertex array object; this one stays bound for
    // the life of the device.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    streams_.Initialize(!profile_->mapBuffers);
    feedback_.SetBgraUploads(profile_->bgraTexels);
    // Two sets of eight sampler objects, one for each of the eight texture stages; the second set
    // is kept apart for sampling without mipmaps.
    glGenSamplers(8, samplers_);
    glGenSamplers(8, unmippedSamplers_);
    vertexTextures_.Initialize(*profile_);
    // Without the program cache nothing can be drawn, so the device fails as if OpenGL were
    // missing.
    if (!programs_.Initialize(*profile_)) return D3DERR_NOTAVAILABLE;

    // Shader support needs the translator and this driver compiling what it produces.
    shaders_ = options.shaders && !(flags & D3DCREATE_WENDRY_NOSHADERS) && TranslatorAvailable();
    shortcuts_ = options.shortcuts;

    // The defaults come first; the Z-buffer state is then set from EnableAutoDepthStencil,
    // overriding the default D3DZB_FALSE.
    SetDefaults();
    d3d_.renderTarget = back_.surface.get();
    d3d_.renderStates[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    // Vsync when the system gives it; otherwise (or when swaps turn out not to wait) Present
    // paces itself to the display's refresh rate.
    vsyncAllowed_ = options.vsync;
    // Pacing is on only when the options allow vsync and the requested interval is not IMMEDIATE;
    // SetPresentationInterval changes the same switch later.
    presenter_.Initialize(window, vsyncAllowed_ && params.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    return true;
}

HRESULT GlDevice::SetPresentationInterval(UINT interval) {
    // Only DEFAULT, ONE and IMMEDIATE are accepted; other intervals such as TWO are refused.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    // The interval belongs to the context: it must be current for the driver to take it.
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    presenter_.SetPaced(vsyncAllowed_ && interval != D3DPRESENT_INTERVAL_IMMEDIATE);
    return D3D_OK;
}

void GlDevice::SetDefaults() {
    d3d_.world = d3d_.view = d3d_.projection = d3d_.combined = Identity();
    d3d_.viewport = D3DVIEWPORT9{0, 0, back_.width, back_.height, 0.0f, 1.0f};
    DWORD* rs = d3d_.renderStates;
    rs[D3DRS_ZENABLE] = D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    for (DWORD s = 0; s < 8; ++s) {
        DWORD* ts = d3d_.stageStates[s];
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set of its own number by default: stage 3 uses
        // set 3.
        ts[D3DTSS_TEXCOORDINDEX] = s;
        DWORD* ss = d3d_.samplerStates[s];
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    vertexTextures_.SetDefaults();
}

// The context is made current first so that every deletion reaches it. Bindings are dropped before
// the programs, samplers and buffers are deleted, and the context is detached before it is
// deleted.
GlDevice::~GlDevice() {
    if (!context_) return;
    MakeCurrent();
    for (auto*& texture : d3d_.textures) Rebind<GlTexture>(texture, nullptr);
    vertexTextures_.Destroy();
    // Pairs with the Bind done when the surface became the target in SetRenderTarget.
    if (d3d_.renderTarget) d3d_.renderTarget->Unbind();
    d3d_.renderTarget = nullptr;
    Rebind<GlVertexBuffer>(d3d_.stream, nullptr);
    Rebind<GlVertexDeclaration>(d3d_.declaration, nullptr);
    Rebind<GlVertexShader>(d3d_.vertexShader, nullptr);
    Rebind<GlPixelShader>(d3d_.pixelShader, nullptr);
    programs_.Clear();
    glDeleteSamplers(8, samplers_);
    glDeleteSamplers(8, unmippedSamplers_);
    feedback_.Destroy();
    streams_.Destroy();
    glDeleteVertexArrays(1, &vao_);
    glDeleteFramebuffers(1, &back_.framebuffer);
    glDeleteRenderbuffers(1, &back_.depth);
    glDeleteTextures(1, &back_.texture);
    SDL_GL_MakeCurrent(window_->Native(), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

// A zero count returns 0 without deleting, so an extra Release does not destroy the device twice.
ULONG GlDevice::Release() {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    // The destructor drops the device's bindings, which may hold the last references of
    // resources; no resource still referenced from outside can exist (each holds the device).
    delete this;
    return 0;
}

// Cheap when the context is already current, which is the common case before each GL call.
bool GlDevice::MakeCurrent() {
    if (!context_) return false;
    if (SDL_GL_GetCurrentContext() == context_) return true;
    if (DriverChecks().makeCurrent(window_->Native(), context_) == 0) {
        // A success re-arms the message below, so a later failure is reported again.
        currentFailed_ = false;
        return true;
    }
    // Said once until it works again: the caller's call fails each time, the log is not flooded.
    if (!currentFailed_)
        std::fprintf(stderr, "GL device: the OpenGL context could not be made current: %s\n", SDL_GetError());
    currentFailed_ = true;
    return false;
}

// The cached program is dropped and gl_.program cleared so that the next ApplyState links afresh
// instead of using a program built from the forgotten shader.
void GlDevice::ForgetShader(uint32_t id) {
    programs_.Forget(id);
    gl_.program = nullptr;
    gl_.dirty = true;
}

// The buffer grows to the largest request seen and never shrinks; the returned pointer may move on
// a later, larger request, so callers use it only until then.
uint8_t* GlDevice::Staging(size_t bytes) {
    if (staging_.size() < bytes) staging_.resize(bytes);
    return staging_.data();
}

// Draws merged so far are flushed first, so they are drawn with the state they were recorded under
// and not the new one. Every Set that actually changes something comes through here or does the
// same steps.
void GlDevice::StateChanged() {
    FlushPending();
    gl_.dirty = true;
    ++stats_.stateChanges;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    // The caps depend on whether shaders are enabled and on the context profile.
    FillDeviceCaps(*caps, shaders_, *profile_);
    // A WebGL 2 context may go as low as 2048.
    caps->MaxTextureWidth = caps->MaxTextureHeight = std::min<DWORD>(caps->MaxTextureWidth, maxTextureSize_);
    return D3D_OK;
}

HRESULT GlDevice::BeginScene() {
    // Scenes do not nest: a second BeginScene before EndScene is refused.
    if (d3d_.inScene) return D3DERR_INVALIDCALL;
    d3d_.inScene = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!d3d_.inScene) return D3DERR_INVALIDCALL;
    d3d_.inScene = false;
    // Merged draws are flushed at the scene's end so that nothing is still pending when the scene
    // closes.
    FlushPending();
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion) {
    // Only the whole back buffer can be presented, and only to the device's own window; any
    // rectangle, dirty region or other window is refused.
    if (sourceRect || destRect || dirtyRegion || (destWindowOverride && destWindowOverride != window_))
        return D3DERR_INVALIDCALL;
    FlushPending();
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    presenter_.Present(back_.framebuffer, back_.width, back_.height);
    GlProgramBinaryCache::Shared().FramePresented();
    gl_.dirty = true;  // the presenter bound other framebuffers
    // The finished frame's counters are kept for reading and the running counters start again from
    // zero.
    lastStats_ = stats_;
    stats_ = D3DWENDRY_STATS{};
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    // Rectangles are required when count is above 0; any flag other than target, Z-buffer and
    // stencil is refused.
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    FlushPending();
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    // The mirror is applied first so that the current render target's framebuffer is the one
    // cleared.
    ApplyState();
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    ClearDepthValue(*profile_, std::clamp(z, 0.0f, 1.0f));
    // Clears ignore the colour-write and Z-write states, so both masks are forced on; gl_.dirty
    // afterwards makes the next apply restore them and the scissor.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    const LONG vx1 = LONG(d3d_.viewport.X), vy1 = LONG(d3d_.viewport.Y);
    const LONG vx2 = vx1 + LONG(d3d_.viewport.Width), vy2 = vy1 + LONG(d3d_.viewport.Height);
    // Each rectangle is clipped to the viewport. With a 640 x 480 viewport at 0,0, the rectangle
    // (-10, -10, 100, 50) clears (0, 0, 100, 50), and one wholly outside clears nothing.
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max(x1, vx1), y1 = std::max(y1, vy1), x2 = std::min(x2, vx2), y2 = std::min(y2, vy2);
        if (x2 <= x1 || y2 <= y1) return;
        // Framebuffers are stored top row first, so Direct3D's y is GL's row index.
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    };
    // A count of 0 clears the whole viewport.
    if (count == 0)
        clearRect(vx1, vy1, vx2, vy2);
    else
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    glDisable(GL_SCISSOR_TEST);
    gl_.dirty = true;
    return D3D_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    // Only world, view and projection are stored; the eight texture transforms are accepted and
    // dropped, and any other state is refused.
    D3DMATRIX* target = state == D3DTS_WORLD ? &d3d_.world : state == D3DTS_VIEW ? &d3d_.view
                        : state == D3DTS_PROJECTION ? &d3d_.projection : nullptr;
    if (!target) return state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8 ? D3D_OK : D3DERR_INVALIDCALL;
    // An unchanged matrix returns before StateChanged, so repeating a Set does not flush merged
    // draws.
    if (std::memcmp(target, matrix, sizeof *matrix) == 0) return D3D_OK;
    StateChanged();
    *target = *matrix;
    // The combined matrix is rebuilt on every change as world * view * projection;
    // transformVersion tells readers the matrices changed.
    d3d_.combined = Multiply(Multiply(d3d_.world, d3d_.view), d3d_.projection);
    ++d3d_.transformVersion;
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD: *matrix = d3d_.world; return D3D_OK;
    case D3DTS_VIEW: *matrix = d3d_.view; return D3D_OK;
    case D3DTS_PROJECTION: *matrix = d3d_.projection; return D3D_OK;
    default:
        if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8) {
            *matrix = Identity();
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    // The viewport must have a nonzero size and fit the current target: with a 640-wide target, X
    // = 600 and Width = 100 give 700 > 640 and are refused.
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > d3d_.renderTarget->Width() ||
        viewport->Y + viewport->Height > d3d_.renderTarget->Height())
        return D3DERR_INVALIDCALL;
    if (std::memcmp(viewport, &d3d_.viewport, sizeof d3d_.viewport) == 0) return D3D_OK;
    StateChanged();
    d3d_.viewport = *viewport;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = d3d_.viewport;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Unknown states are refused before the table is indexed.
    if (!KnownRenderState(state)) return D3DERR_INVALIDCALL;
    if (d3d_.renderStates[state] == value) return D3D_OK;
    StateChanged();
    d3d_.renderStates[state] = value;
    // The alpha test enable and function mark the pixel key dirty because the fixed-function pixel
    // variants compile the comparison in; other render states change only the mirror.
    if (state == D3DRS_ALPHATESTENABLE || state == D3DRS_ALPHAFUNC) gl_.pixelKeyDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || !KnownRenderState(state)) return D3DERR_INVALIDCALL;
    *value = d3d_.renderStates[state];
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= 8 || !KnownStageState(type)) return D3DERR_INVALIDCALL;
    if (d3d_.stageStates[stage][type] == value) return D3D_OK;
    StateChanged();
    d3d_.stageStates[stage][type] = value;
    // Every stage state feeds the fixed-function pixel key, so any change marks it dirty.
    gl_.pixelKeyDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= 8 || !KnownStageState(type)) return D3DERR_INVALIDCALL;
    *value = d3d_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // A negative index means the sampler number is not one of the vertex samplers; those beyond
    // the eight pixel samplers are valid only when it is not negative.
    const int vertex = VertexSamplerIndex(sampler);
    if ((sampler >= 8 && vertex < 0) || type < D3DSAMP_ADDRESSU || type > D3DSAMP_SRGBTEXTURE)
        return D3DERR_INVALIDCALL;
    // OpenGL ES 3.0 has no border colour to sample (WebGL 2 neither): refused rather than drawn
    // wrong, and said, so that whoever sets it knows why.
    if (!profile_->borderAddressing && type <= D3DSAMP_ADDRESSW && value == D3DTADDRESS_BORDER) {
        std::fprintf(stderr, "GL device: D3DTADDRESS_BORDER addressing (sampler %lu) is not available on %s\n",
                     static_cast<unsigned long>(sampler), profile_->name);
        return D3DERR_NOTAVAILABLE;
    }
    if (vertex >= 0) {
        // For vertex samplers the flush happens only on a real change, but the value is stored
        // either way.
        if (vertexTextures_.State(vertex, type) != value) StateChanged();
        vertexTextures_.SetState(vertex, type, value);
        return D3D_OK;
    }
    if (d3d_.samplerStates[sampler][type] == value) return D3D_OK;
    StateChanged();
    d3d_.samplerStates[sampler][type] = value;
    // Pixel sampler changes reach GL through the sampler objects, marked apart from the rest of
    // the state.
    gl_.samplersDirty = true;
    return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    const int vertex = VertexSamplerIndex(sampler);
    if (!value || (sampler >= 8 && vertex < 0) || type < D3DSAMP_ADDRESSU || type > D3DSAMP_SRGBTEXTURE)
        return D3DERR_INVALIDCALL;
    *value = vertex >= 0 ? vertexTextures_.State(vertex, type) : d3d_.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    const int vertex = VertexSamplerIndex(stage);
    if (stage >= 8 && vertex < 0) return D3DERR_INVALIDCALL;
    GlTexture* gl = As<GlTexture>(texture);
    // Null unbinds the stage; an object that is not a GlTexture, or one made by another device, is
    // refused.
    if (texture && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (vertex >= 0) {
        if (vertexTextures_.Texture(vertex) != gl) StateChanged();
        vertexTextures_.SetTexture(vertex, gl);
        return D3D_OK;
    }
    if (d3d_.textures[stage] == gl) return D3D_OK;
    // Flushed and counted here rather than through StateChanged, which would mark all GL state
    // dirty even when only the binding changes.
    FlushPending();
    ++stats_.stateChanges;
    // Swapping one texture for another of the same kind (both opaque or both not, and neither
    // the current target) changes nothing but the binding: sprites alternating between
    // textures then cost a bind per draw, not the whole state.
    const GlTexture* old = d3d_.textures[stage];
    const GlTexture* target = d3d_.renderTarget->Container();
    if (old && gl && old->AlphaIsOne() == gl->AlphaIsOne() && old != target && gl != target)
        gl_.texturesDirty = true;
    else
        gl_.dirty = true;
    // The pixel key changes only when the stage gains or loses a texture, not when one texture
    // replaces another.
    if (!old != !gl) gl_.pixelKeyDirty = true;
    Rebind(d3d_.textures[stage], gl);
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    const int vertex = VertexSamplerIndex(stage);
    if (!texture || (stage >= 8 && vertex < 0)) return D3DERR_INVALIDCALL;
    *texture = vertex >= 0 ? vertexTextures_.Texture(vertex) : d3d_.textures[stage];
    // The caller receives its own reference and must release it.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (sharedHandle) return D3DERR_INVALIDCALL;
    // The texture's GL objects are created at once, so the context must be current; on failure the
    // texture is null and the code explains why.
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    HRESULT result = D3D_OK;
    *texture = GlTexture::Create(this, width, height, levels, usage, format, pool, &result);
    return result;
}

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // Only the first render target exists, and it cannot be unset.
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    GlSurface* gl = As<GlSurface>(surface);
    // Accepted surfaces are the back buffer and surfaces of textures made by this device.
    if (!gl || (gl != back_.surface.get() && (!gl->Container() || gl->Container()->Owner() != this)))
        return D3DERR_INVALIDCALL;
    // Direct3D resets the viewport to the whole new target even when the target is unchanged.
    const D3DVIEWPORT9 full{0, 0, gl->Width(), gl->Height(), 0.0f, 1.0f};
    if (gl == d3d_.renderTarget && std::memcmp(&full, &d3d_.viewport, sizeof full) == 0) return D3D_OK;
    StateChanged();
    // The new target is bound before the old one is unbound, so that when both are the same
    // surface it is never left unbound in between.
    gl->Bind();
    GlSurface* old = d3d_.renderTarget;
    d3d_.renderTarget = gl;
    old->Unbind();
    d3d_.viewport = full;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Indices above 0 are reported as not found rather than as invalid calls.
    if (index != 0) return D3DERR_NOTFOUND;
    d3d_.renderTarget->AddRef();
    *surface = d3d_.renderTarget;
    return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT index, DWORD, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    // The caller receives its own reference to the back buffer's surface.
    back_.surface->AddRef();
    *surface = back_.surface.get();
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                     HANDLE* sharedHandle) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Lengths run from 1 byte up to 256 << 20 = 268,435,456 bytes; shared handles and pools past
    // D3DPOOL_SCRATCH are refused.
    if (length == 0 || length > (256u << 20) || sharedHandle || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(this, length, usage, pool);
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    // Only stream 0 is supported.
    if (stream != 0) return D3DERR_INVALIDCALL;
    GlVertexBuffer* gl = As<GlVertexBuffer>(buffer);
    if (buffer && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    // Repeating the same buffer, offset and stride returns without flushing merged draws.
    if (gl == d3d_.stream && offset == d3d_.streamOffset && stride == d3d_.streamStride) return D3D_OK;
    StateChanged();
    Rebind(d3d_.stream, gl);
    d3d_.streamOffset = offset;
    d3d_.streamStride = stride;
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = GlVertexDeclaration::Create(this, elements);
    // A declaration the device cannot build comes back null and is reported as an invalid call.
    return *declaration ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    GlVertexDeclaration* gl = As<GlVertexDeclaration>(declaration);
    if (declaration && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == d3d_.declaration) return D3D_OK;
    StateChanged();
    gl_.pixelKeyDirty = true;  // the vertex colours' types
    Rebind(d3d_.declaration, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = d3d_.declaration;
    if (d3d_.declaration) d3d_.declaration->AddRef();
    return D3D_OK;
}

// One path for both kinds of shader: the same checks, translation and error codes, and the
// reason kept for GetShaderError; the interface asked for decides the stage.
template <class Interface>
HRESULT GlDevice::CreateShader(const DWORD* function, Interface** shader, UINT tokenCount) {
    constexpr bool vertex = std::is_same_v<Interface, IDirect3DVertexShader9>;
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // The error is reset on each attempt, so GetShaderError describes only the latest creation.
    shaderError_ = !function ? "no shader tokens" : !shaders_ ? "this device has no shader support" : "";
    if (!shaderError_.empty()) return D3DERR_INVALIDCALL;
    if (!MakeCurrent()) {
        shaderError_ = "the OpenGL context could not be made current";
        return D3DERR_DEVICELOST;
    }
    GlShaderCode code;
    std::string error;
    // A token count of 0 means the length is unknown; the translator is then bounded at 1 << 20 =
    // 1,048,576 tokens.
    const size_t count = tokenCount ? tokenCount : size_t(1) << 20;
    if (!CompileShaderCode(vertex ? shader::Stage::Vertex : shader::Stage::Pixel, function, count,
                           programs_.NewShaderId(), code, error, profile_->glsl)) {
        std::fprintf(stderr, "GL device: %s shader refused: %s\n", vertex ? "vertex" : "pixel", error.c_str());
        shaderError_ = error;
        return D3DERR_INVALIDCALL;
    }
    *shader = new GlShader<Interface>(this, std::move(code));
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader, UINT tokenCount) {
    return CreateShader(function, shader, tokenCount);
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader, UINT tokenCount) {
    return CreateShader(function, shader, tokenCount);
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    GlVertexShader* gl = As<GlVertexShader>(shader);
    if (shader && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == d3d_.vertexShader) return D3D_OK;
    StateChanged();
    // Only a switch between fixed-function vertex processing and a vertex shader marks the pixel
    // key dirty; replacing one shader with another does not.
    if (!d3d_.vertexShader != !gl) gl_.pixelKeyDirty = true;  // the vertex colours' range and source
    Rebind(d3d_.vertexShader, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = d3d_.vertexShader;
    if (d3d_.vertexShader) d3d_.vertexShader->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    GlPixelShader* gl = As<GlPixelShader>(shader);
    if (shader && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == d3d_.pixelShader) return D3D_OK;
    StateChanged();
    // Setting a pixel shader leaves the pixel key as it is.
    Rebind(d3d_.pixelShader, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = d3d_.pixelShader;
    if (d3d_.pixelShader) d3d_.pixelShader->AddRef();
    return D3D_OK;
}

template <class T>
HRESULT GlDevice::StoreConstants(T* table, UINT size, UINT width, UINT start, const T* data, UINT count,
                                 uint64_t& version) {
    // The range check is written as count > size - start so that start + count cannot overflow:
    // with size 256, start 250 and count 10 are refused because 10 > 6. A count of 0 is accepted
    // and changes nothing.
    if (!data || start > size || count > size - start) return D3DERR_INVALIDCALL;
    // Each register holds width values: 4 for float and integer vectors, 1 for booleans.
    T* target = table + size_t(start) * width;
    const size_t bytes = size_t(count) * width * sizeof(T);
    // Identical data returns before StateChanged, so re-sending the same constants neither flushes
    // merged draws nor bumps the version.
    if (std::memcmp(target, data, bytes) == 0) return D3D_OK;
    StateChanged();
    std::memcpy(target, data, bytes);
    ++version;
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    // The vertex stage has 256 float registers and 16 integer and 16 boolean registers; one
    // version counter covers all three kinds, so a change to any of them bumps it.
    return StoreConstants(&constants_.vsF[0][0], 256, 4, start, data, count, constants_.vsVersion);
}
HRESULT GlDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    return StoreConstants(&constants_.vsI[0][0], 16, 4, start, data, count, constants_.vsVersion);
}
HRESULT GlDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return StoreConstants(constants_.vsB, 16, 1, start, data, count, constants_.vsVersion);
}
HRESULT GlDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    // Pixel float registers number kPixelConstants; the pixel stage's three kinds share psVersion
    // the same way.
    return StoreConstants(&constants_.psF[0][0], kPixelConstants, 4, start, data, count, constants_.psVersion);
}
HRESULT GlDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return StoreConstants(&constants_.psI[0][0], 16, 4, start, data, count, constants_.psVersion);
}
HRESULT GlDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return StoreConstants(constants_.psB, 16, 1, start, data, count, constants_.psVersion);
}
}  // namespace wendry::gpu
