#pragma once
// Field readers of particle components: constant pairs and triples, compiled triples, counts and
// the tint colour. Each reports at the full issue path it is given and falls back to the field's
// default, so that one document reports all its problems at once.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_tint.hpp"
#include "json/json_value.hpp"
#include "molang/program.hpp"

namespace brisklume {

// The largest count a component may give.
inline constexpr std::uint32_t kEffectCountMax = 65535;

// Missing or null: both `fallback`. An array of exactly 2: read_constant_field on each element
// at path.0 and path.1. Anything else: effect_invalid at `path` and both `fallback`.
std::array<float, 2> read_constant_pair(EffectReadContext& context, std::optional<JsonValue> value,
                                        float fallback, std::string_view path);

// The same for exactly 3 elements, default 0 each.
std::array<float, 3> read_constant_vec3(EffectReadContext& context, std::optional<JsonValue> value,
                                        std::string_view path);

// The same with read_molang_field, default the constant 0 each.
std::array<MolangProgram, 3> read_molang_vec3(EffectReadContext& context,
                                              std::optional<JsonValue> value,
                                              std::string_view path);

// The three elements of an array of exactly 3 as age-free values at path.0 .. path.2, default 0.
std::array<MolangProgram, 3> read_linear_acceleration(EffectReadContext& context, JsonValue array,
                                                      std::string_view path);

// A constant rounded to the nearest integer (ties away from zero) and capped at kEffectCountMax;
// a value that is not a positive finite number gives 0.
std::uint32_t effect_count(float value);

// effect_count of a constant field.
std::uint32_t read_count_field(EffectReadContext& context, std::optional<JsonValue> value,
                               float fallback, std::string_view path);

// The colour of a particle: missing or null white; a text through read_color_text (white when
// it fails); an array of 3 or 4 compiled channels, kept as expressions when any reads a variable
// and packed otherwise; an object a gradient ("interpolant" and "gradient"); anything else
// effect_invalid and white.
EffectTint read_tint_color(EffectReadContext& context, std::optional<JsonValue> value,
                           std::string_view path);

// The programs of a default dynamic motion and billboard.
MolangProgram zero_value();
std::array<MolangProgram, 3> zero_vec3_values();
std::array<MolangProgram, 2> default_billboard_size();

}  // namespace brisklume
