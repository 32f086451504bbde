#pragma once
// Quick walks through JSON text that validate nothing: skipping whitespace and finding where
// the plain run of a string body ends, eight bytes at a time, and counting how deep arrays and
// objects nest outside strings. The reader uses the first two everywhere (they are inline for
// that reason) and the third to keep measuring depth after a syntax error; the prescan of
// bounded reading uses the third.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisklume {

// The offset of the first byte at or after `pos` that is not a space, tab, line feed or
// carriage return; text.size() when there is none. `pos` is at most text.size().
inline std::size_t skip_json_whitespace(std::string_view text, std::size_t pos);

// The offset of the first byte at or after `pos` that is a quote, a backslash, a control byte
// (below 0x20) or not ASCII (0x80 and above); text.size() when there is none. `pos` is at most
// text.size().
inline std::size_t find_string_stop(std::string_view text, std::size_t pos);

// Copies the bytes from `pos` up to find_string_stop(text, pos) to `out` and returns that
// offset. Whole words are stored, so `out` must have room for eight bytes more than the copy
// when the text holds eight bytes from where the copy ends.
inline std::size_t copy_string_run(std::string_view text, std::size_t pos, char* out);

// True when an array or object opener outside strings stands deeper than `limit` levels
// anywhere in `text`, counting from `depth` levels already open at its start, which must stand
// outside every string. A quote opens or closes a string, a backslash inside a string hides the
// next byte, and stray closers never make the depth negative.
bool nests_deeper_than(std::string_view text, std::size_t depth, std::size_t limit);

namespace json_scan_detail {

// Byte-parallel tests on eight bytes read as one little-endian word: each flags a byte by
// setting its high bit.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr bool kWordAtATime = std::endian::native == std::endian::little;

// Flags exactly the bytes that are not zero (no carry crosses a byte).
constexpr std::uint64_t nonzero_bytes(std::uint64_t word) {
  const std::uint64_t low_bits = ~kHighBits;
  return (((word & low_bits) + low_bits) | word) & kHighBits;
}

// Flags exactly the bytes that are not JSON whitespace.
constexpr std::uint64_t non_whitespace(std::uint64_t word) {
  return nonzero_bytes(word ^ (kEveryByte * ' ')) & nonzero_bytes(word ^ (kEveryByte * '\t')) &
         nonzero_bytes(word ^ (kEveryByte * '\n')) & nonzero_bytes(word ^ (kEveryByte * '\r'));
}

// Flags the quotes, backslashes, control bytes and non-ASCII bytes. Only the lowest flag is
// exact (a borrow can flag a byte above a true one), which is all a search needs.
constexpr std::uint64_t string_stops(std::uint64_t word) {
  const auto equal_bytes = [word](char c) {
    const std::uint64_t diff = word ^ (kEveryByte * static_cast<unsigned char>(c));
    return (diff - kEveryByte) & ~diff;
  };
  const std::uint64_t below_space = (word - kEveryByte * 0x20) & ~word;
  return (equal_bytes('"') | equal_bytes('\\') | below_space | word) & kHighBits;
}

inline std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline std::size_t first_flagged_byte(std::uint64_t flags) {
  return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
}

// One comparison and a bit test instead of four comparisons and their branches.
inline bool is_whitespace(char c) {
  constexpr std::uint64_t kWhitespace = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') |
                                        (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r');
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((kWhitespace >> byte) & 1) != 0;
}

inline bool is_string_stop(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80;
}

}  // namespace json_scan_detail

inline std::size_t skip_json_whitespace(std::string_view text, std::size_t pos) {
  using namespace json_scan_detail;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  // Most runs are empty or one space; test two bytes before a block.
  if (pos == size || !is_whitespace(bytes[pos])) return pos;
  if (++pos == size || !is_whitespace(bytes[pos])) return pos;
#if defined(__SSE2__)
  for (; pos + 16 <= size; pos += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
    const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')),
                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    const auto others =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(spaces, breaks))) ^ 0xFFFFu;
    if (others != 0) return pos + static_cast<std::size_t>(std::countr_zero(others));
  }
#endif
  if constexpr (kWordAtATime) {
    for (; pos + sizeof(std::uint64_t) <= size; pos += sizeof(std::uint64_t)) {
      const std::uint64_t others = non_whitespace(load_word(bytes + pos));
      if (others != 0) return pos + first_flagged_byte(others);
    }
  }
  while (pos < size && is_whitespace(bytes[pos])) ++pos;
  return pos;
}

inline std::size_t find_string_stop(std::string_view text, std::size_t pos) {
  using namespace json_scan_detail;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if constexpr (kWordAtATime) {
    for (; pos + sizeof(std::uint64_t) <= size; pos += sizeof(std::uint64_t)) {
      const std::uint64_t stops = string_stops(load_word(bytes + pos));
      if (stops != 0) return pos + first_flagged_byte(stops);
    }
  }
  while (pos < size && !is_string_stop(bytes[pos])) ++pos;
  return pos;
}

inline std::size_t copy_string_run(std::string_view text, std::size_t pos, char* out) {
  using namespace json_scan_detail;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if constexpr (kWordAtATime) {
    for (; pos + sizeof(std::uint64_t) <= size; pos += sizeof(std::uint64_t)) {
      const std::uint64_t word = load_word(bytes + pos);
      std::memcpy(out, &word, sizeof word);
      const std::uint64_t stops = string_stops(word);
      if (stops != 0) return pos + first_flagged_byte(stops);
      out += sizeof word;
    }
  }
  for (; pos < size && !is_string_stop(bytes[pos]); ++pos) *out++ = bytes[pos];
  return pos;
}

}  // namespace brisklume
