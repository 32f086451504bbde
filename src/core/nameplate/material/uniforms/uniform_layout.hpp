#pragma once
// The loose uniforms through which the dialects without a uniform block receive the words of
// `MaterialUniforms`: legacy_150 one vec4 per uniform (11 + 16 G of them), compat_130 arrays
// (5, or 6 with tone groups); the other dialects read the std140 block and list nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

struct UniformEntry {
  std::string name{};       // the uniform's name in the shader
  std::uint32_t word = 0;   // the first word of MaterialUniforms it receives
  std::uint32_t count = 0;  // how many vec4 values (4 words each)
  bool ints = false;        // an ivec4 whose words are integers

  bool operator==(const UniformEntry&) const = default;
};

// `tone_groups` is the number of tone groups of the graph.
std::vector<UniformEntry> write_uniform_layout(std::uint32_t tone_groups, ShaderDialect dialect);

}  // namespace brisklume
