#pragma once
// Structural decoding of Direct3D 9 shader token streams (shader models 2_0, 2_x and 3_0), shared
// by the validator, the GLSL writer, the disassembler and the assembler: opcode and register
// tables, the named codes of declarations and modifiers, and a decoder that splits a stream into
// instructions without ever reading past the words it was given. Semantic checks (which
// registers and opcodes a shader model allows) are ShaderValidator's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::shader {

// Component k of a register is named kComponentLetters[k].
inline constexpr char kComponentLetters[] = "xyzw";
// The letters of a write mask (bit k: component k), and of a swizzle (two bits per component),
// all four written out.
std::string MaskLetters(uint8_t mask);
std::string SwizzleLetters(uint8_t swizzle);

// D3DSHADER_PARAM_REGISTER_TYPE values.
enum RegType : uint8_t {
    kRegTemp = 0,
    kRegInput = 1,
    kRegConst = 2,
    kRegAddr = 3,  // a0 in vertex shaders, t# in pixel shaders
    kRegRastOut = 4,
    kRegAttrOut = 5,
    kRegTexCrdOut = 6,
    kRegConstInt = 7,
    kRegColorOut = 8,
    kRegDepthOut = 9,
    kRegSampler = 10,
    kRegConst2 = 11,
    kRegConst3 = 12,
    kRegConst4 = 13,
    kRegConstBool = 14,
    kRegLoop = 15,
    kRegTempFloat16 = 16,
    kRegMiscType = 17,
    kRegLabel = 18,
    kRegPredicate = 19,
};

// D3DSIO_* opcode values.
enum Opcode : uint16_t {
    kOpNop = 0, kOpMov = 1, kOpAdd = 2, kOpSub = 3, kOpMad = 4, kOpMul = 5, kOpRcp = 6,
    kOpRsq = 7, kOpDp3 = 8, kOpDp4 = 9, kOpMin = 10, kOpMax = 11, kOpSlt = 12, kOpSge = 13,
    kOpExp = 14, kOpLog = 15, kOpLit = 16, kOpDst = 17, kOpLrp = 18, kOpFrc = 19, kOpM4x4 = 20,
    kOpM4x3 = 21, kOpM3x4 = 22, kOpM3x3 = 23, kOpM3x2 = 24, kOpCall = 25, kOpCallNz = 26,
    kOpLoop = 27, kOpRet = 28, kOpEndLoop = 29, kOpLabel = 30, kOpDcl = 31, kOpPow = 32,
    kOpCrs = 33, kOpSgn = 34, kOpAbs = 35, kOpNrm = 36, kOpSinCos = 37, kOpRep = 38,
    kOpEndRep = 39, kOpIf = 40, kOpIfc = 41, kOpElse = 42, kOpEndIf = 43, kOpBreak = 44,
    kOpBreakc = 45, kOpMova = 46, kOpDefB = 47, kOpDefI = 48, kOpTexKill = 65, kOpTex = 66,
    kOpExpp = 78, kOpLogp = 79, kOpDef = 81, kOpCmp = 88, kOpDp2Add = 90, kOpDsx = 91,
    kOpDsy = 92, kOpTexLdd = 93, kOpSetp = 94, kOpTexLdl = 95, kOpBreakp = 96,
    kOpComment = 0xFFFE, kOpEnd = 0xFFFF,
};

constexpr uint32_t kEndToken = 0x0000FFFF;

// D3DDECLUSAGE values: what a dcl'd vertex input, vs_3_0 output or ps_3_0 input carries.
enum Usage : uint8_t {
    kUsagePosition = 0, kUsageBlendWeight = 1, kUsageBlendIndices = 2, kUsageNormal = 3,
    kUsagePSize = 4, kUsageTexCoord = 5, kUsageTangent = 6, kUsageBinormal = 7,
    kUsageTessFactor = 8, kUsagePositionT = 9, kUsageColor = 10, kUsageFog = 11,
    kUsageDepth = 12, kUsageSample = 13,
};
constexpr uint8_t kUsageCount = 14;

// D3DSPSM_* source modifiers (bits 24-27 of a source token). Shader model 2 and 3 use only
// negation, _abs (3_0) and the ! of booleans and predicates; the rest are ps_1_x forms.
enum SourceMod : uint8_t {
    kSrcNone = 0, kSrcNegate = 1, kSrcBias = 2, kSrcBiasNegate = 3, kSrcSign = 4,
    kSrcSignNegate = 5, kSrcComplement = 6, kSrcX2 = 7, kSrcX2Negate = 8, kSrcDivZ = 9,
    kSrcDivW = 10, kSrcAbs = 11, kSrcAbsNegate = 12, kSrcNot = 13,
};

// D3DSPDM_* result modifier flags (bits 20-23 of a destination token).
enum ResultMod : uint8_t {
    kResultSaturate = 1,
    kResultPartialPrecision = 2,
    kResultCentroid = 4,
};

// D3DSTT_* sampler types of `dcl_2d` / `dcl_cube` / `dcl_volume` (bits 27-30 of the token).
enum SamplerType : uint8_t {
    kSamplerUnknown = 0, kSampler1D = 1, kSampler2D = 2, kSamplerCube = 3, kSamplerVolume = 4,
};

// Where an opcode may appear in the 2_0 and 2_x profiles (3_0 has what 2_x has, plus the few
// additions ShaderValidator knows).
enum OpcodeFlags : uint8_t {
    kInVs20 = 1,   // vs_2_0
    kInPs20 = 2,   // ps_2_0
    kInVs2x = 4,   // vs_2_x
    kInPs2x = 8,   // ps_2_x
    kTexture = 16, // counts as a texture slot in pixel shaders
};

struct OpcodeInfo {
    const char* name;
    uint16_t opcode;
    bool hasDst;
    uint8_t minSrc, maxSrc;  // sources after the destination (label, loop operands included)
    uint8_t flags;
    uint8_t slots;           // instruction slots charged against the program limit
};

// nullptr for an opcode we do not know (the SM1-only texture opcodes included).
const OpcodeInfo* FindOpcode(uint16_t opcode);
const OpcodeInfo* FindOpcodeByName(std::string_view name);

struct Operand {
    uint32_t token = 0;
    uint8_t type = 0;
    uint16_t number = 0;
    uint8_t mask = 0xF;       // destination write mask (bit 0 = x)
    uint8_t swizzle = 0xE4;   // source swizzle, two bits per channel
    uint8_t srcMod = 0;       // SourceMod
    uint8_t resultMod = 0;    // ResultMod flags
    uint8_t shift = 0;        // ps_1_x result shift; must be 0 from shader model 2 on
    bool relative = false;
    uint32_t relToken = 0;
    uint8_t relType = 0;      // kRegAddr (a0) or kRegLoop (aL)
    uint8_t relComponent = 0; // which component of a0
    uint8_t relSwizzle = 0xE4; // the whole swizzle of the address token
};

struct Instruction {
    uint32_t offset = 0;      // index of the instruction token in the stream
    uint16_t opcode = 0;
    uint8_t control = 0;      // bits 16-23: texld flags or comparison
    bool predicated = false;
    bool hasDst = false;
    Operand dst;
    Operand predicate;
    uint8_t srcCount = 0;
    Operand src[4];
    uint32_t declToken = 0;   // dcl: usage / sampler type token (DeclUsage, DeclUsageIndex, DeclSamplerType)
    uint32_t values[4] = {};  // def / defi / defb payload (raw words)
    uint32_t commentWords = 0;
};

struct DecodedShader {
    bool ok = false;
    std::string error;
    Stage stage = Stage::Vertex;
    uint8_t major = 0, minor = 0;
    std::vector<Instruction> code;  // comments are kept as kOpComment entries
    uint32_t tokenCount = 0;        // version token through end token
};

// Splits the stream into instructions; fails on an unknown version or opcode, an instruction
// whose length disagrees with its operands, or a stream that ends before its end token. Reads at
// most `count` words.
DecodedShader DecodeShader(const uint32_t* tokens, size_t count);

// Register names as the assembler writes them ("r3", "oPos", "oC0", "c12", ...).
std::string RegisterName(Stage stage, uint8_t type, uint16_t number);

// Comparison names for ifc / breakc / setp: control value 1..6 -> "gt", "eq", "ge", "lt", "ne",
// "le"; nullptr otherwise.
const char* ComparisonName(uint8_t control);

// D3DDECLUSAGE names ("position", "texcoord", ...); nullptr beyond the table.
const char* UsageName(uint8_t usage);
// A usage and its index as the assembler writes them: "texcoord12", "color0", "usage20_1".
std::string UsageText(uint8_t usage, uint8_t index);

// The fields of a dcl's declaration token.
inline uint8_t DeclUsage(uint32_t declToken) { return static_cast<uint8_t>(declToken & 0x1F); }
inline uint8_t DeclUsageIndex(uint32_t declToken) { return static_cast<uint8_t>((declToken >> 16) & 0xF); }
inline uint8_t DeclSamplerType(uint32_t declToken) { return static_cast<uint8_t>((declToken >> 27) & 0xF); }

}  // namespace wendry::shader
