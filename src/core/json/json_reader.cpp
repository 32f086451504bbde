#include "json/json_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "json/json_scan.hpp"
#include "util/ascii.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "util/thread_scratch.hpp"
#include "util/utf8.hpp"

namespace brisklume {

namespace {

using json_detail::Arena;
using json_detail::Member;
using json_detail::Node;

// Offsets and counts in the arena are 32-bit; no value of a text below this size can exceed them.
constexpr std::size_t kJsonReaderMaxTextBytes = std::numeric_limits<std::uint32_t>::max();

std::uint64_t digit_value(char c) {
  return static_cast<std::uint64_t>(c - '0');
}

// Any run of this many decimal digits fits in 64 bits.
constexpr std::size_t kDigitsThatAlwaysFit = 19;

// The value of a run of decimal digits; false when it does not fit in 64 bits.
bool checked_decimal(std::string_view digits, std::uint64_t& value) {
  value = 0;
  for (const char c : digits) {
    const std::uint64_t digit = digit_value(c);
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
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

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPowerOfTen = 22;
// Integers up to this bound are exact in a double.
constexpr std::uint64_t kLargestExactSignificand = std::uint64_t{1} << 53;

// A key with its first eight bytes packed big-endian (zero-padded): comparing the packed words
// orders most keys without touching their text.
struct SortEntry {
  std::uint64_t prefix;
  std::uint32_t position;
};

// Where a parse builds the document and keeps its working lists. One per thread, kept between
// parses so that its lists grow once instead of in every parse; the finished document gets
// copies of exactly the size it needs. (Sizing the document's arrays up front would take a walk
// through the whole text, and growing them in place copies them several times.)
struct ParseScratch {
  Arena work;  // every array of the document but its text
  std::unique_ptr<char[]> text;
  std::size_t text_capacity = 0;
  std::vector<std::uint32_t> element_stack;
  std::vector<Member> member_stack;
  std::vector<SortEntry> sorted;
  std::vector<std::uint32_t> kept_value;
  std::vector<std::uint32_t> new_index;

  // A parse of hostile text can grow the lists far beyond what bundle files need; they are let
  // go of after such a parse rather than kept for the life of the thread.
  static constexpr std::size_t kRetainedBytes = std::size_t{2} << 20;
  static constexpr std::size_t kMinimumTextCapacity = 4096;

  void start(std::size_t text_size) {
    work.nodes.clear();
    work.members.clear();
    work.elements.clear();
    work.member_order.clear();
    work.text.clear();
    element_stack.clear();
    member_stack.clear();
    if (!text || text_capacity < text_size) {
      text_capacity = std::max(text_size, kMinimumTextCapacity);
      text = std::make_unique_for_overwrite<char[]>(text_capacity);
    }
  }

  void release_if_large() {
    const auto bytes = [](const auto& list) { return list.capacity() * sizeof(list[0]); };
    const std::size_t retained = bytes(work.nodes) + bytes(work.members) + bytes(work.elements) +
                                 bytes(work.member_order) + work.text.capacity() + text_capacity +
                                 bytes(element_stack) + bytes(member_stack) + bytes(sorted) +
                                 bytes(kept_value) + bytes(new_index);
    if (retained > kRetainedBytes) *this = ParseScratch{};
  }
};

class Parser {
 public:
  // Decoded strings are written straight into the scratch text, which is as long as the input:
  // no string decodes to more bytes than it takes in the input, so everything decoded before a
  // byte of the input fits below its offset, and the copy of a run (copy_string_run), which may
  // store eight bytes past its end, stays within the input's size.
  Parser(std::string_view in, ParseScratch& scratch, std::size_t max_depth)
      : in_(in), scratch_(scratch), work_(scratch.work), max_depth_(max_depth) {
    scratch_.start(in_.size());
    text_out_ = scratch_.text.get();
  }

  // On failure returns false with error_offset() at the offending byte (or the input's size).
  bool parse_document() {
    if (!parse_value()) return false;
    skip_whitespace();
    if (pos_ != in_.size()) return fail_here();
    return true;
  }

  // After a successful parse: the document's arena, each array at its exact size.
  std::unique_ptr<Arena> take_arena() const {
    auto arena = std::make_unique<Arena>();
    arena->nodes.assign(work_.nodes.begin(), work_.nodes.end());
    arena->members.assign(work_.members.begin(), work_.members.end());
    arena->elements.assign(work_.elements.begin(), work_.elements.end());
    arena->member_order.assign(work_.member_order.begin(), work_.member_order.end());
    arena->text.assign(text_out_, text_used_);
    return arena;
  }

  // After a successful parse: the document as the scratch's own arena, valid until the next
  // parse with the same scratch.
  JsonValue lend_root() {
    work_.text.assign(text_out_, text_used_);
    return JsonValue(&work_, 0);
  }

  std::size_t error_offset() const { return error_offset_; }

  // After a failure: whether the text nests deeper than the limit anywhere, as a scan of the
  // whole text would count. Everything before the failure was read as valid JSON, so the scan
  // goes on from the last point outside a string with the levels open there.
  bool nests_too_deep_after_failure() const {
    const std::size_t resume = string_start_ != kNoString ? string_start_ : error_offset_;
    return nests_deeper_than(in_.substr(resume), depth_, max_depth_);
  }

 private:
  static constexpr std::size_t kNoString = std::numeric_limits<std::size_t>::max();

  bool at_end() const { return pos_ >= in_.size(); }
  char peek() const { return in_[pos_]; }

  bool fail_at(std::size_t offset) {
    error_offset_ = std::min(offset, in_.size());
    return false;
  }
  bool fail_here() { return fail_at(pos_); }

  void skip_whitespace() { pos_ = skip_json_whitespace(in_, pos_); }

  std::uint32_t add_node(JsonKind kind, std::uint32_t count, std::uint64_t payload) {
    const auto index = static_cast<std::uint32_t>(work_.nodes.size());
    work_.nodes.push_back(Node{kind, count, payload});
    return index;
  }

  bool parse_value() {
    skip_whitespace();
    if (at_end()) return fail_here();
    // Numbers are most of the values of bundle files.
    if (peek() == '-' || ascii_is_digit(peek())) return parse_number();
    switch (peek()) {
      case '{':
        return parse_object();
      case '[':
        return parse_array();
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

  // The number at pos_; the cursor is kept in a local because writes of decoded text may
  // alias any member.
  bool parse_number() {
    const char* const data = in_.data();
    const std::size_t size = in_.size();
    const std::size_t start = pos_;
    std::size_t pos = pos_;
    const auto digit_at = [&](std::size_t i) { return i < size && ascii_is_digit(data[i]); };
    const bool negative = data[pos] == '-';
    if (negative) ++pos;
    if (!digit_at(pos)) return fail_at(pos);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (data[pos] == '0') {
      ++pos;  // a leading zero stands alone; a digit after it is left for the caller to refuse
    } else {
      const std::size_t first = pos;
      for (; digit_at(pos); ++pos) magnitude = magnitude * 10 + digit_value(data[pos]);
      if (pos - first > kDigitsThatAlwaysFit) {
        overflow = !checked_decimal(in_.substr(first, pos - first), magnitude);
      }
    }
    // The digits as an integer and a power of ten, while they fit exactly.
    std::uint64_t significand = magnitude;
    bool exact = !overflow && magnitude <= kLargestExactSignificand;
    long power = 0;
    bool integral = true;
    if (pos < size && data[pos] == '.') {
      integral = false;
      ++pos;
      if (!digit_at(pos)) return fail_at(pos);
      for (; digit_at(pos); ++pos) {
        significand = significand * 10 + digit_value(data[pos]);
        exact = exact && significand <= kLargestExactSignificand;
        --power;
      }
    }
    if (pos < size && (data[pos] == 'e' || data[pos] == 'E')) {
      integral = false;
      ++pos;
      bool negative_exponent = false;
      if (pos < size && (data[pos] == '+' || data[pos] == '-')) {
        negative_exponent = data[pos] == '-';
        ++pos;
      }
      if (!digit_at(pos)) return fail_at(pos);
      long exponent = 0;
      for (; digit_at(pos); ++pos) {
        if (exponent <= kLargestExactPowerOfTen) exponent = exponent * 10 + (data[pos] - '0');
      }
      exact = exact && exponent <= kLargestExactPowerOfTen;
      power += negative_exponent ? -exponent : exponent;
    }
    pos_ = pos;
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
    double value = 0.0;
    if (exact && power >= -kLargestExactPowerOfTen && power <= kLargestExactPowerOfTen) {
      // Both operands are exact, so the one rounding of the product or quotient is the
      // correctly rounded value of the text.
      value = static_cast<double>(significand);
      value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
      if (negative) value = -value;
    } else {
      const std::optional<double> parsed = parse_decimal(in_.substr(start, pos - start));
      check(parsed.has_value(), "JSON number grammar and parse_decimal disagree");
      value = *parsed;
    }
    add_node(JsonKind::floating, 0, std::bit_cast<std::uint64_t>(value));
    return true;
  }

  // Four hex digits after "\u".
  bool parse_hex4(char32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail_here();
      const int digit = ascii_hex_value(peek());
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
    std::string encoded;  // at most four bytes: no allocation
    append_utf8(encoded, unit);
    put_text(encoded);
    return true;
  }

  void put_text(std::string_view bytes) {
    std::memcpy(text_out_ + text_used_, bytes.data(), bytes.size());
    text_used_ += bytes.size();
  }

  // At the opening quote: decodes the string into the scratch text.
  bool parse_string(std::uint32_t& offset, std::uint32_t& size) {
    string_start_ = pos_;
    ++pos_;
    const std::size_t begin = text_used_;
    for (;;) {
      // Copy the longest run of bytes that need no attention in one go.
      const std::size_t run_start = pos_;
      pos_ = copy_string_run(in_, pos_, text_out_ + text_used_);
      text_used_ += pos_ - run_start;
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
        put_text(in_.substr(lead, pos_ - lead));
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
      text_out_[text_used_++] = plain;
      pos_ += 2;
    }
    string_start_ = kNoString;
    offset = static_cast<std::uint32_t>(begin);
    size = static_cast<std::uint32_t>(text_used_ - begin);
    return true;
  }

  // A failure leaves depth_ at the levels open where it happened.
  bool enter_container() {
    if (depth_ >= max_depth_) return fail_here();
    ++depth_;
    ++pos_;
    skip_whitespace();
    return true;
  }

  bool parse_array() {
    if (!enter_container()) return false;
    const std::uint32_t node = add_node(JsonKind::array, 0, 0);
    const std::size_t base = element_stack_.size();
    if (!at_end() && peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        element_stack_.push_back(static_cast<std::uint32_t>(work_.nodes.size()));
        if (!parse_value()) return false;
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
    const auto first = static_cast<std::uint32_t>(work_.elements.size());
    work_.elements.insert(work_.elements.end(), element_stack_.begin() + base,
                          element_stack_.end());
    element_stack_.resize(base);
    work_.nodes[node].count = static_cast<std::uint32_t>(work_.elements.size() - first);
    work_.nodes[node].payload = first;
    --depth_;
    return true;
  }

  bool parse_object() {
    if (!enter_container()) return false;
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
        member.value = static_cast<std::uint32_t>(work_.nodes.size());
        if (!parse_value()) return false;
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
    --depth_;
    return true;
  }

  // Moves the members gathered since `base` into the arena, merging repeated keys: the first
  // occurrence keeps its place and takes the value of the last one.
  void close_object(std::uint32_t node, std::size_t base) {
    const std::size_t count = member_stack_.size() - base;
    const auto first = static_cast<std::uint32_t>(work_.members.size());
    std::uint64_t order_start = 0;
    if (count <= kJsonLinearLookupMembers) {
      for (std::size_t i = base; i < member_stack_.size(); ++i) {
        const Member& member = member_stack_[i];
        const std::string_view key = key_of(member);
        auto kept = std::find_if(work_.members.begin() + first, work_.members.end(),
                                 [&](const Member& m) { return key_of(m) == key; });
        if (kept != work_.members.end()) {
          kept->value = member.value;
        } else {
          work_.members.push_back(member);
        }
      }
    } else {
      order_start = merge_large_object(base, count);
    }
    member_stack_.resize(base);
    work_.nodes[node].count = static_cast<std::uint32_t>(work_.members.size() - first);
    work_.nodes[node].payload = first | (order_start << 32);
  }

  // The same merge for an object too large to compare every pair: sort positions by key (then
  // position), so that each run of equal keys names its first and last occurrence. Also builds
  // the object's key-sorted index and returns where it starts in member_order.
  std::uint64_t merge_large_object(std::size_t base, std::size_t count) {
    const Member* gathered = member_stack_.data() + base;
    sorted_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view key = key_of(gathered[i]);
      sorted_[i] = SortEntry{key_prefix(key), static_cast<std::uint32_t>(i)};
    }
    const auto key_at = [&](const SortEntry& entry) { return key_of(gathered[entry.position]); };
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
      new_index_[i] = static_cast<std::uint32_t>(work_.members.size());
      work_.members.push_back(Member{gathered[i].key_offset, gathered[i].key_size, kept_value_[i]});
    }
    const std::uint64_t order_start = work_.member_order.size();
    for (const SortEntry& entry : sorted_) {
      if (kept_value_[entry.position] != kDropped) {
        work_.member_order.push_back(new_index_[entry.position]);
      }
    }
    return order_start;
  }

  std::string_view key_of(const Member& member) const {
    return std::string_view(text_out_ + member.key_offset, member.key_size);
  }

  static std::uint64_t key_prefix(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      prefix <<= 8;
      if (i < key.size()) prefix |= static_cast<unsigned char>(key[i]);
    }
    return prefix;
  }

  std::string_view in_;
  ParseScratch& scratch_;
  Arena& work_;  // the document being built, in the scratch
  std::size_t max_depth_;
  std::size_t pos_ = 0;
  std::size_t error_offset_ = 0;
  std::size_t depth_ = 0;                 // arrays and objects open around the current value
  std::size_t string_start_ = kNoString;  // the opening quote of the string being read
  char* text_out_ = nullptr;              // the scratch's text, written up to text_used_
  std::size_t text_used_ = 0;
  std::vector<std::uint32_t>& element_stack_ = scratch_.element_stack;
  std::vector<Member>& member_stack_ = scratch_.member_stack;
  std::vector<SortEntry>& sorted_ = scratch_.sorted;
  std::vector<std::uint32_t>& kept_value_ = scratch_.kept_value;
  std::vector<std::uint32_t>& new_index_ = scratch_.new_index;
};

// Holds the thread's scratch for one parse. A parse while read_parsed_json lends the thread's
// document to a reader (a reader that parses another text) works in a spare scratch of its own.
class ScratchHold {
 public:
  ScratchHold() = default;
  ~ScratchHold() {
    if (own_.held()) own_.get().release_if_large();
  }
  ScratchHold(const ScratchHold&) = delete;
  ScratchHold& operator=(const ScratchHold&) = delete;

  ParseScratch& scratch() { return own_.held() ? own_.get() : spare_; }

 private:
  ThreadScratchHold<ParseScratch> own_;
  ParseScratch spare_;
};

JsonParseFailure failure_of(std::string_view text, const Parser& parser) {
  return JsonParseFailure{position_of(text, parser.error_offset()),
                          parser.nests_too_deep_after_failure()};
}

JsonParseFailure too_long_failure(std::string_view text, std::size_t max_depth) {
  return JsonParseFailure{JsonErrorPosition{1, 0}, nests_deeper_than(text, 0, max_depth)};
}

JsonParseResult failed_result(const JsonParseFailure& failure) {
  JsonParseResult result;
  result.error = failure.error;
  result.too_deep = failure.too_deep;
  return result;
}

}  // namespace

JsonParseResult parse_json(std::string_view text) {
  return parse_json(text, kJsonReaderMaxDepth);
}

JsonParseResult parse_json(std::string_view text, std::size_t max_depth) {
  check(max_depth <= kJsonReaderMaxDepth, "JSON nesting limit above the reader's own");
  if (text.size() > kJsonReaderMaxTextBytes) {
    return failed_result(too_long_failure(text, max_depth));
  }
  ScratchHold hold;
  Parser parser(text, hold.scratch(), max_depth);
  if (!parser.parse_document()) return failed_result(failure_of(text, parser));
  JsonParseResult result;
  result.document.emplace(parser.take_arena());
  return result;
}

std::optional<JsonParseFailure> read_parsed_json(std::string_view text, JsonRootRead read) {
  if (text.size() > kJsonReaderMaxTextBytes) return too_long_failure(text, kJsonReaderMaxDepth);
  ScratchHold hold;
  Parser parser(text, hold.scratch(), kJsonReaderMaxDepth);
  if (!parser.parse_document()) return failure_of(text, parser);
  read(parser.lend_root());
  return std::nullopt;
}

}  // namespace brisklume
