// Compiling the fixed-function stages and linking programs per stage pair, through the on-disk
// program cache.
#include "platform/gpu/GlProgramCache.h"

#include <cstdio>
#include <string>

#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/GlProgramBinaryCache.h"
#include "platform/gpu/GlProfile.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlVertexDeclaration.h"
#include "platform/gpu/GlVertexTextures.h"

namespace wendry::gpu {
namespace {

// Gives 0 on any failure, after the info log and the whole source go to stderr, and deletes the
// failed shader object so a caller that sees 0 has nothing to free; `what` only names the stage in
// that message.
GLuint Compile(GLenum type, const std::string& source, const char* what) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL device: %s failed to compile: %s\n%s\n", what, log, source.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgramCache::GlProgramCache() = default;

// Clear also saves the binary cache, so destroying the device writes the program file and clears
// its in-use mark.
GlProgramCache::~GlProgramCache() { Clear(); }

// Deletes only the GL objects this cache owns: the linked programs and the fixed-function stages;
// a translated shader's object stays with its GlShaderCode.
void GlProgramCache::Clear() {
    for (auto& [key, program] : programs_)
        if (program.name) glDeleteProgram(program.name);
    for (auto& [id, stage] : pixelShaders_)
        if (stage.shader) glDeleteShader(stage.shader);
    if (fixedVertex_.shader) glDeleteShader(fixedVertex_.shader);
    programs_.clear();
    pixelShaders_.clear();
    // Cleared with pixelShaders_ so no key keeps an id whose stage is gone.
    pixelIds_.clear();
    fixedVertex_ = Stage{};
    GlProgramBinaryCache::Shared().Save();
}

// A stage whose source hash the binary cache knows is put off unless `always`: it returns true
// with `shader` still 0, and Get compiles it only when no stored binary is found; a stage that
// does compile is noted so the next start may put it off too.
bool GlProgramCache::Prepare(Stage& stage, bool always) {
    if (stage.shader) return true;
    if (!always && GlProgramBinaryCache::Shared().Knows(stage.hash)) return true;
    stage.shader = Compile(stage.type, stage.source, stage.translated ? "translated shader" : "fixed-function shader");
    if (stage.shader) GlProgramBinaryCache::Shared().NoteCompiled(stage.hash);
    return stage.shader != 0;
}

// Open must come first: Knows answers false until the cache has read its file and learned the
// driver supports binaries.
bool GlProgramCache::Initialize(const GlProfile& profile) {
    profile_ = &profile;
    GlProgramBinaryCache::Shared().Open();
    fixedVertex_.type = GL_VERTEX_SHADER;
    fixedVertex_.source = GenerateFixedVertexShader(profile.glsl);
    fixedVertex_.hash = GlSourceHash(fixedVertex_.source);
    return Prepare(fixedVertex_, false);
}

// Memoises each key, failures included: a key whose stage did not compile maps to id 0 from then
// on and is not compiled again.
uint32_t GlProgramCache::FixedPixel(const GlPixelKey& key) {
    auto found = pixelIds_.find(key);
    if (found != pixelIds_.end()) return found->second;
    Stage stage;
    stage.type = GL_FRAGMENT_SHADER;
    stage.source = GenerateFixedPixelShader(key, profile_->glsl);
    stage.hash = GlSourceHash(stage.source);
    const uint32_t id = Prepare(stage, false) ? NewShaderId() : 0;
    if (id) pixelShaders_[id] = std::move(stage);
    pixelIds_[key] = id;
    return id;
}

// Packs the vertex id in the high 32 bits and the pixel id in the low ones; vertex id 5 with pixel
// id 7 gives 0x0000000500000007; a translated pixel shader's own id replaces the `pixelId`
// argument.
GlProgram* GlProgramCache::Get(const GlShaderCode* vertex, const GlShaderCode* pixel, uint32_t pixelId) {
    const uint32_t vertexId = vertex ? vertex->id : kFixedVertexId;
    if (pixel) pixelId = pixel->id;
    const uint64_t key = (uint64_t(vertexId) << 32) | pixelId;
    auto found = programs_.find(key);
    if (found != programs_.end()) return &found->second;

    GlProgram program;
    program.fixedVertex = vertex == nullptr;
    Stage* fixedPixel = nullptr;
    // An id FixedPixel never gave out, 0 among them, leaves fixedPixel null, so no program is made
    // and an empty GlProgram is kept under the key.
    if (!pixel) {
        auto it = pixelShaders_.find(pixelId);
        if (it != pixelShaders_.end()) fixedPixel = &it->second;
    }
    const uint64_t vertexHash = vertex ? vertex->sourceHash : fixedVertex_.hash;
    const uint64_t pixelHash = pixel ? pixel->sourceHash : fixedPixel ? fixedPixel->hash : 0;
    if (pixel || fixedPixel) {
        GlProgramBinaryCache& binaries = GlProgramBinaryCache::Shared();
        // The program object exists before Load so the stored binary has somewhere to go; a
        // refused one is deleted and Link makes a fresh object.
        GLuint name = glCreateProgram();
        if (!binaries.Load(vertexHash, pixelHash, name)) {
            glDeleteProgram(name);
            name = 0;
            // Not in the cache (or refused by the driver): from source, compiling what was put off.
            Stage vertexStage{GL_VERTEX_SHADER, vertex ? vertex->source : std::string(), vertexHash, vertex ? vertex->shader : 0, true};
            Stage pixelStage{GL_FRAGMENT_SHADER, pixel ? pixel->source : std::string(), pixelHash, pixel ? pixel->shader : 0, true};
            Stage& vs = vertex ? vertexStage : fixedVertex_;
            Stage& ps = pixel ? pixelStage : *fixedPixel;
            // A device shader keeps what was compiled for it (its destructor deletes it).
            const bool vertexReady = Prepare(vs, true);
            // Copied back so the next program using this shader does not compile it again.
            if (vertex) vertex->shader = vs.shader;
            // The pixel stage is not compiled when the vertex one failed.
            const bool pixelReady = vertexReady && Prepare(ps, true);
            if (pixel) pixel->shader = ps.shader;
            if (pixelReady) {
                name = Link(vertex, vs.shader, ps.shader);
                if (name) binaries.Store(vertexHash, pixelHash, name);
            }
        }
        // A program that neither loaded nor linked still gets an entry with name 0, so the pair is
        // not tried again.
        if (name) {
            ++linked_;
            program.name = name;
            // glUniform1i sets the bound program's uniforms, so the program is bound first;
            // samplers named s0 to s15 take units 0 to 15, and vs_s0 onward take the units from
            // kVertexTextureUnit0.
            glUseProgram(name);
            for (int unit = 0; unit < 16; ++unit) {
                const GLint location = glGetUniformLocation(name, ("s" + std::to_string(unit)).c_str());
                if (location >= 0) glUniform1i(location, unit);
            }
            for (int n = 0; n < kVertexSamplers; ++n) {
                const GLint location = glGetUniformLocation(name, ("vs_s" + std::to_string(n)).c_str());
                if (location >= 0) glUniform1i(location, kVertexTextureUnit0 + n);
            }
            // A uniform the program lacks is stored as -1.
            program.transform = glGetUniformLocation(name, "u_Transform");
            program.posFixup = glGetUniformLocation(name, "u_PosFixup");
            program.tfactor = glGetUniformLocation(name, "u_TFactor");
            program.stageConstant = glGetUniformLocation(name, "u_StageConstant");
            program.alphaRef = glGetUniformLocation(name, "u_AlphaRef");
            program.alphaFunc = glGetUniformLocation(name, "u_AlphaFunc");
            program.vsC = glGetUniformLocation(name, "c");
            program.vsCi = glGetUniformLocation(name, "ci");
            program.vsCb = glGetUniformLocation(name, "cb");
            program.psC = glGetUniformLocation(name, "ps_c");
            program.psCi = glGetUniformLocation(name, "ps_ci");
            program.psCb = glGetUniformLocation(name, "ps_cb");
        }
    }
    return &programs_.emplace(key, program).first->second;
}

// Bindings take effect only at link time, so every bind comes before glLinkProgram; an input
// GlAttribLocation gives no location (below 0) is left to the linker.
GLuint GlProgramCache::Link(const GlShaderCode* vertex, GLuint vs, GLuint ps) {
    const GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, ps);
    // These bindings are part of what the program cache stores: a change here raises its version.
    if (vertex) {
        for (const shader::ShaderInput& input : vertex->inputs) {
            const int location = GlAttribLocation(input.usage, input.usageIndex);
            if (location >= 0) glBindAttribLocation(name, static_cast<GLuint>(location), input.name.c_str());
        }
    } else {
        glBindAttribLocation(name, kAttribPosition, "a_Position");
        glBindAttribLocation(name, kAttribColor0, "a_Color0");
        glBindAttribLocation(name, kAttribColor0 + 1, "a_Color1");
        for (int i = 0; i < 8; ++i)
            glBindAttribLocation(name, static_cast<GLuint>(GlAttribLocation(D3DDECLUSAGE_TEXCOORD, i)),
                                 ("a_Tex" + std::to_string(i)).c_str());
    }
    // GLSL ES places its outputs itself (translated shaders give each its location; a single
    // output takes location 0); desktop GLSL 3.30 is told here.
    BindFragmentOutputs(*profile_, name);
    // The hint is asked for only when Store can keep the binary, and must precede the link.
    if (GlProgramBinaryCache::Shared().Enabled()) AskRetrievableBinary(name);
    glLinkProgram(name);
    if (!DriverChecks().linkStatus(name)) {
        char log[2048] = {};
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL device: program link failed: %s\n", log);
        glDeleteProgram(name);
        return 0;
    }
    return name;
}

// Deletes every program with `id` in either half of its key: id 7 removes pairs (5, 7) and (7, 3)
// alike; shader objects are left alone.
void GlProgramCache::Forget(uint32_t id) {
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (uint32_t(it->first >> 32) == id || uint32_t(it->first) == id) {
            if (it->second.name) glDeleteProgram(it->second.name);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace wendry::gpu
