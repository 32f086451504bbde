/*
 * Converts floating-point values to plain decimal text and back. Writing takes the digits and
 * exponent from the standard library's scientific form and only moves the decimal point, so no
 * digit is recomputed. Reading first walks the text against a strict grammar, then hands the
 * unsigned part to from_chars and puts the sign back at the end. One template serves both widths,
 * so a float is rounded straight from the text.
 */
#include "util/float_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/ascii.hpp"

namespace brisklume {

void append_float_text(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest round-trip digits come from the scientific form ("d.ddde+XX"); they are then
  // placed positionally. The fixed form of to_chars would print the exact binary value instead
  // (1e300 would get 300 digits of noise).
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a '+' after the 'e' is stepped over while a
  // '-' is left for it to read.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // The value is 0.d1d2d3... times 10^(exponent + 1).
  const long point = static_cast<long>(exponent) + 1;
  const long count = static_cast<long>(digits.size());
  // Three cases by where the point falls: 0.05 is "5e-02", so point is -1 and one zero goes
  // between "0." and "5". 1500 is "1.5e+03", so point is 4 against two digits and two zeros
  // follow. 12.5 has point 2 of three digits and is split. Zero has point 1 and one digit, giving
  // "0".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
}

std::string float_text(double value) {
  std::string out;
  append_float_text(out, value);
  return out;
}

namespace {

// Where the grammar matched, the decimal exponent of the leading non-zero digit, used only to tell
// overflow from underflow when from_chars reports a value out of range.
long magnitude_of(std::string_view mantissa, long exponent) {
  long digits_before_point = 0;
  bool seen_point = false;
  bool seen_nonzero = false;
  long leading_zeros_after_point = 0;
  for (char c : mantissa) {
    if (c == '.') {
      seen_point = true;
    } else if (!seen_point) {
      if (seen_nonzero || c != '0') {
        seen_nonzero = true;
        ++digits_before_point;
      }
    } else if (!seen_nonzero) {
      if (c == '0') {
        ++leading_zeros_after_point;
      } else {
        seen_nonzero = true;
      }
    }
  }
  // Leading zeros are not counted on either side of the point: "0012.5" gives 2 and "0.05" gives
  // -1, each plus the written exponent.
  if (digits_before_point > 0) return digits_before_point + exponent;
  return exponent - leading_zeros_after_point;
}

// The grammar of parse_decimal, then a correctly rounded conversion to Float.
template <class Float>
std::optional<Float> parse_decimal_as(std::string_view text) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissa_start = i;
  std::size_t digit_count = 0;
  while (i < text.size() && ascii_is_digit(text[i])) ++i, ++digit_count;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && ascii_is_digit(text[i])) ++i, ++digit_count;
  }
  // Turns away empty text, a lone sign or point, "e5", and also "inf" and "nan", which from_chars
  // would otherwise accept.
  if (digit_count == 0) return std::nullopt;
  const std::string_view mantissa = text.substr(mantissa_start, i - mantissa_start);
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i == text.size() || !ascii_is_digit(text[i])) return std::nullopt;
    for (; i < text.size() && ascii_is_digit(text[i]); ++i) {
      // Past this bound further digits are still consumed, so the grammar check continues, but
      // they no longer change the exponent.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  // Starts after the sign because from_chars takes no leading '+'; the sign is already held in
  // negative.
  const char* first = text.data() + mantissa_start;
  const char* last = text.data() + text.size();
  Float value = 0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves value untouched here, so the result is chosen by size: "1e400" gives 401
    // and becomes infinity, "1e-400" gives -399 and becomes zero.
    value = magnitude_of(mantissa, exponent) > 0 ? std::numeric_limits<Float>::infinity() : 0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return std::nullopt;
  }
  // Negating last also turns "-0" into negative zero and an overflow such as "-1e400" into
  // negative infinity.
  return negative ? -value : value;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  return parse_decimal_as<double>(text);
}

std::optional<float> parse_decimal_float(std::string_view text) {
  return parse_decimal_as<float>(text);
}

}  // namespace brisklume
