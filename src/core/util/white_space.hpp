#pragma once
// Unicode White_Space, for readers that trim or skip white space in bundle text. Bytes that are
// not valid UTF-8 are never white space, so trimming stops at them.
#include <string_view>

namespace brisklume {

// True for the 25 code points of the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without its leading white space.
std::string_view trim_white_space_start(std::string_view text);

// The text without its leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace brisklume
