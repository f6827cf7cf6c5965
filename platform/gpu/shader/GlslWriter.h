#pragma once
// GLSL 3.30 or ES 3.00 (GlslDialect) for a validated shader: the register files as GLSL variables, each instruction as
// the statement that reproduces Direct3D's result (its rules for rcp, log, pow, rounding of a0
// and the like included), and the names the GL device links by (ShaderTranslator.h).
#include "platform/gpu/shader/ShaderDescription.h"
#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::shader {

// Sets out.glsl, out.inputs and out.samplers. `description` must come from ValidateShader.
void WriteGlsl(const ShaderDescription& description, GlslDialect dialect, TranslatedShader& out);

}  // namespace wendry::shader
