#pragma once
// Unicode White_Space: the 25 code points of the property, for trimming bundle texts the way
// authoring tools do (a no-break space or an ideographic space counts, a zero-width space does
// not).
#include <string_view>

namespace brisklume {

bool is_unicode_white_space(char32_t c);

// The text without leading and trailing White_Space. Bytes that are not valid UTF-8 are not
// white space, so trimming stops at them.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace brisklume
