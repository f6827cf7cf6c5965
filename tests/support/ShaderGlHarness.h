#pragma once
// A bare GL 3.3 core context, or an ES 3.0 one (SDL offscreen window) for testing the shader translator on the
// real driver without the Direct3D device: compiles translated stages, links a vertex and a
// pixel shader, draws one quad over a small float render target and reads the pixels back, so
// results are exact floats rather than 8-bit colours.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wendry::test {

using Vec4 = std::array<float, 4>;

struct ShaderDraw {
    std::vector<uint32_t> vs, ps;                    // token streams (translated here)
    std::map<unsigned, Vec4> vsConstF, psConstF;     // c# set through the uniform arrays
    std::map<unsigned, std::array<int, 4>> vsConstI, psConstI;
    std::map<unsigned, bool> vsConstB, psConstB;
    // Vertex inputs by (usage, usage index): one value per quad corner, in the order
    // top-left, top-right, bottom-left, bottom-right; a missing input reads (0,0,0,1).
    std::map<std::pair<uint8_t, uint8_t>, std::array<Vec4, 4>> attributes;
    // 2D textures per sampler: size and RGBA floats, row 0 at v = 0.
    struct Texture {
        int width = 0, height = 0;
        std::vector<float> rgba;
        bool linear = false;
    };
    std::map<unsigned, Texture> textures;
    // vs_3_0 vertex textures per sampler s0..s3 (bound to texture units 16..19).
    std::map<unsigned, Texture> vsTextures;
};

class ShaderGlHarness {
public:
    // `es`: an OpenGL ES 3.0 context, and the translator writing GLSL ES 3.00 for it (the float
    // target then needs EXT_color_buffer_float, which Mesa has).
    ShaderGlHarness(int width = 4, int height = 4, bool es = false);
    ~ShaderGlHarness();
    ShaderGlHarness(const ShaderGlHarness&) = delete;
    ShaderGlHarness& operator=(const ShaderGlHarness&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Compiles one stage's GLSL; returns the driver's log, empty on success.
    std::string Compile(const std::string& glsl, bool vertex);

    // Translates, links and draws; on success returns width*height RGBA floats, top row first.
    // On failure returns an empty vector and sets `error`.
    std::vector<float> Render(const ShaderDraw& draw, std::string& error);

    // The pixel at (x, y), y counted from the top.
    static Vec4 Pixel(const std::vector<float>& image, int width, int x, int y);

private:
    bool ok_ = false;
    std::string error_;
    int width_, height_;
    bool es_ = false;
    void* window_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, colour_ = 0, vao_ = 0;
};

}  // namespace wendry::test
