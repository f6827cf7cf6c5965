#pragma once
// The semantic checks of a decoded token stream against its profile (vs/ps 2_0, 2_x, 3_0):
// register files and their ranges, declarations and usages, opcodes, modifiers, block
// structure, subroutine calls and instruction limits. What passes is described in a
// ShaderDescription for GlslWriter, which then cannot produce GLSL naming a register that does
// not exist.
#include <string>

#include "platform/gpu/shader/ShaderDescription.h"

namespace wendry::shader {

// Fills `description` and returns true for a valid shader; otherwise returns false with the
// reason in `error` ("word N (opcode): what is wrong" where an instruction is to blame).
bool ValidateShader(const DecodedShader& decoded, ShaderDescription& description, std::string& error);

}  // namespace wendry::shader
