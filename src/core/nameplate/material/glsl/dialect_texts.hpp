#pragma once
// The fixed texts of each dialect around the generated code: the fragment shader's header, the
// colour output nameplateEmit, and the vertex shader the fragment shader is paired with.
#include <string>
#include <string_view>

#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

// Up to the uniform declarations; `screen` adds what ScreenPos reads.
void append_fragment_header(std::string& out, ShaderDialect dialect, bool screen);

// nameplateEmit up to (not including) its closing line; sksl's text closes itself.
void append_emit_function(std::string& out, ShaderDialect dialect, bool emissive, bool additive);

// The vertex shader of the dialect; sksl has none (empty).
std::string_view vertex_shader(ShaderDialect dialect);

}  // namespace brisklume
