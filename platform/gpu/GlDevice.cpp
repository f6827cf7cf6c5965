// The Direct3D 9 device on OpenGL 3.3 core: state tracking, draw merging, presentation.
#include "platform/gpu/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/GlDirect3D.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexBuffer.h"
#include "platform/gpu/GlVertexDeclaration.h"
#include "platform/gpu/Letterbox.h"

namespace wendry::gpu {

void RetainDevice(GlDevice* device) { device->AddRef(); }
void ReleaseDevice(GlDevice* device) { device->Release(); }

namespace {

constexpr size_t kStagingBytes = 1u << 20;  // merged vertices per GL draw (17 000 sprite vertices)
constexpr size_t kStreamBytes = 8u << 20;

constexpr D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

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

bool KnownRenderState(DWORD state) {
    switch (state) {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE: case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC:
    case D3DRS_DITHERENABLE: case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGENABLE: case D3DRS_SPECULARENABLE:
    case D3DRS_FOGCOLOR: case D3DRS_STENCILENABLE: case D3DRS_TEXTUREFACTOR: case D3DRS_CLIPPING:
    case D3DRS_LIGHTING: case D3DRS_AMBIENT: case D3DRS_COLORVERTEX: case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORWRITEENABLE: case D3DRS_BLENDOP: case D3DRS_SCISSORTESTENABLE: case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
        return true;
    default:
        return false;
    }
}

bool KnownStageState(DWORD type) {
    switch (type) {
    case D3DTSS_COLOROP: case D3DTSS_COLORARG1: case D3DTSS_COLORARG2: case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1: case D3DTSS_ALPHAARG2: case D3DTSS_TEXCOORDINDEX: case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0: case D3DTSS_ALPHAARG0: case D3DTSS_RESULTARG: case D3DTSS_CONSTANT:
        return true;
    default:
        return false;
    }
}

GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum AddressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
    }
}

void ColorToFloats(D3DCOLOR color, float out[4]) {
    out[0] = ((color >> 16) & 0xFF) / 255.0f;
    out[1] = ((color >> 8) & 0xFF) / 255.0f;
    out[2] = (color & 0xFF) / 255.0f;
    out[3] = (color >> 24) / 255.0f;
}

// Vertices a primitive count needs, and whether draws of the type can be concatenated.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}
bool Mergeable(D3DPRIMITIVETYPE type) {
    return type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_TRIANGLELIST;
}
GLenum GlMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

template <class T>
T* As(IUnknown* object) {
    return object ? dynamic_cast<T*>(object) : nullptr;
}

}  // namespace

HRESULT GlDevice::Create(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags, GlDevice** device) {
    *device = nullptr;
    if (!window || !window->Native()) return D3DERR_INVALIDCALL;
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 || params.BackBufferWidth > 8192 ||
        params.BackBufferHeight > 8192)
        return D3DERR_INVALIDCALL;
    auto* created = new GlDevice();
    if (!created->Initialize(window, params, flags)) {
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *device = created;
    return D3D_OK;
}

bool GlDevice::Initialize(HWND window, const D3DPRESENT_PARAMETERS& params, DWORD flags) {
    window_ = window;
    SDL_GLContext context = SDL_GL_CreateContext(window->Native());
    if (!context) {
        SDL_Log("GL device: no OpenGL 3.3 core context: %s", SDL_GetError());
        return false;
    }
    context_ = context;
    SDL_GL_MakeCurrent(window->Native(), context);
    if (epoxy_gl_version() < 33) {
        SDL_Log("GL device: OpenGL %d.%d is below 3.3", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        return false;
    }
    width_ = params.BackBufferWidth;
    height_ = params.BackBufferHeight;
    const D3DWENDRY_OPTIONS options = GetWendryDeviceOptions();

    // The back buffer: X8R8G8B8 colour (stored without alpha) and a 16-bit depth buffer.
    glGenTextures(1, &backTexture_);
    glBindTexture(GL_TEXTURE_2D, backTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, GLsizei(width_), GLsizei(height_));
    glGenFramebuffers(1, &backFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    backBuffer_ = std::make_unique<GlSurface>(this, nullptr, backFramebuffer_, width_, height_, D3DFMT_X8R8G8B8);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(2, streams_);
    for (int i = 1; i >= 0; --i) {
        glBindBuffer(GL_ARRAY_BUFFER, streams_[i]);
        streamSizes_[i] = kStreamBytes;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kStreamBytes), nullptr, GL_STREAM_DRAW);
    }
    glGenSamplers(8, samplers_);
    staging_.resize(kStagingBytes);
    if (!programs_.Initialize()) return false;

    // Shader support needs the translator and this driver compiling what it produces.
    shaders_ = options.shaders && !(flags & D3DCREATE_WENDRY_NOSHADERS) && TranslatorAvailable();

    SetDefaults();
    renderTarget_ = backBuffer_.get();
    renderStates_[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    // Vsync when the system gives it; otherwise (or when swaps turn out not to wait) Present
    // paces itself to the display's refresh rate.
    paceAllowed_ = options.vsync && params.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
    vsync_ = paceAllowed_ && SDL_GL_SetSwapInterval(1) == 0;
    if (!paceAllowed_) SDL_GL_SetSwapInterval(0);
    pacing_ = paceAllowed_ && !vsync_;
    SDL_DisplayMode mode{};
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 30 && mode.refresh_rate <= 500)
        refresh = mode.refresh_rate;
    period_ = SDL_GetPerformanceFrequency() / uint64_t(refresh);
    return true;
}

void GlDevice::SetDefaults() {
    world_ = view_ = projection_ = combined_ = Identity();
    viewport_ = D3DVIEWPORT9{0, 0, width_, height_, 0.0f, 1.0f};
    DWORD* rs = renderStates_;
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
        DWORD* ts = stageStates_[s];
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = s;
        DWORD* ss = samplerStates_[s];
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

GlDevice::~GlDevice() {
    if (!context_) return;
    MakeCurrent();
    for (auto*& texture : textures_) Rebind<GlTexture>(texture, nullptr);
    if (renderTarget_) renderTarget_->Unbind();
    renderTarget_ = nullptr;
    Rebind<GlVertexBuffer>(stream_, nullptr);
    Rebind<GlVertexDeclaration>(declaration_, nullptr);
    Rebind<GlVertexShader>(vertexShader_, nullptr);
    Rebind<GlPixelShader>(pixelShader_, nullptr);
    programs_.Clear();
    glDeleteSamplers(8, samplers_);
    if (feedbackTexture_) glDeleteTextures(1, &feedbackTexture_);
    for (GLsync& fence : streamFences_)
        if (fence) glDeleteSync(fence);
    glDeleteBuffers(2, streams_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteFramebuffers(1, &backFramebuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    glDeleteTextures(1, &backTexture_);
    SDL_GL_MakeCurrent(window_->Native(), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

ULONG GlDevice::Release() {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    // The destructor drops the device's bindings, which may hold the last references of
    // resources; no resource still referenced from outside can exist (each holds the device).
    delete this;
    return 0;
}

void GlDevice::MakeCurrent() {
    if (context_ && SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_->Native(), static_cast<SDL_GLContext>(context_));
}

void GlDevice::ForgetTexture(GLuint) { dirty_ = true; }
void GlDevice::ForgetShader(uint32_t id) {
    programs_.Forget(id);
    program_ = nullptr;
    dirty_ = true;
}

void GlDevice::StateChanged() {
    FlushPending();
    dirty_ = true;
    ++stats_.stateChanges;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    FillDeviceCaps(*caps, shaders_);
    return D3D_OK;
}

HRESULT GlDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    FlushPending();
    return D3D_OK;
}

void GlDevice::BlitToDrawable(GLuint drawFramebuffer, int width, int height, bool flip) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The picture keeps its shape: black bars fill what it leaves of a drawable of another
    // shape (a fullscreen window). The clear is skipped when the picture covers everything.
    const LetterboxRect box = Letterbox(int(width_), int(height_), width, height);
    if (box.width != width || box.height != height) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const GLint left = box.x, right = box.x + box.width;
    // The back buffer is stored top row first; the window's row 0 is its bottom row.
    if (flip)
        glBlitFramebuffer(0, 0, GLint(width_), GLint(height_), left, height - box.y, right, height - box.y - box.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    else
        glBlitFramebuffer(0, 0, GLint(width_), GLint(height_), left, box.y, right, box.y + box.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    dirty_ = true;
}

HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion) {
    if (sourceRect || destRect || dirtyRegion || (destWindowOverride && destWindowOverride != window_))
        return D3DERR_INVALIDCALL;
    FlushPending();
    MakeCurrent();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_->Native(), &width, &height);
    if (width <= 0 || height <= 0) {
        width = window_->Width();
        height = window_->Height();
    }
    BlitToDrawable(0, width, height, true);
    Pace();
    SDL_GL_SwapWindow(window_->Native());
    const uint64_t now = SDL_GetPerformanceCounter();
    // A swap interval the system accepts but does not honour (Xvfb, some drivers): frames come
    // back much faster than the display refreshes, so pace them ourselves from now on.
    if (vsync_ && !pacing_ && lastSwap_) {
        fastSwaps_ = (now - lastSwap_ < period_ / 2) ? fastSwaps_ + 1 : 0;
        if (fastSwaps_ >= 8) pacing_ = true;
    }
    lastSwap_ = now;
    lastStats_ = stats_;
    stats_ = D3DWENDRY_STATS{};
    return D3D_OK;
}

void GlDevice::Pace() {
    if (!pacing_ || !paceAllowed_) return;
    uint64_t now = SDL_GetPerformanceCounter();
    if (nextSwap_ == 0 || now > nextSwap_ + period_) nextSwap_ = now;  // late: start a new cadence
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // Sleep most of the wait, then spin the last two milliseconds for precision.
    while (now < nextSwap_) {
        const uint64_t remainingMs = (nextSwap_ - now) * 1000 / frequency;
        if (remainingMs > 2)
            SDL_Delay(Uint32(remainingMs - 2));
        now = SDL_GetPerformanceCounter();
    }
    nextSwap_ += period_;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    FlushPending();
    MakeCurrent();
    ApplyState();
    float c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    const LONG vx1 = LONG(viewport_.X), vy1 = LONG(viewport_.Y);
    const LONG vx2 = vx1 + LONG(viewport_.Width), vy2 = vy1 + LONG(viewport_.Height);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max(x1, vx1), y1 = std::max(y1, vy1), x2 = std::min(x2, vx2), y2 = std::min(y2, vy2);
        if (x2 <= x1 || y2 <= y1) return;
        // Framebuffers are stored top row first, so Direct3D's y is GL's row index.
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (count == 0)
        clearRect(vx1, vy1, vx2, vy2);
    else
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    glDisable(GL_SCISSOR_TEST);
    dirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* target = state == D3DTS_WORLD ? &world_ : state == D3DTS_VIEW ? &view_
                        : state == D3DTS_PROJECTION ? &projection_ : nullptr;
    if (!target) return state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8 ? D3D_OK : D3DERR_INVALIDCALL;
    if (std::memcmp(target, matrix, sizeof *matrix) == 0) return D3D_OK;
    StateChanged();
    *target = *matrix;
    combined_ = Multiply(Multiply(world_, view_), projection_);
    ++transformVersion_;
    return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD: *matrix = world_; return D3D_OK;
    case D3DTS_VIEW: *matrix = view_; return D3D_OK;
    case D3DTS_PROJECTION: *matrix = projection_; return D3D_OK;
    default:
        if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8) {
            *matrix = Identity();
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    }
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > renderTarget_->Width() || viewport->Y + viewport->Height > renderTarget_->Height())
        return D3DERR_INVALIDCALL;
    if (std::memcmp(viewport, &viewport_, sizeof viewport_) == 0) return D3D_OK;
    StateChanged();
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!KnownRenderState(state)) return D3DERR_INVALIDCALL;
    if (renderStates_[state] == value) return D3D_OK;
    StateChanged();
    renderStates_[state] = value;
    if (state == D3DRS_ALPHATESTENABLE || state == D3DRS_ALPHAFUNC) pixelKeyDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || !KnownRenderState(state)) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= 8 || !KnownStageState(type)) return D3DERR_INVALIDCALL;
    if (stageStates_[stage][type] == value) return D3D_OK;
    StateChanged();
    stageStates_[stage][type] = value;
    pixelKeyDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= 8 || !KnownStageState(type)) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= 8 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_SRGBTEXTURE) return D3DERR_INVALIDCALL;
    if (samplerStates_[sampler][type] == value) return D3D_OK;
    StateChanged();
    samplerStates_[sampler][type] = value;
    samplersDirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= 8 || type < D3DSAMP_ADDRESSU || type > D3DSAMP_SRGBTEXTURE) return D3DERR_INVALIDCALL;
    *value = samplerStates_[sampler][type];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    GlTexture* gl = As<GlTexture>(texture);
    if (texture && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (textures_[stage] == gl) return D3D_OK;
    StateChanged();
    if (!textures_[stage] != !gl) pixelKeyDirty_ = true;
    Rebind(textures_[stage], gl);
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= 8) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (sharedHandle) return D3DERR_INVALIDCALL;
    MakeCurrent();
    HRESULT result = D3D_OK;
    *texture = GlTexture::Create(this, width, height, levels, usage, format, pool, &result);
    return result;
}

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    GlSurface* gl = As<GlSurface>(surface);
    if (!gl || (gl != backBuffer_.get() && (!gl->Container() || gl->Container()->Owner() != this)))
        return D3DERR_INVALIDCALL;
    // Direct3D resets the viewport to the whole new target even when the target is unchanged.
    const D3DVIEWPORT9 full{0, 0, gl->Width(), gl->Height(), 0.0f, 1.0f};
    if (gl == renderTarget_ && std::memcmp(&full, &viewport_, sizeof full) == 0) return D3D_OK;
    StateChanged();
    gl->Bind();
    GlSurface* old = renderTarget_;
    renderTarget_ = gl;
    old->Unbind();
    viewport_ = full;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT index, DWORD, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_.get();
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                     HANDLE* sharedHandle) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20) || sharedHandle || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(this, length, usage, pool);
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    GlVertexBuffer* gl = As<GlVertexBuffer>(buffer);
    if (buffer && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == stream_ && offset == streamOffset_ && stride == streamStride_) return D3D_OK;
    StateChanged();
    Rebind(stream_, gl);
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = GlVertexDeclaration::Create(this, elements);
    return *declaration ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    GlVertexDeclaration* gl = As<GlVertexDeclaration>(declaration);
    if (declaration && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == declaration_) return D3D_OK;
    StateChanged();
    Rebind(declaration_, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = declaration_;
    if (declaration_) declaration_->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!stream_ || stream_->Locked()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    if (count == 0 || streamStride_ == 0) return D3DERR_INVALIDCALL;
    const uint64_t begin = uint64_t(streamOffset_) + uint64_t(startVertex) * streamStride_;
    const uint64_t end = begin + uint64_t(count) * streamStride_;
    if (end > stream_->Size()) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, stream_->Data() + begin, streamStride_);
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
    if (!vertexData || stride == 0 || VertexCount(type, primitiveCount) == 0) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, static_cast<const uint8_t*>(vertexData), stride);
}

HRESULT GlDevice::Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride) {
    if (!declaration_ || stride < declaration_->MinStride()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    const size_t bytes = size_t(count) * stride;
    ++stats_.drawPrimitiveCalls;
    stats_.primitives += primitiveCount;
    stats_.vertices += count;
    const bool merge = pendingVertices_ > 0 && Mergeable(type) && type == pendingType_ && stride == pendingStride_ &&
                       stagingUsed_ + bytes <= staging_.size();
    if (!merge) FlushPending();
    if (bytes > staging_.size()) {
        // Too big to stage: straight to the stream buffer.
        ApplyState();
        if (feedbackUnits_) CopyFeedback();
        const GLint first = UploadVertices(data, bytes, stride);
        DrawArrays(GlMode(type), first, GLsizei(count));
        return D3D_OK;
    }
    std::memcpy(staging_.data() + stagingUsed_, data, bytes);
    stagingUsed_ += bytes;
    pendingVertices_ += count;
    pendingType_ = type;
    pendingStride_ = stride;
    if (!Mergeable(type)) FlushPending();
    return D3D_OK;
}

void GlDevice::FlushPending() {
    if (pendingVertices_ == 0) return;
    const UINT count = pendingVertices_;
    pendingVertices_ = 0;
    MakeCurrent();
    ApplyState();
    if (feedbackUnits_) CopyFeedback();
    const GLint first = UploadVertices(staging_.data(), stagingUsed_, pendingStride_);
    stagingUsed_ = 0;
    DrawArrays(GlMode(pendingType_), first, GLsizei(count));
}

void GlDevice::DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!program_ || !program_->name) return;  // a program that did not link draws nothing
    glDrawArrays(mode, first, count);
    ++stats_.glDrawCalls;
}

GLint GlDevice::UploadVertices(const uint8_t* data, size_t bytes, UINT stride) {
    glBindBuffer(GL_ARRAY_BUFFER, streams_[streamIndex_]);
    size_t offset = (streamPos_ + stride - 1) / stride * stride;
    if (offset + bytes > streamSizes_[streamIndex_]) {
        // Full: mark where its last draw ends and continue in the other buffer.
        if (streamFences_[streamIndex_]) glDeleteSync(streamFences_[streamIndex_]);
        streamFences_[streamIndex_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        streamIndex_ ^= 1;
        glBindBuffer(GL_ARRAY_BUFFER, streams_[streamIndex_]);
        bool idle = true;
        if (GLsync fence = streamFences_[streamIndex_]) {
            const GLenum status = glClientWaitSync(fence, 0, 0);
            idle = status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
            glDeleteSync(fence);
            streamFences_[streamIndex_] = nullptr;
        }
        if (bytes > streamSizes_[streamIndex_]) {
            streamSizes_[streamIndex_] = bytes * 2;
            idle = false;
        }
        // Still in use: orphan it, so the driver keeps the old storage for the draws in flight
        // and hands out new storage instead of waiting.
        if (!idle) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamSizes_[streamIndex_]), nullptr, GL_STREAM_DRAW);
        attributesDirty_ = true;  // the attributes point into the other buffer
        offset = 0;
    }
    if (attributesDirty_ || stride != attributeStride_ || declaration_ != attributeDeclaration_) SetupAttributes(stride);
    // Each range is written once between orphanings, so no draw can still be reading it.
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target) {
        std::memcpy(target, data, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    }
    streamPos_ = offset + bytes;
    ++stats_.bufferUploads;
    return GLint(offset / stride);
}

void GlDevice::SetupAttributes(UINT stride) {
    attributesDirty_ = false;
    attributeDeclaration_ = declaration_;
    attributeStride_ = stride;
    for (GLuint i = 0; i < GLuint(kAttribCount); ++i) glDisableVertexAttribArray(i);
    if (!declaration_) return;
    for (const D3DVERTEXELEMENT9& e : declaration_->Elements()) {
        const int location = GlAttribLocation(e.Usage, e.UsageIndex);
        if (e.Stream != 0 || location < 0) continue;
        const void* offset = reinterpret_cast<const void*>(uintptr_t(e.Offset));
        const GLuint l = GLuint(location);
        glEnableVertexAttribArray(l);
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: glVertexAttribPointer(l, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT2: glVertexAttribPointer(l, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT3: glVertexAttribPointer(l, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT4: glVertexAttribPointer(l, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        // D3DCOLOR is B, G, R, A in memory: GL reads it as such with the BGRA size.
        case D3DDECLTYPE_D3DCOLOR: glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_UBYTE4N: glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT2: glVertexAttribPointer(l, 2, GL_SHORT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT4: glVertexAttribPointer(l, 4, GL_SHORT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT2N: glVertexAttribPointer(l, 2, GL_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT4N: glVertexAttribPointer(l, 4, GL_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_USHORT2N: glVertexAttribPointer(l, 2, GL_UNSIGNED_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_USHORT4N: glVertexAttribPointer(l, 4, GL_UNSIGNED_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        default: glDisableVertexAttribArray(l); break;
        }
    }
}

bool GlDevice::RefreshPixelKey() {
    if (!pixelKeyDirty_) return false;
    pixelKeyDirty_ = false;
    GlPixelKey key{};
    for (int s = 0; s < 8; ++s) {
        const DWORD* ts = stageStates_[s];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        GlStageKey& k = key.stages[s];
        k.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
        k.colorArg0 = uint8_t(ts[D3DTSS_COLORARG0]);
        k.colorArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
        k.colorArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
        k.alphaOp = ts[D3DTSS_ALPHAOP] > D3DTOP_LERP ? uint8_t(D3DTOP_DISABLE) : uint8_t(ts[D3DTSS_ALPHAOP]);
        k.alphaArg0 = uint8_t(ts[D3DTSS_ALPHAARG0]);
        k.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
        k.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
        k.texCoord = uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
        k.toTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
        k.textured = textures_[s] != nullptr;
        key.stageCount = uint8_t(s + 1);
    }
    if (renderStates_[D3DRS_ALPHATESTENABLE]) key.alphaFunc = uint8_t(std::min<DWORD>(renderStates_[D3DRS_ALPHAFUNC], 8));
    pixelKey_ = key;
    pixelId_ = programs_.FixedPixel(key);
    return true;
}

void GlDevice::ApplySamplers() {
    samplersDirty_ = false;
    for (int s = 0; s < 8; ++s) {
        const DWORD* ss = samplerStates_[s];
        const GLuint sampler = samplers_[s];
        const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(ss[D3DSAMP_ADDRESSW])));
        float border[4];
        ColorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        float bias = 0;
        std::memcpy(&bias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? std::clamp(bias, -16.0f, 16.0f) : 0.0f);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(std::min<DWORD>(ss[D3DSAMP_MAXMIPLEVEL], 16)));
    }
}

void GlDevice::ApplyState() {
    if (!dirty_) return;
    dirty_ = false;
    MakeCurrent();
    const DWORD* rs = renderStates_;
    glBindFramebuffer(GL_FRAMEBUFFER, renderTarget_->Framebuffer());
    glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            glBlendFuncSeparate(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]),
                                BlendFactor(rs[D3DRS_SRCBLENDALPHA]), BlendFactor(rs[D3DRS_DESTBLENDALPHA]));
            glBlendEquationSeparate(BlendEquation(rs[D3DRS_BLENDOP]), BlendEquation(rs[D3DRS_BLENDOPALPHA]));
        } else {
            glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
            glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
        }
        float factor[4];
        ColorToFloats(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    // Direct3D's front faces are clockwise on screen. Framebuffers are drawn with y flipped, so
    // a clockwise triangle on screen is counter-clockwise to GL: GL's front faces stay CCW, and
    // D3DCULL_CCW (cull counter-clockwise on screen) culls GL's back faces.
    glFrontFace(GL_CCW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (rs[D3DRS_ZENABLE]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);

    // Program: fixed-function or translated stages.
    const GlShaderCode* vs = vertexShader_ ? &vertexShader_->Code() : nullptr;
    const GlShaderCode* ps = pixelShader_ ? &pixelShader_->Code() : nullptr;
    if (!ps) RefreshPixelKey();
    GlProgram* program = programs_.Get(vs, ps, pixelId_);
    stats_.programsLinked = programs_.Linked();
    if (program != program_) ++stats_.programSwitches;
    program_ = program;
    glUseProgram(program->name);
    if (program->name) {
        const float w = float(viewport_.Width), h = float(viewport_.Height);
        glUniform4f(program->posFixup, 2.0f / w, 2.0f / h, -1.0f, 0.0f);
        if (program->transform >= 0 && program->transformVersion != transformVersion_) {
            glUniformMatrix4fv(program->transform, 1, GL_FALSE, &combined_.m[0][0]);
            program->transformVersion = transformVersion_;
        }
        if (program->tfactor >= 0) {
            float f[4];
            ColorToFloats(rs[D3DRS_TEXTUREFACTOR], f);
            glUniform4fv(program->tfactor, 1, f);
        }
        if (program->stageConstant >= 0) {
            float constants[8][4];
            for (int s = 0; s < 8; ++s) ColorToFloats(stageStates_[s][D3DTSS_CONSTANT], constants[s]);
            glUniform4fv(program->stageConstant, 8, &constants[0][0]);
        }
        if (program->alphaRef >= 0) glUniform1f(program->alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
        if (program->vsVersion != vsVersion_) {
            if (program->vsC >= 0) glUniform4fv(program->vsC, 256, &vsConstF_[0][0]);
            if (program->vsCi >= 0) glUniform4iv(program->vsCi, 16, &vsConstI_[0][0]);
            if (program->vsCb >= 0) glUniform1iv(program->vsCb, 16, vsConstB_);
            program->vsVersion = vsVersion_;
        }
        if (program->psVersion != psVersion_) {
            if (program->psC >= 0) glUniform4fv(program->psC, 32, &psConstF_[0][0]);
            if (program->psCi >= 0) glUniform4iv(program->psCi, 16, &psConstI_[0][0]);
            if (program->psCb >= 0) glUniform1iv(program->psCb, 16, psConstB_);
            program->psVersion = psVersion_;
        }
    }
    // Missing attributes: the fixed-function pipeline's diffuse colour defaults to white, a
    // shader input to (0, 0, 0, 1).
    if (program->fixedVertex)
        glVertexAttrib4f(kAttribColor0, 1, 1, 1, 1);
    else
        glVertexAttrib4f(kAttribColor0, 0, 0, 0, 1);

    if (samplersDirty_) ApplySamplers();
    feedbackUnits_ = 0;
    GlTexture* target = renderTarget_->Container();
    for (int s = 0; s < 8; ++s) {
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        GLuint name = textures_[s] ? textures_[s]->Name() : 0;
        // Sampling the texture being drawn into is undefined in GL: such a stage reads a copy
        // of the target taken just before the draw (CopyFeedback).
        if (target && textures_[s] == target) feedbackUnits_ |= 1 << s;
        glBindTexture(GL_TEXTURE_2D, name);
        glBindSampler(GLuint(s), samplers_[s]);
    }
    glActiveTexture(GL_TEXTURE0);
    if (declaration_ != attributeDeclaration_) attributesDirty_ = true;
}

void GlDevice::CopyFeedback() {
    GlTexture* target = renderTarget_->Container();
    if (!target) return;
    const UINT w = target->Width(), h = target->Height();
    if (!feedbackTexture_ || feedbackWidth_ != w || feedbackHeight_ != h || feedbackAlpha_ != target->HasAlpha()) {
        if (!feedbackTexture_) glGenTextures(1, &feedbackTexture_);
        glBindTexture(GL_TEXTURE_2D, feedbackTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, target->HasAlpha() ? GL_RGBA8 : GL_RGB8, GLsizei(w), GLsizei(h), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        feedbackWidth_ = w;
        feedbackHeight_ = h;
        feedbackAlpha_ = target->HasAlpha();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->Framebuffer());
    glBindTexture(GL_TEXTURE_2D, feedbackTexture_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(w), GLsizei(h));
    for (int s = 0; s < 8; ++s) {
        if (!(feedbackUnits_ & (1 << s))) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glBindTexture(GL_TEXTURE_2D, feedbackTexture_);
    }
    glActiveTexture(GL_TEXTURE0);
}

HRESULT GlDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader, UINT tokenCount) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (!function || !shaders_) return D3DERR_INVALIDCALL;
    MakeCurrent();
    GlShaderCode code;
    std::string error;
    const size_t count = tokenCount ? tokenCount : size_t(1) << 20;
    if (!CompileShaderCode(shader::Stage::Vertex, function, count, programs_.NewShaderId(), code, error))
        return D3DERR_INVALIDCALL;
    *shader = new GlVertexShader(this, std::move(code));
    return D3D_OK;
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader, UINT tokenCount) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (!function || !shaders_) return D3DERR_INVALIDCALL;
    MakeCurrent();
    GlShaderCode code;
    std::string error;
    const size_t count = tokenCount ? tokenCount : size_t(1) << 20;
    if (!CompileShaderCode(shader::Stage::Pixel, function, count, programs_.NewShaderId(), code, error))
        return D3DERR_INVALIDCALL;
    *shader = new GlPixelShader(this, std::move(code));
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    GlVertexShader* gl = As<GlVertexShader>(shader);
    if (shader && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == vertexShader_) return D3D_OK;
    StateChanged();
    Rebind(vertexShader_, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = vertexShader_;
    if (vertexShader_) vertexShader_->AddRef();
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    GlPixelShader* gl = As<GlPixelShader>(shader);
    if (shader && (!gl || gl->Owner() != this)) return D3DERR_INVALIDCALL;
    if (gl == pixelShader_) return D3D_OK;
    StateChanged();
    Rebind(pixelShader_, gl);
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = pixelShader_;
    if (pixelShader_) pixelShader_->AddRef();
    return D3D_OK;
}

template <class T>
HRESULT GlDevice::StoreConstants(T* table, UINT size, UINT width, UINT start, const T* data, UINT count,
                                 uint64_t& version) {
    if (!data || start > size || count > size - start) return D3DERR_INVALIDCALL;
    T* target = table + size_t(start) * width;
    const size_t bytes = size_t(count) * width * sizeof(T);
    if (std::memcmp(target, data, bytes) == 0) return D3D_OK;
    StateChanged();
    std::memcpy(target, data, bytes);
    ++version;
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    return StoreConstants(&vsConstF_[0][0], 256, 4, start, data, count, vsVersion_);
}
HRESULT GlDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    return StoreConstants(&vsConstI_[0][0], 16, 4, start, data, count, vsVersion_);
}
HRESULT GlDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return StoreConstants(vsConstB_, 16, 1, start, data, count, vsVersion_);
}
HRESULT GlDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    return StoreConstants(&psConstF_[0][0], 32, 4, start, data, count, psVersion_);
}
HRESULT GlDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return StoreConstants(&psConstI_[0][0], 16, 4, start, data, count, psVersion_);
}
HRESULT GlDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return StoreConstants(psConstB_, 16, 1, start, data, count, psVersion_);
}

HRESULT GlDevice::ReadPixels(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, UINT* width, UINT* height) {
    GlSurface* gl = surface ? As<GlSurface>(surface) : renderTarget_;
    if (!gl || (gl != backBuffer_.get() && (!gl->Container() || gl->Container()->Owner() != this)))
        return D3DERR_INVALIDCALL;
    FlushPending();
    MakeCurrent();
    rgba.resize(size_t(gl->Width()) * gl->Height() * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Stored top row first, so GL's row order is already Direct3D's.
    glReadPixels(0, 0, GLsizei(gl->Width()), GLsizei(gl->Height()), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (width) *width = gl->Width();
    if (height) *height = gl->Height();
    dirty_ = true;
    return D3D_OK;
}

HRESULT GlDevice::ReadPresentedPixels(std::vector<uint8_t>& rgba, UINT* width, UINT* height) {
    MakeCurrent();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_->Native(), &w, &h);
    if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
    // The same scaling blit Present makes, into a framebuffer we can read (a window's back
    // buffer is undefined after the swap), stored top row first.
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    BlitToDrawable(framebuffer, w, h, false);
    rgba.resize(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    if (width) *width = UINT(w);
    if (height) *height = UINT(h);
    dirty_ = true;
    return D3D_OK;
}

}  // namespace wendry::gpu
