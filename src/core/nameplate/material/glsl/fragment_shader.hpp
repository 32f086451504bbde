#pragma once
// The fragment shader of a material in one dialect. Generation runs in two phases: the statements
// first, which decide which prelude functions, sprites and screen inputs the shader needs, then
// the text from top to bottom: header, uniforms, samplers, prelude, sprite functions, globals,
// body functions, `material`, nameplateEmit and `main`.
//
//   std::string fragment = generate_fragment_shader(build_shader_request(graph, dialect));
//   std::string_view vertex = vertex_shader(dialect);   // dialect_texts.hpp
//
// Two generations of the same request give the same text. A dialect above sksl is a Fault; out
// of memory throws std::bad_alloc to the caller's guard.
#include <string>

#include "nameplate/material/glsl/shader_request.hpp"

namespace brisklume {

std::string generate_fragment_shader(ShaderRequest request);

}  // namespace brisklume
