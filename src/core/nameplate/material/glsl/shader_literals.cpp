/*
 * Turns numbers, lanes, tone references and type conversions into short pieces of GLSL text. A
 * float is first narrowed to single precision; whole numbers and quarters take a direct path, and
 * the rest go through to_chars, are split into sign, digits and exponent, and are put together
 * again in positional or exponent form. Value types are small indices, and a conversion from
 * kToneType passes through vec4 by a call of nTone.
 */
#include "nameplate/material/glsl/shader_literals.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/material/glsl/shader_text.hpp"
#include "nameplate/material/material_graph.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 5> kTypeNames = {"float", "vec2", "vec3", "vec4", "int"};
constexpr std::uint32_t kLastLane = 15;

// Room for the longest shortest form of a float ("-1.17549435e-38" and the like).
constexpr std::size_t kFloatTextRoom = 64;

// A vector type's number is one less than its component count, so vec3 (2) gives 3; a tone number
// is a single int and falls outside that rule.
std::size_t literal_components(std::uint8_t type) {
  return type == kToneType ? 1 : std::size_t{type} + 1;
}

// The shortest digits of a float's scientific text ("-1.5e+16": sign "-", digits "15", point
// after 1 + 16), kept in place: at most 9 significant digits.
struct Digits {
  bool negative = false;
  std::array<char, 16> digits{};
  std::size_t count = 0;
  int exponent = 0;  // the value is 0.d1d2.. x 10^(exponent + 1)

  std::string_view first(std::size_t n) const { return {digits.data(), n}; }
  std::string_view from(std::size_t n) const { return {digits.data() + n, count - n}; }
};

// Needs scientific text with an 'e' in it: "-1.5e-07" gives negative, digits "15" and exponent -7.
Digits split_scientific(std::string_view text) {
  Digits out;
  std::size_t i = 0;
  if (text[i] == '-') {
    out.negative = true;
    ++i;
  }
  const std::size_t e = text.find('e');
  for (; i < e && out.count < out.digits.size(); ++i) {
    if (text[i] != '.') out.digits[out.count++] = text[i];
  }
  // from_chars accepts a minus but no leading plus, so a "+" is stepped over first.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  out.exponent);
  return out;
}

// 1.5e16 and 1e-5: no "+" and no zero padding.
void append_exponent_form(std::string& out, const Digits& d) {
  if (d.negative) out += '-';
  out += d.digits[0];
  // A single digit needs no point: "1e-5" is already a float in GLSL because of its exponent.
  if (d.count > 1) {
    out += '.';
    out += d.from(1);
  }
  out += 'e';
  std::array<char, 8> exponent{};
  const std::to_chars_result written =
      std::to_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
  out.append(exponent.data(), written.ptr);
}

// The same digits with the point placed, and at least one digit after it.
void append_positional_form(std::string& out, const Digits& d) {
  if (d.negative) out += '-';
  // Where the point falls picks the case: digits "15" give "0.0015" with exponent -3 (point -2),
  // "1500.0" with exponent 3 (point 4) and "1.5" with exponent 0 (point 1).
  const int point = d.exponent + 1;  // digits before the point
  const auto count = static_cast<int>(d.count);
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.from(0);
    return;
  }
  if (point >= count) {
    out += d.from(0);
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
    return;
  }
  out += d.first(static_cast<std::size_t>(point));
  out += '.';
  out += d.from(static_cast<std::size_t>(point));
}

// Whole numbers below 2^24 and whole quarters below 2^20, most of the literals materials hold:
// their shortest digits are their exact decimals ("-12.75"), written without the digit search.
// Checked against the search for every such float. False for other numbers.
bool append_quarter_literal(std::string& out, float single) {
  constexpr float kWholeLimit = 16777216.0f;   // 2^24
  // Just above 2^20 floats are 0.125 apart, so one decimal is enough to identify 1048576.25 and
  // its exact text is no longer the shortest; such quarters go to the search.
  constexpr float kQuarterLimit = 1048576.0f;  // 2^20
  const float magnitude = std::fabs(single);
  // Whole counts by conversion and back, which needs no rounding call.
  if (!(magnitude < kWholeLimit)) return false;
  const auto whole_part = static_cast<std::uint32_t>(magnitude);
  std::size_t quarter = 0;
  if (static_cast<float>(whole_part) != magnitude) {
    if (!(magnitude < kQuarterLimit)) return false;
    // Scaling by 4 is exact: 12.75 becomes 51, and 51 - 4 * 12 = 3 picks ".75", while 0.1 becomes
    // about 0.4, fails the round trip and is refused.
    const float quarters = magnitude * 4.0f;
    const auto whole_quarters = static_cast<std::uint32_t>(quarters);
    if (static_cast<float>(whole_quarters) != quarters) return false;
    quarter = whole_quarters - 4 * whole_part;
  }
  constexpr std::array<std::string_view, 4> kFractions = {".0", ".25", ".5", ".75"};
  const std::string_view fraction = kFractions[quarter];
  // "-16777215.75" at most.
  std::array<char, 16> text{};
  char* end = text.data();
  // signbit, unlike a comparison with zero, keeps the sign of negative zero: "-0.0".
  if (std::signbit(single)) *end++ = '-';
  end = std::to_chars(end, text.data() + text.size(), whole_part).ptr;
  end = std::copy(fraction.begin(), fraction.end(), end);
  out.append(text.data(), end);
  return true;
}

}  // namespace

std::string_view glsl_type_name(std::uint8_t value_type) {
  check(value_type < kTypeNames.size(), "no value type");
  return kTypeNames[value_type];
}

std::string zero_literal(std::uint8_t value_type) {
  switch (value_type) {
    case 0:
      return "0.0";
    case kToneType:
      return "-1";
    default:
      return filled("{}(0.0)", {glsl_type_name(value_type)});
  }
}

void append_float_literal(std::string& out, double value) {
  const auto single = static_cast<float>(value);
  if (!std::isfinite(single)) {
    out += "0.0";
    return;
  }
  if (append_quarter_literal(out, single)) return;
  // The shortest digits that read back as the same float, placed by hand: the fixed form of
  // to_chars would print every digit of a large float's exact value.
  std::array<char, kFloatTextRoom> buffer{};
  const std::to_chars_result written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                     single, std::chars_format::scientific);
  check(written.ec == std::errc(), "float text does not fit");
  const Digits digits = split_scientific(
      std::string_view(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())));
  const double magnitude = std::fabs(static_cast<double>(single));
  // 1e-4 narrows to slightly less than 1e-4, so it is written "1e-4" and not "0.0001".
  const bool exponent = magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-4);
  if (exponent) {
    append_exponent_form(out, digits);
  } else {
    append_positional_form(out, digits);
  }
}

std::string float_literal(double value) {
  std::string text;
  append_float_literal(text, value);
  return text;
}

std::string int_literal(std::int32_t value) {
  return decimal(value);
}

std::string lane_text(ShaderDialect dialect, std::uint32_t lane) {
  const std::string group = decimal(lane / 4);
  const std::string_view component = kComponentNames[lane % 4];
  if (dialect == ShaderDialect::legacy_150) {
    return filled("{}{}.{}", {"NameplateLanes", group, component});
  }
  return filled("{}[{}].{}", {"NameplateLanes", group, component});
}

std::string lane_expression(ShaderDialect dialect, double lane) {
  const std::int32_t whole = eval_int32(lane);
  // Testing whole >= 1 before the unsigned cast keeps a negative lane from wrapping to a huge
  // number and ending at 15. Lane 6.9 becomes 6, the z of group 1.
  const std::uint32_t l = std::isfinite(lane) && whole >= 1
                              ? std::min(static_cast<std::uint32_t>(whole), kLastLane)
                              : 0;
  return lane_text(dialect, l);
}

// Component letters are attached straight to the text, so a vector `text` has to be a name, a call
// or parenthesised; in "a + b" they would bind to b alone. Narrowing vec4 to vec2 gives "t.xy",
// and widening vec2 to vec4 gives "vec4(t, 0.0, 0.0)".
std::string convert_expression(std::string text, std::uint8_t from, std::uint8_t to) {
  if (from == to) return text;
  // Tone to vec2 gives "nTone(t).xy". The recursion is one level deep, as its source type is vec4.
  // The shader must contain nTone, which this function has no request to record.
  if (from == kToneType) {
    return convert_expression(filled("nTone({})", {text}),
                              static_cast<std::uint8_t>(ValueType::vec4), to);
  }
  if (to == kToneType) return filled(from == 0 ? "int({})" : "int({}.x)", {text});
  const std::size_t have = literal_components(from);
  const std::size_t want = literal_components(to);
  if (from == 0) return filled("{}({})", {glsl_type_name(to), text});
  if (want < have) {
    std::string letters;
    for (std::size_t c = 0; c < want; ++c) letters += kComponentNames[c];
    return filled("{}.{}", {text, letters});
  }
  std::string out = filled("{}({}", {glsl_type_name(to), text});
  for (std::size_t c = have; c < want; ++c) out += ", 0.0";
  out += ')';
  return out;
}

// A CPU reference counts by palette slot, the shader by position in tone_groups, with 16 tones to
// each. With groups {3, 7}, reference 115 is slot 7, tone 3; slot 7 sits at position 1, so the
// result is 16 * 1 + 3 = 19. A negative reference or an unlisted slot gives -1.
std::int32_t tone_reference_number(double reference, std::span<const std::uint8_t> tone_groups) {
  const std::int64_t whole = eval_int64(reference);
  if (whole < 0) return -1;
  const std::int64_t tone = whole % 16;
  const std::optional<std::size_t> position =
      tone_group_position(tone_groups, static_cast<std::uint64_t>(whole / 16));
  if (!position) return -1;
  return static_cast<std::int32_t>(16 * *position + static_cast<std::size_t>(tone));
}

std::optional<std::size_t> tone_group_position(std::span<const std::uint8_t> tone_groups,
                                               std::uint64_t slot) {
  // The group is widened for the comparison, not the slot cut down, so slot 263 does not match
  // group 7.
  const auto found = std::find_if(tone_groups.begin(), tone_groups.end(),
                                  [&](std::uint8_t group) { return group == slot; });
  if (found == tone_groups.end()) return std::nullopt;
  return static_cast<std::size_t>(found - tone_groups.begin());
}

std::string sampler_name(ShaderDialect dialect, std::size_t entry) {
  switch (dialect) {
    case ShaderDialect::core_330_ubo:
    case ShaderDialect::legacy_150:
      return filled("Sampler{}", {std::to_string(entry < 2 ? entry : entry + 1)});
    case ShaderDialect::sksl:
      return filled("NameplateTexture{}", {std::to_string(entry)});
    default:
      return filled("NameplateSampler{}", {std::to_string(entry)});
  }
}

}  // namespace brisklume
