#pragma once
// The small readers that effect sections and particle documents share: issue paths of child
// members, the two issues every effect field can raise, constant fields, colours, gradients and
// the unknown-key check at a full issue path. Paths are full issue paths ("file#pointer").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/read/effect_molang.hpp"
#include "effects/read/effect_tint.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

// effect_invalid (error) at `path`, no details.
void push_effect_invalid(IssueReport& report, std::string_view path);
// effect_unsupported (error) at `path` with the text detail "feature".
void push_unsupported_feature(IssueReport& report, std::string_view path, std::string_view feature);

// A field fixed at load time: read as a compiled value and evaluated once. Missing gives
// `fallback`; a program that reads any variable pushes effect_unsupported ("feature" =
// "expression") and gives `fallback`.
float read_constant_field(EffectReadContext& context, std::optional<JsonValue> value,
                          float fallback, std::string_view path);

// A colour channel in 0..1 as a byte: clamped (NaN gives 0), times 255, plus 0.5, truncated.
std::uint32_t unit_channel_byte(float value);

// 0xAARRGGBB from four channel bytes.
constexpr std::uint32_t pack_argb(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                  std::uint32_t alpha) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

// A colour: "#rrggbb" (alpha 255) or "#aarrggbb" in hex digits of either case, or an array of 3
// or 4 constants (red, green, blue, alpha; missing alpha 1) clamped to 0..1. Anything else
// pushes effect_invalid at `path` and gives nothing.
std::optional<std::uint32_t> read_color_text(EffectReadContext& context, JsonValue value,
                                             std::string_view path);

// Gradient stops from an array of colours (evenly spaced from 0 to 1) or an object whose keys
// are positions in 0..1, sorted by position (stably, -0 equal to 0); colours that fail are left
// out, and no stop at all gives the single white stop at 0. A key that is not a position, a
// missing value or any other kind pushes effect_invalid.
std::vector<GradientStop> read_gradient_stops(EffectReadContext& context,
                                              std::optional<JsonValue> value,
                                              std::string_view path);

// With keep-all only: unknown_key (error, text detail "key") at child_key_path(path, key) for
// each member of `object` whose key is not in `allowed`, in member order.
void check_keys_at_path(IssueReport& report, std::string_view path, JsonValue object,
                        std::span<const std::string_view> allowed);

}  // namespace brisklume
