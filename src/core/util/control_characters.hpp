#pragma once
// The control characters that text taken from outside never keeps: a report shows them as "?",
// and a file name holding one is refused.
namespace brisklume {

// The C0 controls, DEL and the C1 controls: U+0000..U+001F and U+007F..U+009F.
constexpr bool is_control_character(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace brisklume
