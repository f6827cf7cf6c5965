#pragma once
// Direct3D 9 shader bytecode to GLSL 3.30 (or GLSL ES 3.00, GlslDialect): vs_2_0 / ps_2_0 token streams, vs_2_x / ps_2_x with
// their comparing flow control and p0 predication, and vs_3_0 / ps_3_0 with their usage-linked
// registers, relative addressing of vs_3_0 outputs and ps_3_0 inputs, and vertex texture fetch.
// Shader model 1 streams are rejected. The work is split in ShaderBytecode.h (decoding),
// ShaderValidator.h (the profile's rules) and GlslWriter.h (code); assembly text for these
// streams: ShaderAssembler.h.
//
// The contract between the translator and the GL device that links its output:
//  * Vertex inputs: one `in vec4 a_<n>;` per dcl'd input register, listed in `inputs` with the
//    declaration's usage and usage index; the device binds each to the vertex-declaration element
//    of the same usage and index (a missing element reads (0,0,0,1)).
//  * Varyings between stages use fixed names: `v_Color0`, `v_Color1` (oD0/oD1 -> v0/v1) and
//    `v_Tex0`..`v_Tex7` (oT0..oT7 -> t0..t7), all vec4, plus `v_Fog` (float). A vertex shader
//    declares all of them as outputs (an unwritten one is vec4(0)); a pixel shader declares as
//    inputs those it reads. The device's fixed-function vertex program writes the same names.
//    Shader model 3 links by usage: color0-1 and texcoord0-7 travel in those names (colours
//    unclamped), position0 and fog0 also set the position and v_Fog, and every other usage
//    travels in a vec4 of its own named after it, `v_<usage><index>` (`v_normal0`,
//    `v_texcoord9`), which a ps_3_0 can read only from a vs_3_0 that writes it. Usages packed
//    into one register keep their components' places in their varyings.
//  * Constants: `uniform vec4 c[N]` (N = 256 vertex / 32 pixel, 224 in ps_3_0), `uniform ivec4
//    ci[16]`, `uniform bool cb[16]` in each stage (separate programs' uniforms, so names may
//    repeat). Values set by `def`/`defi`/`defb` inside the shader override the uniform of that
//    register.
//  * Pixel samplers: `uniform sampler2D s<n>;` (or samplerCube/sampler3D by dcl type) bound to
//    texture unit n; their indices are listed in `samplers`.
//  * Vertex samplers (vs_3_0 texldl): `uniform sampler2D vs_s<n>;` (n = 0..3, Direct3D's
//    D3DVERTEXTEXTURESAMPLER0 + n), listed in the vertex shader's `samplers`; whoever links the
//    program binds each to the texture unit that holds that sampler's texture.
//  * Position: the vertex shader ends with `gl_Position = wendry_FixPosition(oPos);` where the
//    translator emits the function using `uniform vec4 u_PosFixup;` (x: 2/width, y: 2/height for
//    the half-pixel shift; the device also flips y for render-target orientation and maps depth
//    z' = 2z - w). The device fills u_PosFixup = (2/w, 2/h, yflip, 0).
//  * Pixel output: `out vec4 o_Color0;` (oC0; oC1..3 as o_Color1..3 when written), `gl_FragDepth`
//    for oDepth. A pixel shader that writes nothing to oC0 leaves it vec4(0).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wendry::shader {

enum class Stage : uint8_t { Vertex, Pixel };
struct DecodedShader;

// The GLSL written: 3.30 core for desktop OpenGL, ES 3.00 for OpenGL ES 3.0 and WebGL 2. The
// code is the same in both; ES 3.00 gets its version line and default precisions (highp floats,
// integers and samplers, so that both compute alike), which is all it needs of the code above.
enum class GlslDialect : uint8_t { Glsl330, Essl300 };
// The lines a shader of this dialect starts with: the version, and ES's precisions.
const char* GlslPreamble(GlslDialect dialect);

struct ShaderInput {
    uint8_t usage = 0;       // D3DDECLUSAGE_* value
    uint8_t usageIndex = 0;
    uint8_t reg = 0;         // input register v<reg>
    std::string name;        // GLSL attribute name
};

struct TranslatedShader {
    bool ok = false;
    std::string error;       // why translation failed (no GLSL then)
    Stage stage = Stage::Vertex;
    uint8_t major = 0, minor = 0;
    std::string glsl;
    std::vector<ShaderInput> inputs;    // vertex shaders
    std::vector<uint8_t> samplers;      // sampler registers declared (s<n> / vs_s<n>)
    std::vector<uint8_t> samplerTypes;  // the SamplerType (ShaderBytecode.h) of each, in that order
    uint32_t tokenCount = 0;            // length of the stream including the end token
};

// Parses and validates a token stream of at most `count` 32-bit words; never reads beyond it.
TranslatedShader TranslateShader(const uint32_t* tokens, size_t count,
                                 GlslDialect dialect = GlslDialect::Glsl330);
// The same from a stream already decoded (DecodeShader), for callers that also analyse it.
TranslatedShader TranslateShader(const DecodedShader& decoded, GlslDialect dialect = GlslDialect::Glsl330);

}  // namespace wendry::shader
