#pragma once
// Java's modified UTF-8 and our UTF-8. Java encodes NUL as C0 80 and a supplementary character
// as the two three-byte forms of its surrogate pair; everything else is the same as UTF-8.
#include <string>
#include <string_view>

namespace brisklume::ffi {

// UTF-8 to modified UTF-8. An invalid byte sequence becomes U+FFFD.
std::string to_modified_utf8(std::string_view utf8);

// Modified UTF-8 (as the virtual machine hands it out) to UTF-8. A lone surrogate or a
// malformed sequence becomes U+FFFD; a plain four-byte UTF-8 sequence is accepted as well.
std::string from_modified_utf8(std::string_view modified);

}  // namespace brisklume::ffi
