/*
 * Reads the small values that effect sections share: constant numbers, colours and gradients, plus
 * the issue helpers and the unknown-key check they are reported with. Gradients are built from
 * colours, and array colours from constant fields, so an issue deep inside carries the path of the
 * exact element. A bad part is reported and then replaced or dropped where possible, which lets
 * reading go on and gather further issues.
 */
#include "effects/read/effect_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/ascii.hpp"
#include "util/float_math.hpp"
#include "util/float_text.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// Lengths of the two colour texts, "#" included.
constexpr std::size_t kRgbTextSize = 7;
constexpr std::size_t kArgbTextSize = 9;

// Each digit shifts the value by four bits, so the text may hold at most eight digits before high
// bits are lost. The caller's length checks keep to that.
std::optional<std::uint32_t> hex_digits(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = ascii_hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Six digits get full alpha, so "#FF8000" gives 0xFFFF8000. Eight digits are taken as they stand,
// with alpha as the leading pair.
std::optional<std::uint32_t> parse_color_text(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  if (text.size() == kRgbTextSize) {
    const std::optional<std::uint32_t> rgb = hex_digits(text.substr(1));
    if (rgb) return 0xFF000000u | *rgb;
  } else if (text.size() == kArgbTextSize) {
    return hex_digits(text.substr(1));
  }
  return std::nullopt;
}

// A gradient position from an object key: a decimal number in 0..1.
std::optional<float> stop_position(std::string_view key) {
  const std::optional<double> number = parse_decimal(key);
  if (!number || !(*number >= 0.0 && *number <= 1.0)) return std::nullopt;
  return narrow_to_float(*number);
}

}  // namespace

std::uint32_t unit_channel_byte(float value) {
  // Clamping comes first so that the product stays within 0..255; adding a half then rounds to
  // nearest, as 0.5 gives 127.5 + 0.5 = 128.
  const float clamped = clamp_nan(value, 0.0f, 1.0f);
  return saturate_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
}

void push_effect_invalid(IssueReport& report, std::string_view path) {
  push_issue(report, new_issue(IssueCode::effect_invalid, Severity::error, std::string(path)));
}

void push_unsupported_feature(IssueReport& report, std::string_view path,
                              std::string_view feature) {
  push_issue(report, with_name_detail(new_issue(IssueCode::effect_unsupported, Severity::error,
                                                std::string(path)),
                                      "feature", feature));
}

float read_constant_field(EffectReadContext& context, std::optional<JsonValue> value,
                          float fallback, std::string_view path) {
  if (!value) return fallback;
  const MolangProgram program = read_molang_field(context, value, fallback, path);
  // An expression with variables has no single value at load time, so it is reported and the
  // fallback stands in. Callers get a usable number either way and cannot tell the two apart.
  if (uses_variables(program)) {
    push_unsupported_feature(context.report, path, "expression");
    return fallback;
  }
  return evaluate_at_load(program);
}

std::optional<std::uint32_t> read_color_text(EffectReadContext& context, JsonValue value,
                                             std::string_view path) {
  if (const std::optional<std::string_view> text = value.string_value()) {
    // Text that does not parse falls through to the shared issue at the end, as do arrays of other
    // lengths and other types.
    if (const std::optional<std::uint32_t> color = parse_color_text(*text)) return color;
  } else if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    std::array<std::uint32_t, 4> channels{};  // red, green, blue, alpha
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const std::optional<JsonValue> element =
          i < value.size() ? std::optional<JsonValue>(value.at(i)) : std::nullopt;
      // A missing fourth element reads as 1.0, so [1, 0.5, 0] gives the channels 255, 128, 0 and
      // alpha 255.
      channels[i] =
          unit_channel_byte(read_constant_field(context, element, 1.0f, child_index_path(path, i)));
    }
    return pack_argb(channels[0], channels[1], channels[2], channels[3]);
  }
  push_effect_invalid(context.report, path);
  return std::nullopt;
}

std::vector<GradientStop> read_gradient_stops(EffectReadContext& context,
                                              std::optional<JsonValue> value,
                                              std::string_view path) {
  std::vector<GradientStop> stops;
  if (value && value->is_array()) {
    const std::size_t count = value->size();
    // Spreads array stops evenly over 0..1: three colours land at 0, 0.5 and 1. Taking at least 2
    // keeps the divisor at 1 for a single colour, which lands at 0, and stops the unsigned
    // subtraction from wrapping for an empty array.
    const auto spacing = static_cast<float>(std::max<std::size_t>(count, 2) - 1);
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<std::uint32_t> color =
          read_color_text(context, value->at(i), child_index_path(path, i));
      // A colour that fails is dropped, but the others keep the positions their index gives them.
      if (color) stops.push_back({static_cast<float>(i) / spacing, *color});
    }
  } else if (value && value->is_object()) {
    for (const JsonMember member : value->members()) {
      const std::string member_path = child_key_path(path, member.key);
      const std::optional<float> position = stop_position(member.key);
      if (!position) {
        push_effect_invalid(context.report, member_path);
        continue;
      }
      const std::optional<std::uint32_t> color =
          read_color_text(context, member.value, member_path);
      if (color) stops.push_back({*position, *color});
    }
  } else {
    push_effect_invalid(context.report, path);
  }
  // Stops at the same position keep document order, and -0 is the same position as 0 (a total
  // order would put it first). No position is NaN (keys outside 0..1 are refused and array
  // positions are fractions of the count), so the plain comparison orders them.
  std::stable_sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
    return a.position < b.position;
  });
  // Callers can rely on at least one stop: an empty list, or one whose stops were all refused,
  // becomes plain white.
  if (stops.empty()) stops.push_back({0.0f, kWhiteColor});
  return stops;
}

void check_keys_at_path(IssueReport& report, std::string_view path, JsonValue object,
                        std::span<const std::string_view> allowed) {
  // Unknown keys matter only to a report that keeps everything, so the scan is skipped for others.
  // The value must already be known to be an object, which the callers in effect_entry.cpp check
  // first.
  if (!report.keep_all()) return;
  for (const JsonMember member : object.members()) {
    if (std::find(allowed.begin(), allowed.end(), member.key) != allowed.end()) continue;
    report.push_full_only(with_name_detail(
        new_issue(IssueCode::unknown_key, Severity::error, child_key_path(path, member.key)), "key",
        member.key));
  }
}

}  // namespace brisklume
