#pragma once
// Unicode lower-casing for comparisons with ASCII words ("walking", "true", ...). Only two kinds
// of character have a full lower case that is ASCII: the ASCII letters themselves and U+212A
// KELVIN SIGN, which lowers to "k". Every other character lowers to something outside ASCII (or
// to ASCII plus a combining mark, like U+0130), so text holding one can never equal an ASCII
// word, and nothing here needs the full case tables.
//
//   if (unicode_lower_as_ascii(text) == "walking") ...
#include <optional>
#include <string>
#include <string_view>

namespace brisklume {

// The full lower case of one code point when it is a single ASCII character.
std::optional<char> ascii_lower_case_of(char32_t code_point);

// The full lower case of UTF-8 text when it is ASCII throughout; nothing when a character lowers
// outside ASCII or the text is not UTF-8.
std::optional<std::string> unicode_lower_as_ascii(std::string_view text);

}  // namespace brisklume
