#pragma once
// Linked GL programs by (vertex stage, pixel stage), internal to platform/gpu. A stage is the
// fixed-function vertex program, a fixed-function pixel variant (one per GlPixelKey, generated
// on first use) or a translated shader; each has an id, and a program is linked once per pair.
// Lookups after the first frame allocate nothing. Linked programs come from, and go to, the
// on-disk cache (GlProgramBinaryCache); a stage the cache knows is compiled only when a program
// that uses it has to be linked from source.
#include "platform/gpu/GlApi.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/gpu/GlFixedFunction.h"

namespace wendry::gpu {

struct GlShaderCode;
struct GlProfile;

struct GlProgram {
    GLuint name = 0;  // 0 when linking failed: draws with it fail
    bool fixedVertex = false;
    GLint transform = -1, posFixup = -1;
    GLint tfactor = -1, stageConstant = -1, alphaRef = -1, alphaFunc = -1;
    GLint vsC = -1, vsCi = -1, vsCb = -1, psC = -1, psCi = -1, psCb = -1;
    uint64_t transformVersion = ~0ull, vsVersion = ~0ull, psVersion = ~0ull;
};

inline constexpr uint32_t kFixedVertexId = 1;

class GlProgramCache {
public:
    GlProgramCache();
    ~GlProgramCache();  // needs the context current
    GlProgramCache(const GlProgramCache&) = delete;
    GlProgramCache& operator=(const GlProgramCache&) = delete;

    // Deletes every GL object (the context must be current); the cache can be used again.
    void Clear();
    // Compiles the fixed-function vertex program (unless the program cache knows it); false when
    // the driver refuses it. Reads the program cache's file the first time. Programs are
    // generated and linked as the profile wants them (GlProfile.h).
    bool Initialize(const GlProfile& profile);
    // The id of the fixed-function pixel variant for key, compiling it on first use (0 on failure).
    uint32_t FixedPixel(const GlPixelKey& key);
    // The program of a pair. vertex/pixel are null for the fixed-function stages.
    GlProgram* Get(const GlShaderCode* vertex, const GlShaderCode* pixel, uint32_t pixelId);
    // Drops every program that uses the shader (it is being destroyed).
    void Forget(uint32_t id);
    uint32_t NewShaderId() { return nextId_++; }
    uint32_t Linked() const { return linked_; }

private:
    // A generated stage: its source, and its GL shader once compiled.
    struct Stage {
        GLenum type = 0;
        std::string source;
        uint64_t hash = 0;
        GLuint shader = 0;
        bool translated = false;  // a device shader's (GlShaderCode), compiled late
    };
    // Compiles the stage when the cache knows nothing of it (or always); false when that fails.
    static bool Prepare(Stage& stage, bool always);
    // Binds the attributes and outputs and links; 0 (reported) when linking fails.
    GLuint Link(const GlShaderCode* vertex, GLuint vs, GLuint ps);

    const GlProfile* profile_ = nullptr;
    Stage fixedVertex_;
    std::unordered_map<GlPixelKey, uint32_t, GlPixelKeyHash> pixelIds_;
    std::unordered_map<uint32_t, Stage> pixelShaders_;  // fixed-function pixel variants by id
    std::unordered_map<uint64_t, GlProgram> programs_;
    uint32_t nextId_ = 2;
    uint32_t linked_ = 0;
};

}  // namespace wendry::gpu
