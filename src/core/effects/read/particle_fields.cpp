/*
 * Turns JSON field values into the constants, compiled programs, counts and tint of particle
 * components. The fixed-size readers first fill their result with defaults, then pass the value
 * through sized_array, so that their loops run only on an array of the right length. A value
 * refused here leaves an issue in the context's report and a default in the result. The return
 * value does not show the failure, so callers must look at the report.
 */
#include "effects/read/particle_fields.hpp"

#include <cmath>
#include <string>

#include "effects/read/effect_fields.hpp"
#include "molang/eval.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 2> kGradientKeys = {"interpolant", "gradient"};

// The element at `index` of an array that has it, else nothing.
std::optional<JsonValue> element_or_none(JsonValue array, std::size_t index) {
  if (index >= array.size()) return std::nullopt;
  return array.at(index);
}

// An array of exactly `count` elements, or nothing after effect_invalid at `path` when the value
// is present, not null and something else.
std::optional<JsonValue> sized_array(EffectReadContext& context, std::optional<JsonValue> value,
                                     std::size_t count, std::string_view path) {
  // Missing and null are silent, while a wrong shape is an issue: with a count of 3, an array of 2
  // or a lone number reports once at `path`, and no element is read.
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_array() && value->size() == count) return value;
  push_effect_invalid(context.report, path);
  return std::nullopt;
}

}  // namespace

MolangProgram zero_value() {
  return constant_program(0.0f);
}

std::array<MolangProgram, 3> zero_vec3_values() {
  return {zero_value(), zero_value(), zero_value()};
}

std::array<MolangProgram, 2> default_billboard_size() {
  return {constant_program(0.1f), constant_program(0.1f)};
}

std::array<float, 2> read_constant_pair(EffectReadContext& context, std::optional<JsonValue> value,
                                        float fallback, std::string_view path) {
  std::array<float, 2> pair = {fallback, fallback};
  if (const std::optional<JsonValue> array = sized_array(context, value, pair.size(), path)) {
    for (std::size_t i = 0; i < pair.size(); ++i) {
      pair[i] = read_constant_field(context, array->at(i), fallback, child_index_path(path, i));
    }
  }
  return pair;
}

std::array<float, 3> read_constant_vec3(EffectReadContext& context, std::optional<JsonValue> value,
                                        std::string_view path) {
  std::array<float, 3> vec = {0.0f, 0.0f, 0.0f};
  if (const std::optional<JsonValue> array = sized_array(context, value, vec.size(), path)) {
    for (std::size_t i = 0; i < vec.size(); ++i) {
      vec[i] = read_constant_field(context, array->at(i), 0.0f, child_index_path(path, i));
    }
  }
  return vec;
}

std::array<MolangProgram, 3> read_molang_vec3(EffectReadContext& context,
                                              std::optional<JsonValue> value,
                                              std::string_view path) {
  std::array<MolangProgram, 3> vec = zero_vec3_values();
  if (const std::optional<JsonValue> array = sized_array(context, value, vec.size(), path)) {
    for (std::size_t i = 0; i < vec.size(); ++i) {
      vec[i] = read_molang_field(context, array->at(i), 0.0f, child_index_path(path, i));
    }
  }
  return vec;
}

std::array<MolangProgram, 3> read_linear_acceleration(EffectReadContext& context, JsonValue array,
                                                      std::string_view path) {
  std::array<MolangProgram, 3> vec = zero_vec3_values();
  // The length is not checked here. An element the array lacks reaches read_age_free_value as
  // nothing, and elements past the third are not looked at.
  for (std::size_t i = 0; i < vec.size(); ++i) {
    vec[i] =
        read_age_free_value(context, element_or_none(array, i), 0.0f, child_index_path(path, i));
  }
  return vec;
}

std::uint32_t effect_count(float value) {
  // The negated comparison also catches NaN, for which every ordering test is false. Infinity
  // gives 0 here, not the cap.
  if (!(value > 0.0f) || !std::isfinite(value)) return 0;
  // For example 0.4 gives 0, 2.5 gives 3 and 70000 gives 65535. The cast saturates before the cap
  // is applied, so a float above the 32-bit range still ends at the cap.
  return std::min(saturate_cast<std::uint32_t>(std::round(value)), kEffectCountMax);
}

std::uint32_t read_count_field(EffectReadContext& context, std::optional<JsonValue> value,
                               float fallback, std::string_view path) {
  return effect_count(read_constant_field(context, value, fallback, path));
}

EffectTint read_tint_color(EffectReadContext& context, std::optional<JsonValue> value,
                           std::string_view path) {
  if (!value || value->is_null()) return TintColor{};
  if (value->is_string()) {
    return TintColor{read_color_text(context, *value, path).value_or(kWhiteColor)};
  }
  if (value->is_array() && (value->size() == 3 || value->size() == 4)) {
    TintExpression expression;
    bool varies = false;
    // All four channels are read before the form is chosen, so one pass reports the issues of
    // each. An array of 3 has no fourth element, and that channel is read with the default 1.
    for (std::size_t i = 0; i < expression.channels.size(); ++i) {
      expression.channels[i] =
          read_molang_field(context, element_or_none(*value, i), 1.0f, child_index_path(path, i));
      varies = varies || uses_variables(expression.channels[i]);
    }
    // One channel that reads a variable keeps all four as programs. Otherwise their values cannot
    // change from particle to particle, and they are evaluated once, here.
    if (varies) return expression;
    std::array<std::uint32_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = unit_channel_byte(evaluate_at_load(expression.channels[i]));
    }
    return TintColor{pack_argb(bytes[0], bytes[1], bytes[2], bytes[3])};
  }
  if (value->is_object()) {
    check_keys_at_path(context.report, path, *value, kGradientKeys);
    TintGradient gradient;
    // Neither key is tested for presence here: what find gives goes straight to the reader of that
    // key, with the key's own path.
    gradient.interpolant = read_molang_field(context, value->find("interpolant"), 0.0f,
                                             child_key_path(path, "interpolant"));
    gradient.stops =
        read_gradient_stops(context, value->find("gradient"), child_key_path(path, "gradient"));
    return gradient;
  }
  push_effect_invalid(context.report, path);
  return TintColor{};
}

}  // namespace brisklume
