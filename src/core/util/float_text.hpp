#pragma once
// Float to text and back, the same way everywhere: the shortest positional digits that read back
// to the same double, and correctly rounded decimal parsing.
#include <optional>
#include <string>
#include <string_view>

namespace brisklume {

// Appends the shortest plain decimal form of a finite value (no exponent, no trailing ".0",
// negative zero as "-0"). Non-finite values append "null".
void append_float_text(std::string& out, double value);
std::string float_text(double value);

// Parses [+-]digits[.digits][(e|E)[+-]digits] (digits may be absent on one side of the point),
// correctly rounded; too large gives an infinity, too small a zero. Anything else gives nothing.
std::optional<double> parse_decimal(std::string_view text);
// The same grammar, correctly rounded to a float in one step (no double rounding through double).
std::optional<float> parse_decimal_float(std::string_view text);

}  // namespace brisklume
