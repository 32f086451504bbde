#pragma once
// The small texts of shader expressions: number literals, zero values, GLSL type names, lane
// reads and the conversions between value types (a tone number becomes a colour through nTone).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

// "float", "vec2", "vec3", "vec4", or "int" for a shader tone number.
std::string_view glsl_type_name(std::uint8_t value_type);

// "0.0", "vec2(0.0)", "vec3(0.0)", "vec4(0.0)", or "-1" (no tone) for int.
std::string zero_literal(std::uint8_t value_type);

// The value rounded to single precision, in its shortest round-trip digits with a digit after
// the point ("1.0", "-2.25"); in exponent form ("1e-5", "1.5e16") at magnitudes of 1e16 and more
// or below 1e-4 (tested on the single-precision value); "0.0" when rounding overflows or NaN.
std::string float_literal(double value);
// The same text appended to `out`, without a string of its own.
void append_float_literal(std::string& out, double value);
std::string int_literal(std::int32_t value);

// NameplateLanes[l / 4].x .. .w, or NameplateLanes<l / 4>.x for legacy_150; the lane of a double
// is its whole part when at least 1, else 0, and at most 15.
std::string lane_text(ShaderDialect dialect, std::uint32_t lane);
std::string lane_expression(ShaderDialect dialect, double lane);

// `text` of type `from` read as type `to`. The text is taken by value: a temporary that needs no
// conversion comes back without a copy.
std::string convert_expression(std::string text, std::uint8_t from, std::uint8_t to);

// The first position of a palette slot in the graph's tone groups.
std::optional<std::size_t> tone_group_position(std::span<const std::uint8_t> tone_groups,
                                               std::uint64_t slot);

// Texture entries past this many get no sampler.
inline constexpr std::size_t kShaderTextures = 4;

// The sampler of texture entry e: Sampler0, 1, 3, 4 in core_330_ubo and legacy_150 (Sampler2 is
// their light map), NameplateTexture<e> in sksl, NameplateSampler<e> otherwise.
std::string sampler_name(ShaderDialect dialect, std::size_t entry);

// The shader tone number of a CPU tone reference (palette slot * 16 + tone), -1 for none.
std::int32_t tone_reference_number(double reference, std::span<const std::uint8_t> tone_groups);

}  // namespace brisklume
