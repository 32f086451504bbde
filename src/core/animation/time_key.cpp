/*
 * Turns a member key into a float: decimal text goes to the shared parser first, and only what
 * that refuses is compared with the three special words.
 */
#include "animation/time_key.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "util/ascii.hpp"
#include "util/float_text.hpp"

namespace brisklume {

std::optional<float> parse_time_key(std::string_view key) {
  if (std::optional<float> number = parse_decimal_float(key)) return number;
  bool negative = false;
  std::string_view word = key;
  // At most one sign comes off, so "+-inf" leaves "-inf", which matches no word.
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  auto is_word = [word](std::string_view lower_case) {
    if (word.size() != lower_case.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (ascii_lower(word[i]) != lower_case[i]) return false;
    }
    return true;
  };
  float magnitude;
  if (is_word("inf") || is_word("infinity")) {
    magnitude = std::numeric_limits<float>::infinity();
  } else if (is_word("nan")) {
    magnitude = std::numeric_limits<float>::quiet_NaN();
  } else {
    return std::nullopt;
  }
  // copysign sets the sign bit even on a NaN, which a comparison with zero could not tell.
  return std::copysign(magnitude, negative ? -1.0f : 1.0f);
}

}  // namespace brisklume
