#pragma once
// What the GL device runs of the shaders the translator accepts (internal to platform/gpu, no GL
// calls). The translator follows the shader profiles; the device refuses at creation what it
// would otherwise draw differently from Direct3D, so a caller learns it then and not from the
// pixels.
#include <string>

#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::gpu {

// Empty when the device draws the shader as Direct3D would; otherwise why it does not:
//  * samplers other than 2D: the device makes 2D textures only, and a cube or volume sampler
//    bound to one reads nothing in GL;
//  * pixel samplers s8-s15: SetTexture reaches the eight texture stages only.
// Vertex samplers s0-s3 (units of their own), 256 vertex and 224 pixel float constants, and the
// 16 integer and 16 boolean constants of each stage all reach the shader.
std::string GlShaderRefusal(const shader::TranslatedShader& shader);

}  // namespace wendry::gpu
