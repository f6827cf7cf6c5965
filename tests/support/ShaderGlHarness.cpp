// GL 3.3 core (or ES 3.0) harness for the shader translator tests (see ShaderGlHarness.h).
#include "tests/support/ShaderGlHarness.h"

#include <SDL.h>
#include "platform/gpu/GlApi.h"

#include <algorithm>
#include <cctype>

#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::test {

// Each step that fails stores SDL's or its own message in error_ and returns early, leaving ok_
// false; whatever was created before the failure is still released by the destructor, since
// window_ and context_ are only set once made. The 16 by 16 hidden window only hosts the context:
// drawing goes into the width_ by height_ float texture below.
ShaderGlHarness::ShaderGlHarness(int width, int height, bool es) : width_(width), height_(height), es_(es) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = SDL_GetError();
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* w = SDL_CreateWindow("shader test", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
        error_ = SDL_GetError();
        return;
    }
    window_ = w;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        error_ = SDL_GetError();
        return;
    }
    context_ = ctx;
    // A request for ES can still yield a desktop context, and the translator would then write ESSL
    // for the wrong driver, so that case is refused.
    if (es && epoxy_is_desktop_gl()) {
        error_ = "asked for OpenGL ES, got a desktop context";
        return;
    }
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    // The target is RGBA32F so that shader results are read back as exact floats.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width_, height_, 0, GL_RGBA, GL_FLOAT, nullptr);
    // The default minification filter expects mip levels this texture never gets.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "float render target incomplete";
        return;
    }
    glGenVertexArrays(1, &vao_);
    ok_ = true;
}

// The context is made current before deleting, because GL deletions act on whatever context is
// current; names that are still zero are ignored by glDelete*.
ShaderGlHarness::~ShaderGlHarness() {
    if (context_) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(1, &colour_);
        glDeleteFramebuffers(1, &fbo_);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

// Compiles only, with no link; a failure with an empty driver log still gives a non-empty string,
// so an empty return always means success.
std::string ShaderGlHarness::Compile(const std::string& glsl, bool vertex) {
    GLuint s = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* src = glsl.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    std::string log;
    if (!ok) {
        char buf[4096] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf[0] ? buf : "compile failed";
    }
    glDeleteShader(s);
    return log;
}

namespace {

// The vertex and pixel stage both name their constants c/ci/cb; in one GL program the pixel
// stage's are renamed ps_c/ps_ci/ps_cb (as the device does).
std::string RenamePixelUniforms(const std::string& glsl) {
    // Walks the source one identifier at a time, so ps_ is added only to whole words c, ci and cb;
    // a word that follows a dot is a swizzle or member and is left alone. For example, "c[3].x"
    // becomes "ps_c[3].x", while "abc" and "r0.c" stay unchanged.
    std::string out;
    auto ident = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    size_t i = 0;
    while (i < glsl.size()) {
        if (ident(glsl[i])) {
            size_t j = i;
            while (j < glsl.size() && ident(glsl[j])) ++j;
            const std::string word = glsl.substr(i, j - i);
            const bool member = i > 0 && glsl[i - 1] == '.';
            if (!member && (word == "c" || word == "ci" || word == "cb")) out += "ps_";
            out += word;
            i = j;
        } else {
            out += glsl[i++];
        }
    }
    return out;
}

// On failure, returns 0 and puts the driver log followed by the full GLSL source into error, so
// the failing line can be found in the test output.
GLuint CompileOrThrow(const std::string& glsl, GLenum kind, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* src = glsl.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        error = std::string("GLSL compile failed: ") + buf + "\n" + glsl;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Constants are set one array element at a time, by name, such as "ps_c[5]". If the compiler
// dropped an element, glGetUniformLocation gives -1, and GL ignores a glUniform call at -1, so
// setting an unused constant does no harm.
void SetConstants(GLuint prog, const std::string& prefix, const std::map<unsigned, Vec4>& f,
                  const std::map<unsigned, std::array<int, 4>>& i, const std::map<unsigned, bool>& b) {
    for (auto& [n, v] : f)
        glUniform4fv(glGetUniformLocation(prog, (prefix + "c[" + std::to_string(n) + "]").c_str()), 1, v.data());
    for (auto& [n, v] : i)
        glUniform4iv(glGetUniformLocation(prog, (prefix + "ci[" + std::to_string(n) + "]").c_str()), 1, v.data());
    for (auto& [n, v] : b)
        glUniform1i(glGetUniformLocation(prog, (prefix + "cb[" + std::to_string(n) + "]").c_str()), v ? 1 : 0);
}

}  // namespace

std::vector<float> ShaderGlHarness::Render(const ShaderDraw& draw, std::string& error) {
    using shader::TranslateShader;
    const shader::GlslDialect dialect = es_ ? shader::GlslDialect::Essl300 : shader::GlslDialect::Glsl330;
    const auto vs = TranslateShader(draw.vs.data(), draw.vs.size(), dialect);
    if (!vs.ok) {
        error = "vertex shader: " + vs.error;
        return {};
    }
    const auto ps = TranslateShader(draw.ps.data(), draw.ps.size(), dialect);
    if (!ps.ok) {
        error = "pixel shader: " + ps.error;
        return {};
    }
    // The vertex stage keeps the plain c/ci/cb names, and only the pixel stage goes through
    // RenamePixelUniforms, matching the two prefixes passed to SetConstants below.
    GLuint v = CompileOrThrow(vs.glsl, GL_VERTEX_SHADER, error);
    if (!v) return {};
    GLuint f = CompileOrThrow(RenamePixelUniforms(ps.glsl), GL_FRAGMENT_SHADER, error);
    if (!f) {
        glDeleteShader(v);
        return {};
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    // Attached shaders stay alive until the program is deleted, so they can be released now.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if (!linked) {
        char buf[4096] = {};
        glGetProgramInfoLog(prog, sizeof buf, nullptr, buf);
        error = std::string("link failed: ") + buf;
        glDeleteProgram(prog);
        return {};
    }
    glUseProgram(prog);
    const float fixup[4] = {0, 0, 1, 0};  // no half-pixel shift, no flip: the quad covers the target
    glUniform4fv(glGetUniformLocation(prog, "u_PosFixup"), 1, fixup);
    SetConstants(prog, "", draw.vsConstF, draw.vsConstI, draw.vsConstB);
    SetConstants(prog, "ps_", draw.psConstF, draw.psConstI, draw.psConstB);

    std::vector<GLuint> textures;
    std::vector<std::pair<std::string, unsigned>> bindings;  // sampler uniform, texture unit
    // Pixel samplers s<n> use texture unit n, and vertex samplers vs_s<n> use unit 16+n; the unit
    // number alone tells the loop below which of the two maps the texture comes from.
    for (auto& [n, t] : draw.textures) bindings.push_back({"s" + std::to_string(n), n});
    for (auto& [n, t] : draw.vsTextures) bindings.push_back({"vs_s" + std::to_string(n), 16 + n});
    for (auto& [name, unit] : bindings) {
        const ShaderDraw::Texture& t = unit >= 16 ? draw.vsTextures.at(unit - 16) : draw.textures.at(unit);
        GLuint tex;
        glGenTextures(1, &tex);
        textures.push_back(tex);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, t.width, t.height, 0, GL_RGBA, GL_FLOAT, t.rgba.data());
        const GLint filter = t.linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUniform1i(glGetUniformLocation(prog, name.c_str()), static_cast<GLint>(unit));
    }
    glActiveTexture(GL_TEXTURE0);

    // Corners in D3D order (top-left, top-right, bottom-left, bottom-right) as a strip.
    glBindVertexArray(vao_);
    std::vector<GLuint> buffers;
    for (const auto& in : vs.inputs) {
        GLint loc = glGetAttribLocation(prog, in.name.c_str());
        // An input the linker optimised away has no location and needs no data.
        if (loc < 0) continue;
        auto it = draw.attributes.find({in.usage, in.usageIndex});
        if (it == draw.attributes.end()) {
            glDisableVertexAttribArray(static_cast<GLuint>(loc));
            // With the array disabled, every vertex reads this constant, so an input the draw does
            // not supply reads (0,0,0,1).
            glVertexAttrib4f(static_cast<GLuint>(loc), 0, 0, 0, 1);
            continue;
        }
        GLuint buf;
        glGenBuffers(1, &buf);
        buffers.push_back(buf);
        glBindBuffer(GL_ARRAY_BUFFER, buf);
        // Each attribute is its four corners as Vec4s, 64 bytes, fed as 4 floats per vertex in
        // strip order.
        glBufferData(GL_ARRAY_BUFFER, sizeof(it->second), it->second.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(static_cast<GLuint>(loc));
        glVertexAttribPointer(static_cast<GLuint>(loc), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // A value no colour write is expected to give, so any pixel the quad did not cover stands out
    // as -7 in every channel.
    const float clear[4] = {-7, -7, -7, -7};
    glClearBufferfv(GL_COLOR, 0, clear);
    // Four vertices in the order top-left, top-right, bottom-left, bottom-right form two triangles
    // covering the quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<float> pixels(static_cast<size_t>(width_) * height_ * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, pixels.data());
    // GL rows are bottom first; hand them back top first as Direct3D counts them.
    std::vector<float> top(pixels.size());
    const size_t row = static_cast<size_t>(width_) * 4;
    // Row y of the result takes GL row height_-1-y; with height 4, the top row 0 comes from GL row
    // 3.
    for (int y = 0; y < height_; ++y)
        std::copy_n(pixels.begin() + static_cast<long>(row * (height_ - 1 - y)), row, top.begin() + static_cast<long>(row * y));
    for (GLuint b : buffers) glDeleteBuffers(1, &b);
    for (GLuint t : textures) glDeleteTextures(1, &t);
    // The VAO is shared by every Render call, so attribute arrays enabled here are disabled again
    // and do not carry into the next draw.
    for (const auto& in : vs.inputs) {
        GLint loc = glGetAttribLocation(prog, in.name.c_str());
        if (loc >= 0) glDisableVertexAttribArray(static_cast<GLuint>(loc));
    }
    glUseProgram(0);
    glDeleteProgram(prog);
    // Any GL error left from the whole draw is reported here, but the pixels are still returned,
    // so a caller checks error as well as an empty result.
    if (glGetError() != GL_NO_ERROR) error = "GL error during the draw";
    return top;
}

Vec4 ShaderGlHarness::Pixel(const std::vector<float>& image, int width, int x, int y) {
    // Four floats per pixel, row-major from the top; at width 4, pixel (1, 2) starts at (2*4+1)*4
    // = 36.
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

}  // namespace wendry::test
