#pragma once
// The GLSL statements and expressions of a material's ops: one variable r<slot> per op, assigned
// in op order inside `material` or inside the body function of its repeat range. Writing records
// in the request what the text needs (prelude functions, sprites, the screen flag).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/material/glsl/shader_request.hpp"

namespace brisklume {

// The statements of the ops of one region (0 for `material`, k for body function k - 1), as
// the lines of the function's body: each indented by four spaces and ended by a newline.
void append_shader_statements(ShaderRequest& request, std::uint64_t region, std::string& out);

// The same statements one per string, without indent and newline.
std::vector<std::string> emit_shader_statement(ShaderRequest& request, std::uint64_t region);

// The expression of one op, of its expression type.
std::string emit_node_expression(ShaderRequest& request, const MaterialOp& op);

// The value type the op's expression has before conversion to the op's own type.
std::uint8_t expression_type(const ShaderRequest& request, const MaterialOp& op);

// Slot `slot` read as `wanted`; a slot no op writes reads as the zero of the type.
std::string slot_expression(ShaderRequest& request, std::uint16_t slot, std::uint8_t wanted);

// Input `input` (0..3) of the op read as `wanted`, or its socket's default when unconnected.
std::string input_expression(ShaderRequest& request, const MaterialOp& op, std::size_t input,
                             std::uint8_t wanted);

}  // namespace brisklume
