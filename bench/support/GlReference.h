#pragma once
// What this OpenGL driver can do, written directly in GL: the yardstick every benchmark of the
// device prints its ratio against. It owns a hidden window with its own 3.3 core context, so
// none of its bindings leak into the device's; every call makes that context current and
// restores the caller's before returning.
//
// The passes draw the same pixels as the game's: a 1024 x 768 X8R8G8B8-like target (RGB8), a
// full-screen quad sampling a linear-filtered frame texel for pixel, the bloom's eight taps and
// the shockwave's three dependent taps as the game's pixel shaders compute them, each writing
// alpha 1 (so no blending: with alpha 1 blending leaves the pixel as it is). Sprites are
// alpha-blended textured quads of 20-byte vertices. Each pass ends with a read-back of the
// frame, as the device benchmarks do, so the rasteriser's work is inside the measurement.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wendry::bench {

// The floor of start-up: a hidden window with a 3.3 core context presenting one cleared frame,
// then closed. False when no such context can be made.
bool PresentBareFrame(int width = 1024, int height = 768);

class GlReference {
public:
    enum class Pass { Copy, BlendedCopy, Bloom, Shockwave };

    // Null when the driver gives no 3.3 core context.
    static std::unique_ptr<GlReference> Create(int width = 1024, int height = 768);
    ~GlReference();

    // The driver's name for itself (GL_RENDERER), for the benchmarks' labels.
    const std::string& Renderer() const { return renderer_; }

    // One full-screen pass from the frame texture into the target, then the frame read back.
    void DrawPass(Pass pass);
    // A busy frame: clear, an opaque background, `sprites` blended 32 x 32 sprites and
    // `particles` additive 16 x 16 ones, then (when asked) bloom into a second target and the
    // shockwave onto the back buffer, and presentation: the scaled blit to the window and the swap.
    void DrawFrame(int sprites, int particles, bool bloom, bool shockwave);

private:
    GlReference() = default;
    bool Initialize(int width, int height);
    struct Saved;
    void Quad(unsigned program, unsigned texture, unsigned framebuffer);

    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    int width_ = 0, height_ = 0;
    unsigned vao_ = 0, quadVao_ = 0, spriteBuffer_ = 0;
    unsigned frame_ = 0, bloomTarget_ = 0, sceneTarget_ = 0, background_ = 0, sprite_ = 0, backBuffer_ = 0;
    unsigned frameFbo_ = 0, bloomFbo_ = 0, sceneFbo_ = 0, backFbo_ = 0, target_ = 0, targetFbo_ = 0;
    unsigned copy_ = 0, bloom_ = 0, shockwave_ = 0, sprites_ = 0;
    int shockwaveCentre_ = -1;
    std::string renderer_;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> vertices_;
};

}  // namespace wendry::bench
