#pragma once
// UTF-8 decoding and checking. Internal text is UTF-8 throughout; these are the only decoders.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisklume {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one scalar value at `pos` and advances past it. Overlong forms, surrogates, values
// above U+10FFFF and truncated sequences give nothing and leave `pos` unchanged.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a scalar value (surrogates and values above U+10FFFF become U+FFFD).
void append_utf8(std::string& out, char32_t scalar);

}  // namespace brisklume
