// The benchmarks' yardstick written directly in OpenGL 3.3 core (see GlReference.h). The GLSL
// here is what a developer would write by hand for these passes; the bloom and shockwave compute
// what the game's ps_bloom and ps_shockwave compute, tap for tap.
#include "bench/support/GlReference.h"

#include <SDL.h>
#include "platform/gpu/GlApi.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

namespace wendry::bench {

namespace {

// Reads no vertex attributes: gl_VertexID 0..3 gives corners (0,0), (1,0), (0,1), (1,1), so a
// four-vertex strip covers the viewport. For example, vertex 2 gives corner (0,1), clip position
// (-1,1) at the top left, and uv (0,0).
const char* kQuadVertex = R"(#version 330 core
out vec2 uv;
void main() {
    // A full-screen strip from the vertex index; row 0 of every texture is the top row.
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";

// The viewport is the texture's size, so each pixel centre lands on a texel centre and linear
// filtering returns that texel unchanged.
const char* kCopyPixel = R"(#version 330 core
uniform sampler2D frame;
in vec2 uv;
out vec4 color;
void main() { color = texture(frame, uv); })";

// Each tap subtracts the threshold and clamps, so only channels above 0.62 add glow, and alpha
// taps are always 0. For example, a channel at 0.82 in all eight taps adds (4*0.2*0.6 +
// 4*0.2)*0.44 = 0.5632 to the centre sample. The RGB8 target clamps the sum at 1.
const char* kBloomPixel = R"(#version 330 core
uniform sampler2D frame;
in vec2 uv;
out vec4 color;
const vec4 threshold = vec4(0.62, 0.62, 0.62, 1.0);
vec4 Tap(vec2 offset) { return clamp(texture(frame, uv + offset) - threshold, 0.0, 1.0); }
void main() {
    vec4 inner = Tap(vec2(0.00244141, 0.00325521)) + Tap(vec2(-0.00244141, 0.00325521)) +
                 Tap(vec2(0.00244141, -0.00325521)) + Tap(vec2(-0.00244141, -0.00325521));
    vec4 outer = Tap(vec2(0.00634766, 0.0)) + Tap(vec2(-0.00634766, 0.0)) +
                 Tap(vec2(0.0, 0.00846354)) + Tap(vec2(0.0, -0.00846354));
    vec3 glow = (outer.rgb * 0.6 + inner.rgb) * 0.44;
    color = vec4(texture(frame, uv).rgb + glow, 1.0);
})";

// 1/inverse is the distance from centre; the small epsilon keeps inversesqrt finite at the centre.
// f measures the distance from a ring of radius age*4, and ring is nonzero only while |f| < 1.
// With DrawPass's age of 0.1, the radius is 0.4, the ring spans 0.4 ± 0.07, and fade is 0.5. Red,
// green and blue sample at 1.15, 1 and 0.85 of the push, which splits the colours.
const char* kShockwavePixel = R"(#version 330 core
uniform sampler2D frame;
uniform vec3 centre;  // x, y in 0..1, age in seconds
in vec2 uv;
out vec4 color;
void main() {
    vec2 d = (uv - centre.xy) * vec2(1.33333333, 1.0);
    float inverse = inversesqrt(dot(d, d) + 0.000001);
    float f = (1.0 / inverse - centre.z * 4.0) * 14.2857143;
    float ring = clamp(1.0 - f * f, 0.0, 1.0);
    ring *= ring;
    float fade = clamp(1.0 - centre.z * 5.0, 0.0, 1.0);
    vec2 push = d * inverse * (f * ring * fade * -0.03) * vec2(0.75, 1.0);
    vec3 c = vec3(texture(frame, uv + push * 1.15).r, texture(frame, uv + push).g, texture(frame, uv + push * 0.85).b);
    color = vec4(c + ring * fade * 0.1, 1.0);
})";

// Positions are in pixels: scale is 2/width and 2/height, set once in Initialize. So x = 512 with
// width 1024 maps to 512*(2/1024) - 1 = 0, and y = 0 lands on the bottom edge of clip space.
const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 tint;
uniform vec2 scale;
out vec2 uv;
out vec4 colour;
void main() {
    uv = texcoord;
    colour = tint;
    gl_Position = vec4(position * scale + vec2(-1.0, -1.0), 0.0, 1.0);
})";

// The tint arrives normalised from four bytes; Initialize writes every tint as all 0xFF, so the
// texel passes through at full weight.
const char* kSpritePixel = R"(#version 330 core
uniform sampler2D sprite;
in vec2 uv;
in vec4 colour;
out vec4 color;
void main() { color = texture(sprite, uv) * colour; })";

// On failure the log goes to stderr and the handle is still returned, so the link that follows
// fails too.
GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL reference: shader does not compile: %s\n", log);
    }
    return shader;
}

// Deleting the shaders after attaching only flags them; GL keeps them alive until the program is
// deleted.
GLuint Link(const char* vertex, const char* pixel) {
    const GLuint program = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), ps = Compile(GL_FRAGMENT_SHADER, pixel);
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) std::fprintf(stderr, "GL reference: program does not link\n");
    return program;
}

// Texels are 32-bit 0xAARRGGBB words, which are stored as B, G, R, A bytes on a little-endian
// machine, hence GL_BGRA. Clamp-to-edge makes taps past the border repeat the edge texel. Without
// mipmaps, MAX_LEVEL 0 keeps the single level complete, because the default minification filter
// expects mipmaps.
GLuint Texture(int width, int height, GLenum internal, const void* texels, bool mipmaps) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return texture;
}

// Leaves the new framebuffer bound; its completeness is not checked.
GLuint Framebuffer(GLuint texture) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return framebuffer;
}

// A fixed integer mixer, so the frame noise and the sprite layout are the same on every run.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

// Bounds both the prebuilt vertex array and the GL buffer; DrawFrame clamps sprites plus particles
// to it.
constexpr int kMaxSprites = 20000;
// Two position floats at offset 0, two texcoord floats at offset 8, and four colour bytes at
// offset 16.
constexpr int kVertexBytes = 20;

}  // namespace

// Resets attributes first so that settings from an earlier context creation don't carry over. Only
// the context is checked for the result, and the video subsystem stays initialised.
bool PresentBareFrame(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return context != nullptr;
}

// The caller's context, put back when a call ends.
struct GlReference::Saved {
    // Captures the current window and context before switching, so the destructor can put them
    // back.
    explicit Saved(const GlReference& reference)
        : window(SDL_GL_GetCurrentWindow()), context(SDL_GL_GetCurrentContext()) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(reference.window_), reference.context_);
    }
    // Restores only when both were set; with no prior context, the reference's stays current.
    ~Saved() {
        if (window && context) SDL_GL_MakeCurrent(window, context);
    }
    SDL_Window* window;
    SDL_GLContext context;
};

// When Initialize fails, the partly built object is destroyed, and its destructor frees whatever
// was made.
std::unique_ptr<GlReference> GlReference::Create(int width, int height) {
    std::unique_ptr<GlReference> reference(new GlReference());
    if (!reference->Initialize(width, height)) return nullptr;
    return reference;
}

// Saves the caller's context first, because SDL_GL_CreateContext makes the new context current; it
// is restored after the set-up.
bool GlReference::Initialize(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("reference", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window_));
    if (!context_) return false;
    // Interval 0 unpaces the swaps that DrawFrame makes.
    SDL_GL_SetSwapInterval(0);
    if (const GLubyte* name = glGetString(GL_RENDERER)) renderer_ = reinterpret_cast<const char*>(name);
    width_ = width;
    height_ = height;

    // A frame to sample: a smooth gradient with bright spots, so the bloom has work everywhere.
    std::vector<uint32_t> texels(size_t(width) * height);
    // Gradient and noise are ORed, not added, so no channel carries into the next. At x = 512, y =
    // 384 on 1024 x 768, red is 512*255/1024 = 127 and green is 384*255/768 = 127. The noise is at
    // most 0x7F per channel, so each byte stays at most 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[size_t(y) * width + x] = 0xFF000000u | (Hash(uint32_t(y * width + x)) & 0x7F7F7Fu) |
                                            ((x * 255 / width) << 16) | ((y * 255 / height) << 8);
    frame_ = Texture(width, height, GL_RGB8, texels.data(), false);
    target_ = Texture(width, height, GL_RGB8, nullptr, false);
    sceneTarget_ = Texture(width, height, GL_RGB8, nullptr, false);
    bloomTarget_ = Texture(width, height, GL_RGB8, nullptr, false);
    backBuffer_ = Texture(width, height, GL_RGB8, nullptr, false);
    std::vector<uint32_t> small(512 * 512);
    for (size_t i = 0; i < small.size(); ++i) small[i] = 0xFF000000u | (Hash(uint32_t(i)) & 0x3F3F7Fu);
    background_ = Texture(512, 512, GL_RGB8, small.data(), true);
    std::vector<uint32_t> sprite(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            // Texels strictly inside radius 16 are opaque and the rest have alpha 0. For example,
            // the corner (0,0) gives dx = dy = -16, 512 ≥ 256, so it is transparent.
            sprite[size_t(y) * 32 + x] = (dx * dx + dy * dy < 256 ? 0xFF000000u : 0u) | 0xF0C080u;
        }
    // RGBA8 keeps the alpha that the sprite blending needs.
    sprite_ = Texture(32, 32, GL_RGBA8, sprite.data(), true);
    targetFbo_ = Framebuffer(target_);
    frameFbo_ = Framebuffer(frame_);
    sceneFbo_ = Framebuffer(sceneTarget_);
    bloomFbo_ = Framebuffer(bloomTarget_);
    backFbo_ = Framebuffer(backBuffer_);

    copy_ = Link(kQuadVertex, kCopyPixel);
    bloom_ = Link(kQuadVertex, kBloomPixel);
    shockwave_ = Link(kQuadVertex, kShockwavePixel);
    sprites_ = Link(kSpriteVertex, kSpritePixel);
    shockwaveCentre_ = glGetUniformLocation(shockwave_, "centre");
    // Uniforms set with glUniform apply to the current program, so sprites_ is bound before scale
    // is set; the value stays with the program.
    glUseProgram(sprites_);
    glUniform2f(glGetUniformLocation(sprites_, "scale"), 2.0f / float(width), 2.0f / float(height));

    // quadVao_ stays empty: core profile needs a vertex array bound to draw even when no
    // attributes are read.
    glGenVertexArrays(1, &quadVao_);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &spriteBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    // 20000 * 6 * 20 = 2,400,000 bytes, space for every prebuilt quad.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxSprites) * 6 * kVertexBytes, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kVertexBytes, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexBytes, reinterpret_cast<void*>(16));

    // Sprites scattered over the frame; the first ones 32 x 32, particles 16 x 16 after them.
    vertices_.resize(size_t(kMaxSprites) * 6 * kVertexBytes);
    for (int i = 0; i < kMaxSprites; ++i) {
        // Every fourth quad (i % 4 == 3) is 16 x 16 and the rest are 32 x 32, whichever draw range
        // DrawFrame puts them in.
        const float size = i % 4 == 3 ? 16.0f : 32.0f;
        // Taking the value modulo width - 32 keeps even a 32-pixel quad inside the frame: with
        // width 1024, x is 0..991. Width and height must exceed 32.
        const float x = float(Hash(uint32_t(2 * i)) % uint32_t(width - 32));
        const float y = float(Hash(uint32_t(2 * i + 1)) % uint32_t(height - 32));
        // Two triangles per quad, with texcoords spanning the whole sprite.
        const float corners[6][4] = {{x, y, 0, 0}, {x + size, y, 1, 0}, {x, y + size, 0, 1},
                                     {x + size, y, 1, 0}, {x, y + size, 0, 1}, {x + size, y + size, 1, 1}};
        for (int v = 0; v < 6; ++v) {
            uint8_t* out = vertices_.data() + (size_t(i) * 6 + v) * kVertexBytes;
            std::memcpy(out, corners[v], 16);
            const uint32_t colour = 0xFFFFFFFFu;
            std::memcpy(out + 16, &colour, 4);
        }
    }
    // Room for one RGBA read-back of the frame.
    pixels_.resize(size_t(width) * height * 4);
    if (previousWindow && previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return glGetError() == GL_NO_ERROR;
}

GlReference::~GlReference() {
    if (context_) {
        // GL deletions act on the current context, so the reference's own context is made current.
        // Names still 0 after a partial set-up are ignored by glDelete*.
        Saved saved(*this);
        const GLuint textures[] = {frame_, target_, sceneTarget_, bloomTarget_, backBuffer_, background_, sprite_};
        glDeleteTextures(GLsizei(std::size(textures)), textures);
        const GLuint framebuffers[] = {targetFbo_, frameFbo_, sceneFbo_, bloomFbo_, backFbo_};
        glDeleteFramebuffers(GLsizei(std::size(framebuffers)), framebuffers);
        for (GLuint program : {copy_, bloom_, shockwave_, sprites_}) glDeleteProgram(program);
        glDeleteBuffers(1, &spriteBuffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteVertexArrays(1, &quadVao_);
    }
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

// The texture binds to the active unit, and sampler uniforms default to unit 0. Program and vertex
// array stay bound afterwards.
void GlReference::Quad(unsigned program, unsigned texture, unsigned framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width_, height_);
    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlReference::DrawPass(Pass pass) {
    Saved saved(*this);
    // Blend state persists in this context between calls, so each pass starts with blending off;
    // only BlendedCopy turns it on.
    glDisable(GL_BLEND);
    switch (pass) {
    case Pass::Copy: Quad(copy_, frame_, targetFbo_); break;
    case Pass::BlendedCopy:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Quad(copy_, frame_, targetFbo_);
        glDisable(GL_BLEND);
        break;
    case Pass::Bloom: Quad(bloom_, frame_, targetFbo_); break;
    case Pass::Shockwave:
        // The program must be current for glUniform3f, so it is bound before Quad. The centre and
        // age match c0 in the device benchmark.
        glUseProgram(shockwave_);
        glUniform3f(shockwaveCentre_, 0.5f, 0.5f, 0.1f);
        Quad(shockwave_, frame_, targetFbo_);
        break;
    }
    // Reads the target, still bound by Quad; the read waits for the pass to finish.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

void GlReference::DrawFrame(int sprites, int particles, bool bloom, bool shockwave) {
    Saved saved(*this);
    // With bloom, the scene goes to an intermediate target that the bloom then reads; otherwise it
    // goes straight to the back buffer.
    const GLuint scene = bloom ? sceneFbo_ : backFbo_;
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    Quad(copy_, background_, scene);

    // The frame's sprites (alpha-blended) then its particles (additive), streamed each frame.
    sprites = std::min(sprites, kMaxSprites);
    // For example, 25000 sprites clamp to 20000 and leave 0 particles; 15000 sprites with 10000
    // particles leave 5000 particles.
    particles = std::min(particles, kMaxSprites - sprites);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    const size_t bytes = size_t(sprites + particles) * 6 * kVertexBytes;
    // Reallocating with null orphans the old storage, so the upload need not wait for draws still
    // reading it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxSprites) * 6 * kVertexBytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
    glUseProgram(sprites_);
    glBindTexture(GL_TEXTURE_2D, sprite_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, sprites * 6);
    // The quads after the first `sprites` add their colour, scaled by alpha.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, sprites * 6, particles * 6);
    glDisable(GL_BLEND);

    // The shockwave runs only together with bloom: bloom goes from the scene target to
    // bloomTarget_, then the shockwave goes to the back buffer. A shockwave without bloom draws
    // nothing extra.
    if (bloom && shockwave) {
        Quad(bloom_, sceneTarget_, bloomFbo_);
        glUseProgram(shockwave_);
        glUniform3f(shockwaveCentre_, 0.5f, 0.5f, 0.1f);
        Quad(shockwave_, bloomTarget_, backFbo_);
    } else if (bloom) {
        Quad(bloom_, sceneTarget_, backFbo_);
    }
    // Presentation: the back buffer (top row first) scaled onto the window, flipped.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Swapping the destination's y bounds flips the image, because row 0 of the textures is the
    // top while row 0 of the window is the bottom.
    glBlitFramebuffer(0, 0, width_, height_, 0, height_, width_, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace wendry::bench
