#pragma once
// The six shader dialects a host may ask a material's shaders in; the number is the dialect
// argument of the shader exports (6 or more is no dialect).
#include <cstdint>

namespace brisklume {

enum class ShaderDialect : std::uint8_t {
  core_330 = 0,      // "#version 330", the std140 block NameplateMaterial
  core_330_ubo = 1,  // "#version 150", the std140 block NameplateMaterial
  legacy_150 = 2,    // "#version 150", one loose uniform per vec4
  compat_130 = 3,    // "#version 130", loose uniforms with arrays
  es_300 = 4,        // "#version 300 es", the std140 block NameplateMaterial
  sksl = 5,          // no header, loose uniforms with arrays
};
inline constexpr std::uint8_t kShaderDialectCount = 6;

}  // namespace brisklume
