/*
 * Counts bracket nesting in raw JSON text without checking its grammar, skipping string bodies,
 * and pins the byte masks of the word-wise scan helpers at compile time.
 */
#include "json/json_scan.hpp"

namespace brisklume {

namespace {

using json_scan_detail::non_whitespace;
using json_scan_detail::string_stops;

static_assert(non_whitespace(0x2020202020202020) == 0);
// Each flagged byte becomes 0x80 in its own place; here only the two zero bytes count as
// non-whitespace.
static_assert(non_whitespace(0x0D0A090920000020) == 0x0000000000808000);
static_assert(non_whitespace(0x80FF0B0809210A5B) == 0x8080808000800080);

static_assert(string_stops(0x4142434445464748) == 0);
static_assert(string_stops(0x4142434445462248) == 0x0000000000008000);
static_assert(string_stops(0x5C42434445464748) == 0x8000000000000000);
static_assert(string_stops(0x411F434445464748) == 0x0080000000000000);
static_assert(string_stops(0x41424344454647C3) == 0x0000000000000080);

}  // namespace

bool nests_deeper_than(std::string_view text, std::size_t depth, std::size_t limit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') {
      // Through the string body: a backslash hides the byte after it.
      for (;;) {
        pos = find_string_stop(text, pos);
        if (pos >= text.size()) return false;
        if (text[pos] == '"') {
          ++pos;
          break;
        }
        // Control and non-ASCII bytes stop the search too, but hide nothing after them.
        pos += text[pos] == '\\' ? 2 : 1;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Without the depth check, a stray closer would wrap the unsigned count and the next opener
      // could misjudge the nesting.
      --depth;
    }
  }
  return false;
}

}  // namespace brisklume
