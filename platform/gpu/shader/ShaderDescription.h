#pragma once
// What ShaderValidator learns about a token stream and GlslWriter turns into GLSL: the profile,
// the declared registers with their usages, the constants the stream defines itself, the outputs
// it writes and where its subroutines lie. The writer reads only this and the decoded
// instructions, and changes neither; every register it names has been range-checked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gpu/shader/ShaderBytecode.h"

namespace wendry::shader {

// What a dcl'd register carries, by its declaration's usage and usage index, in the components
// of its declaration's mask. Shader model 3 may pack several usages into one register with
// disjoint masks (dcl_normal v0.xyz, dcl_blendweight v0.w); each usage's components keep
// their places in the register on both sides of the link.
struct Semantic {
    uint8_t usage = kUsagePosition;
    uint8_t index = 0;
    uint8_t mask = 0xF;
};

struct Subroutine {
    size_t first = 0, last = 0;  // instruction indices of the body (label and ret excluded)
    int label = -1;              // -1 for the main program
};

struct ShaderDescription {
    static constexpr unsigned kVs3Outputs = 12;  // o0..o11
    static constexpr unsigned kPs3Inputs = 10;   // v0..v9
    static constexpr unsigned kVs3Samplers = 4;  // s0..s3 of vertex texture fetch
    static constexpr unsigned kPsSamplers = 16;

    const DecodedShader* decoded = nullptr;
    Stage stage = Stage::Vertex;
    bool vertex = true;
    bool sm3 = false;        // 3_0
    bool extended = false;   // 2_x or 3_0: everything 2_x adds
    unsigned tempCount = 12;
    unsigned constCount = 256;

    // Values the stream defines itself; they override the uniforms of the same registers.
    std::map<unsigned, std::array<uint32_t, 4>> defF, defI;
    std::map<unsigned, bool> defB;

    std::multimap<unsigned, Semantic> inputs;   // v#: vertex inputs (one each), ps_3_0 inputs
    std::multimap<unsigned, Semantic> outputs;  // vs_3_0 o#
    uint8_t texInputs = 0;    // ps_2_x: t# declared, bit per register
    uint8_t colorInputs = 0;  // ps_2_x: v0 / v1 declared
    uint8_t miscInputs = 0;   // ps_3_0: bit 0 vPos, bit 1 vFace
    bool indexesInputs = false;   // v[a0.x + n] / v[aL + n] somewhere
    bool indexesOutputs = false;  // vs_3_0 o[aL + n] somewhere

    uint16_t samplersDeclared = 0;  // bit per s#
    std::array<uint8_t, 16> samplerType{};  // SamplerType of each declared s#

    bool writesColor[4] = {};
    bool writesDepth = false;

    std::vector<Subroutine> subs;  // the main program first, then one per label
};

}  // namespace wendry::shader
