#include "json/json_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "json/json_scan.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "util/utf8.hpp"

namespace brisklume {

namespace {

using json_detail::Arena;
using json_detail::Member;
using json_detail::Node;

// Offsets and counts in the arena are 32-bit; no value of a text below this size can exceed them.
constexpr std::size_t kJsonReaderMaxTextBytes = std::numeric_limits<std::uint32_t>::max();

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

JsonErrorPosition position_of(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_feed = before.rfind('\n');
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  // An offending byte is counted itself; the end of the input is not a byte.
  const std::size_t column = offset - line_start + (offset < text.size() ? 1 : 0);
  return JsonErrorPosition{line, column};
}

class Parser {
 public:
  Parser(std::string_view in, Arena& arena) : in_(in), arena_(arena) {}

  // On failure returns false with error_offset() at the offending byte (or the input's size).
  bool parse_document() {
    if (!parse_value(0)) return false;
    skip_whitespace();
    if (pos_ != in_.size()) return fail_here();
    return true;
  }

  std::size_t error_offset() const { return error_offset_; }

 private:
  bool at_end() const { return pos_ >= in_.size(); }
  char peek() const { return in_[pos_]; }

  bool fail_at(std::size_t offset) {
    error_offset_ = std::min(offset, in_.size());
    return false;
  }
  bool fail_here() { return fail_at(pos_); }

  void skip_whitespace() {
    while (!at_end() && is_whitespace(peek())) ++pos_;
  }

  std::uint32_t add_node(JsonKind kind, std::uint32_t count, std::uint64_t payload) {
    const auto index = static_cast<std::uint32_t>(arena_.nodes.size());
    arena_.nodes.push_back(Node{kind, count, payload});
    return index;
  }

  // `depth` is the number of arrays and objects around the value.
  bool parse_value(std::size_t depth) {
    skip_whitespace();
    if (at_end()) return fail_here();
    switch (peek()) {
      case '{':
        return parse_object(depth);
      case '[':
        return parse_array(depth);
      case '"': {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        if (!parse_string(offset, size)) return false;
        add_node(JsonKind::string, size, offset);
        return true;
      }
      case 't':
        return parse_literal("true", JsonKind::boolean, 1);
      case 'f':
        return parse_literal("false", JsonKind::boolean, 0);
      case 'n':
        return parse_literal("null", JsonKind::null, 0);
      default:
        if (peek() == '-' || is_digit(peek())) return parse_number();
        return fail_here();
    }
  }

  bool parse_literal(std::string_view word, JsonKind kind, std::uint64_t payload) {
    for (char expected : word) {
      if (at_end() || peek() != expected) return fail_here();
      ++pos_;
    }
    add_node(kind, 0, payload);
    return true;
  }

  bool parse_number() {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (at_end() || !is_digit(peek())) return fail_here();
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (peek() == '0') {
      ++pos_;  // a leading zero stands alone; a digit after it is left for the caller to refuse
    } else {
      while (!at_end() && is_digit(peek())) {
        const auto digit = static_cast<std::uint64_t>(peek() - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
        ++pos_;
      }
    }
    bool integral = true;
    if (!at_end() && peek() == '.') {
      integral = false;
      ++pos_;
      if (!skip_digits()) return false;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!skip_digits()) return false;
    }
    if (integral && !overflow) {
      constexpr std::uint64_t kMostNegativeMagnitude = std::uint64_t{1} << 63;
      if (!negative) {
        add_node(JsonKind::unsigned_integer, 0, magnitude);
        return true;
      }
      if (magnitude != 0 && magnitude <= kMostNegativeMagnitude) {
        // Two's complement negation in unsigned arithmetic: no signed overflow at -2^63.
        add_node(JsonKind::negative_integer, 0, ~magnitude + 1);
        return true;
      }
      // -0 and integers below -2^63 are doubles.
    }
    const std::optional<double> value = parse_decimal(in_.substr(start, pos_ - start));
    check(value.has_value(), "JSON number grammar and parse_decimal disagree");
    add_node(JsonKind::floating, 0, std::bit_cast<std::uint64_t>(*value));
    return true;
  }

  // One or more digits.
  bool skip_digits() {
    if (at_end() || !is_digit(peek())) return fail_here();
    while (!at_end() && is_digit(peek())) ++pos_;
    return true;
  }

  // Four hex digits after "\u".
  bool parse_hex4(char32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail_here();
      const int digit = hex_digit_value(peek());
      if (digit < 0) return fail_here();
      unit = (unit << 4) | static_cast<char32_t>(digit);
      ++pos_;
    }
    return true;
  }

  // At "\u": one escaped scalar value, a surrogate pair counting as one.
  bool parse_unicode_escape() {
    pos_ += 2;
    char32_t unit = 0;
    if (!parse_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(pos_ - 1);  // lone low surrogate
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (at_end() || peek() != '\\') return fail_here();
      if (pos_ + 1 >= in_.size() || in_[pos_ + 1] != 'u') return fail_at(pos_ + 1);
      pos_ += 2;
      char32_t low = 0;
      if (!parse_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_at(pos_ - 1);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(arena_.text, unit);
    return true;
  }

  // At the opening quote: decodes the string into the arena's text.
  bool parse_string(std::uint32_t& offset, std::uint32_t& size) {
    ++pos_;
    const std::size_t begin = arena_.text.size();
    for (;;) {
      // Copy the longest run of bytes that need no attention in one go.
      const std::size_t run_start = pos_;
      while (!at_end()) {
        const auto byte = static_cast<unsigned char>(peek());
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
        ++pos_;
      }
      arena_.text.append(in_, run_start, pos_ - run_start);
      if (at_end()) return fail_here();
      const auto byte = static_cast<unsigned char>(peek());
      if (byte == '"') {
        ++pos_;
        break;
      }
      if (byte < 0x20) return fail_here();
      if (byte >= 0x80) {
        const std::size_t lead = pos_;
        if (!decode_utf8(in_, pos_)) return fail_here();
        arena_.text.append(in_, lead, pos_ - lead);
        continue;
      }
      // A backslash.
      if (pos_ + 1 >= in_.size()) return fail_at(in_.size());
      const char escaped = in_[pos_ + 1];
      char plain = 0;
      switch (escaped) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u':
          if (!parse_unicode_escape()) return false;
          continue;
        default:
          return fail_at(pos_ + 1);
      }
      arena_.text += plain;
      pos_ += 2;
    }
    offset = static_cast<std::uint32_t>(begin);
    size = static_cast<std::uint32_t>(arena_.text.size() - begin);
    return true;
  }

  bool enter_container(std::size_t depth) {
    if (depth >= kJsonReaderMaxDepth) return fail_here();
    ++pos_;
    skip_whitespace();
    return true;
  }

  bool parse_array(std::size_t depth) {
    if (!enter_container(depth)) return false;
    const std::uint32_t node = add_node(JsonKind::array, 0, 0);
    const std::size_t base = element_stack_.size();
    if (!at_end() && peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        element_stack_.push_back(static_cast<std::uint32_t>(arena_.nodes.size()));
        if (!parse_value(depth + 1)) return false;
        skip_whitespace();
        if (at_end()) return fail_here();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (peek() != ']') return fail_here();
        ++pos_;
        break;
      }
    }
    const auto first = static_cast<std::uint32_t>(arena_.elements.size());
    arena_.elements.insert(arena_.elements.end(), element_stack_.begin() + base,
                           element_stack_.end());
    element_stack_.resize(base);
    arena_.nodes[node].count = static_cast<std::uint32_t>(arena_.elements.size() - first);
    arena_.nodes[node].payload = first;
    return true;
  }

  bool parse_object(std::size_t depth) {
    if (!enter_container(depth)) return false;
    const std::uint32_t node = add_node(JsonKind::object, 0, 0);
    const std::size_t base = member_stack_.size();
    if (!at_end() && peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        if (at_end() || peek() != '"') return fail_here();
        Member member{};
        if (!parse_string(member.key_offset, member.key_size)) return false;
        skip_whitespace();
        if (at_end() || peek() != ':') return fail_here();
        ++pos_;
        member.value = static_cast<std::uint32_t>(arena_.nodes.size());
        if (!parse_value(depth + 1)) return false;
        member_stack_.push_back(member);
        skip_whitespace();
        if (at_end()) return fail_here();
        if (peek() == ',') {
          ++pos_;
          skip_whitespace();
          continue;
        }
        if (peek() != '}') return fail_here();
        ++pos_;
        break;
      }
    }
    close_object(node, base);
    return true;
  }

  // Moves the members gathered since `base` into the arena, merging repeated keys: the first
  // occurrence keeps its place and takes the value of the last one.
  void close_object(std::uint32_t node, std::size_t base) {
    const std::size_t count = member_stack_.size() - base;
    const auto first = static_cast<std::uint32_t>(arena_.members.size());
    std::uint64_t order_start = 0;
    if (count <= kJsonLinearLookupMembers) {
      for (std::size_t i = base; i < member_stack_.size(); ++i) {
        const Member& member = member_stack_[i];
        const std::string_view key = arena_.key(member);
        auto kept = std::find_if(arena_.members.begin() + first, arena_.members.end(),
                                 [&](const Member& m) { return arena_.key(m) == key; });
        if (kept != arena_.members.end()) {
          kept->value = member.value;
        } else {
          arena_.members.push_back(member);
        }
      }
    } else {
      order_start = merge_large_object(base, count);
    }
    member_stack_.resize(base);
    arena_.nodes[node].count = static_cast<std::uint32_t>(arena_.members.size() - first);
    arena_.nodes[node].payload = first | (order_start << 32);
  }

  // The same merge for an object too large to compare every pair: sort positions by key (then
  // position), so that each run of equal keys names its first and last occurrence. Also builds
  // the object's key-sorted index and returns where it starts in member_order.
  std::uint64_t merge_large_object(std::size_t base, std::size_t count) {
    const Member* gathered = member_stack_.data() + base;
    sorted_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view key = arena_.key(gathered[i]);
      sorted_[i] = SortEntry{key_prefix(key), static_cast<std::uint32_t>(i)};
    }
    const auto key_at = [&](const SortEntry& entry) {
      return arena_.key(gathered[entry.position]);
    };
    std::sort(sorted_.begin(), sorted_.end(), [&](const SortEntry& a, const SortEntry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int order = key_at(a).compare(key_at(b));
      return order != 0 ? order < 0 : a.position < b.position;
    });
    // kept_value_[i]: the value for a first occurrence at position i; kDropped for later ones.
    constexpr std::uint32_t kDropped = std::numeric_limits<std::uint32_t>::max();
    kept_value_.assign(count, kDropped);
    for (std::size_t run = 0; run < count;) {
      std::size_t end = run + 1;
      while (end < count && key_at(sorted_[end]) == key_at(sorted_[run])) ++end;
      kept_value_[sorted_[run].position] = gathered[sorted_[end - 1].position].value;
      run = end;
    }
    // new_index_[i]: where the first occurrence at position i lands in the arena.
    new_index_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (kept_value_[i] == kDropped) continue;
      new_index_[i] = static_cast<std::uint32_t>(arena_.members.size());
      arena_.members.push_back(
          Member{gathered[i].key_offset, gathered[i].key_size, kept_value_[i]});
    }
    const std::uint64_t order_start = arena_.member_order.size();
    for (const SortEntry& entry : sorted_) {
      if (kept_value_[entry.position] != kDropped) {
        arena_.member_order.push_back(new_index_[entry.position]);
      }
    }
    return order_start;
  }

  // A key with its first eight bytes packed big-endian (zero-padded): comparing the packed words
  // orders most keys without touching their text.
  struct SortEntry {
    std::uint64_t prefix;
    std::uint32_t position;
  };

  static std::uint64_t key_prefix(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      prefix <<= 8;
      if (i < key.size()) prefix |= static_cast<unsigned char>(key[i]);
    }
    return prefix;
  }

  std::string_view in_;
  Arena& arena_;
  std::size_t pos_ = 0;
  std::size_t error_offset_ = 0;
  std::vector<std::uint32_t> element_stack_;
  std::vector<Member> member_stack_;
  std::vector<SortEntry> sorted_;
  std::vector<std::uint32_t> kept_value_;
  std::vector<std::uint32_t> new_index_;
};

// Sizes the arena from an upper bound of what the text can hold, found by one quick scan: every
// value but the root follows a "[", "," or ":" outside strings, and every member a ":". The
// growth of each vector would otherwise copy it several times and touch twice the memory.
void reserve_for(std::string_view text, Arena& arena) {
  std::size_t openers = 0;
  std::size_t commas = 0;
  std::size_t colons = 0;
  std::size_t string_bytes = 0;
  JsonStringTracker tracker;
  for (char c : text) {
    if (!tracker.outside(c)) {
      ++string_bytes;
      continue;
    }
    openers += c == '[';
    commas += c == ',';
    colons += c == ':';
  }
  arena.nodes.reserve(1 + openers + commas + colons);
  arena.elements.reserve(openers + commas);
  arena.members.reserve(colons);
  arena.text.reserve(string_bytes);
}

}  // namespace

JsonParseResult parse_json(std::string_view text) {
  JsonParseResult result;
  if (text.size() > kJsonReaderMaxTextBytes) {
    result.error = JsonErrorPosition{1, 0};
    return result;
  }
  auto arena = std::make_unique<Arena>();
  reserve_for(text, *arena);
  Parser parser(text, *arena);
  if (!parser.parse_document()) {
    result.error = position_of(text, parser.error_offset());
    return result;
  }
  result.document.emplace(std::move(arena));
  return result;
}

}  // namespace brisklume
