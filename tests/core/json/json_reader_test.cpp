/*
 * Covers the JSON reader from single scalars up to the bounded reading used for bundle files. Most
 * tests parse a text, then walk the values from root() or compare the line and column of the
 * error. Others check lifetimes: values and documents must survive moves, later parses, and parses
 * nested inside a lent read. The JsonLimited tests run table rows through expect_limited, which
 * adds a byte limit, a depth limit and a leading byte-order mark to the plain parse.
 */
#include "json/json_reader.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json/json_limited.hpp"
#include "support/issue_matchers.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A failed parse is recorded as a non-fatal failure and replaced by the document for null, so
// callers always get a usable document and the test runs on.
JsonDocument parse_ok(std::string_view text) {
  JsonParseResult result = parse_json(text);
  if (!result.document) {
    ADD_FAILURE() << "failed at " << result.error.line << ":" << result.error.column << " in "
                  << text;
    return std::move(*parse_json("null").document);
  }
  return std::move(*result.document);
}

TEST(JsonReader, ScalarsKeepTheirKind) {
  const double inf = std::numeric_limits<double>::infinity();
  // An integer keeps an integer kind only while it fits in 64 bits: 18446744073709551615 is the
  // largest unsigned value, and one more turns it into a floating number. The same happens one
  // below -9223372036854775808. "-0" is floating because no integer can keep its sign, and a
  // literal out of range becomes an infinity or zero instead of an error.
  const struct {
    std::string text;
    JsonKind kind;
    double number;  // for number kinds
  } cases[] = {
      {"0", JsonKind::unsigned_integer, 0},
      {" 42 ", JsonKind::unsigned_integer, 42},
      {"18446744073709551615", JsonKind::unsigned_integer, 18446744073709551615.0},
      {"18446744073709551616", JsonKind::floating, 18446744073709551616.0},
      {"-1", JsonKind::negative_integer, -1},
      {"-9223372036854775808", JsonKind::negative_integer, -9223372036854775808.0},
      {"-9223372036854775809", JsonKind::floating, -9223372036854775809.0},
      {"-0", JsonKind::floating, -0.0},
      {"1.0", JsonKind::floating, 1},
      {"1e2", JsonKind::floating, 100},
      {"1E+2", JsonKind::floating, 100},
      {"-1.5e-3", JsonKind::floating, -0.0015},
      {"0.1", JsonKind::floating, 0.1},
      {"1e400", JsonKind::floating, inf},
      {"-1e400", JsonKind::floating, -inf},
      {"1e-400", JsonKind::floating, 0},
      {"null", JsonKind::null, 0},
      {"true", JsonKind::boolean, 0},
      {"false", JsonKind::boolean, 0},
      {"\"x\"", JsonKind::string, 0},
  };
  for (const auto& c : cases) {
    const JsonDocument doc = parse_ok(c.text);
    const JsonValue value = doc.root();
    EXPECT_EQ(value.kind(), c.kind) << c.text;
    if (value.is_number()) {
      EXPECT_EQ(value.number_value(), c.number) << c.text;
      // -0.0 == 0.0 holds, so the sign has to be compared separately.
      EXPECT_EQ(std::signbit(*value.number_value()), std::signbit(c.number)) << c.text;
    } else {
      EXPECT_EQ(value.number_value(), std::nullopt) << c.text;
    }
  }
}

// Short decimals are converted with one exact multiplication or division; every other number
// goes through the general conversion. Both must give the correctly rounded double, which the
// general conversion is checked against elsewhere.
TEST(JsonReader, DecimalsAreCorrectlyRounded) {
  // These sit on the edges of double precision. 1e22 is the largest power of ten a double holds
  // exactly, and 1e23 is the first it cannot. 9007199254740992 is 2^53, and 9007199254740993 lies
  // halfway between two doubles, so it has to be rounded. Each text has a point or an exponent, as
  // the loop below demands the floating kind.
  std::vector<std::string> texts = {
      "0.1",
      "0.3",
      "4.35",
      "-12.25",
      "1e22",
      "1e23",
      "9007199254740992.0",
      "9007199254740993.0",
      "9007199254740993e-22",
      "9007199254740991e22",
      "1.5e-22",
      "3e-23",
      "123456789012345678e-5",
      "0.00000000000000000000001",
      "1.7976931348623157e308",
      "2.2250738585072014e-308",
      "5e-324",
      "-0.0",
      "0e999",
      "1e-0000000000000000000001",
      "1.00000000000000000000000000000000000001",
  };
  // Model-like numbers of every length around the exact bounds: up to 17 digits, powers of ten
  // up to 25 either way.
  std::uint64_t seed = 11;
  for (int i = 0; i < 4000; ++i) {
    // The modulus runs from 2 to 2^56 as i advances, so the digits grow from a single one up to
    // 17.
    const std::uint64_t digits = splitmix64_next(seed) % (std::uint64_t{1} << (1 + i % 56));
    // The remainder is 0 to 50, which gives powers from -25 to 25.
    const int power = static_cast<int>(splitmix64_next(seed) % 51) - 25;
    std::string text = (i % 3 == 0 ? "-" : "") + std::to_string(digits);
    if (i % 2 == 0) {
      text += "e" + std::to_string(power);
    } else if (power < 0 && static_cast<std::size_t>(-power) < text.size()) {
      // Adding the negative power converted to unsigned wraps round to a subtraction: "1234" with
      // power -2 inserts at 4 - 2 = 2 and gives "12.34".
      text.insert(text.size() + static_cast<std::size_t>(power), ".");
      // JSON demands a digit before the point. "-123" with power -3 first becomes "-.123" and then
      // "-0.123".
      if (text.front() == '.' || text.starts_with("-.")) text.insert(text.find('.'), "0");
    } else {
      // Without a fraction the text would be a plain integer and fail the kind check below.
      text += ".5";
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    // Inside an array the number is followed by a bracket and not by the end of the text.
    const JsonParseResult result = parse_json("[" + text + "]");
    ASSERT_TRUE(result.document.has_value()) << text;
    const JsonValue value = result.document->root().at(0);
    ASSERT_EQ(value.kind(), JsonKind::floating) << text;
    // Comparing the bits demands the very same double and also tells -0.0 from 0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*value.number_value()),
              std::bit_cast<std::uint64_t>(*parse_decimal(text)))
        << text;
  }
}

TEST(JsonReader, NumberAccessorsOnlyAnswerForFittingKinds) {
  const JsonDocument doc =
      parse_ok(R"([18446744073709551615, 9223372036854775807, -9223372036854775808, 1.0, "1"])");
  const JsonValue root = doc.root();
  // Each accessor answers when the value fits its type, whatever integer kind was stored.
  // 9223372036854775807 is positive yet still answers as signed, while 18446744073709551615 is too
  // large for that.
  EXPECT_EQ(root.at(0).u64_value(), UINT64_MAX);
  EXPECT_EQ(root.at(0).i64_value(), std::nullopt);
  EXPECT_EQ(root.at(1).i64_value(), INT64_MAX);
  EXPECT_EQ(root.at(2).i64_value(), INT64_MIN);
  EXPECT_EQ(root.at(2).u64_value(), std::nullopt);
  EXPECT_EQ(root.at(3).u64_value(), std::nullopt);  // 1.0 is not the integer 1
  EXPECT_EQ(root.at(3).i64_value(), std::nullopt);
  EXPECT_TRUE(root.at(0).is_integer() && root.at(2).is_integer());
  EXPECT_FALSE(root.at(3).is_integer());
  EXPECT_EQ(root.at(4).number_value(), std::nullopt);
  EXPECT_EQ(root.at(4).string_value(), "1");
  EXPECT_EQ(root.at(4).bool_value(), std::nullopt);
  EXPECT_EQ(parse_ok("true").root().bool_value(), true);
  EXPECT_EQ(parse_ok("false").root().bool_value(), false);
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  const struct {
    std::string json;
    std::string text;
  } cases[] = {
      {R"("")", ""},
      {R"("plain text")", "plain text"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"caf\xc3\xa9 \xf0\x9f\x90\xb1\"", "caf\xc3\xa9 \xf0\x9f\x90\xb1"},
      {"\"\x7f\"", "\x7f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ok(c.json).root().string_value(), c.text) << c.json;
  }
}

// String bodies are read eight bytes at a time: put a byte that needs attention at every
// offset around the word edges, with text after the string and without.
TEST(JsonReader, StringsDecodeAtEveryOffset) {
  // The last row is empty, so plain runs of every length are covered too.
  const struct {
    std::string raw;
    std::string decoded;
  } specials[] = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\u00e9", "\xc3\xa9"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xf0\x9f\x90\xb1", "\xf0\x9f\x90\xb1"},
      {"\x7f", "\x7f"},
      {"", ""},
  };
  for (const auto& special : specials) {
    // Offsets 0 to 19 pass through two whole eight-byte words and into a third.
    for (std::size_t before = 0; before < 20; ++before) {
      for (const std::string after : {"", "xyz", "0123456789abcdef"}) {
        const std::string body = std::string(before, 'a') + special.raw + after;
        const std::string expected = std::string(before, 'a') + special.decoded + after;
        EXPECT_EQ(parse_ok("\"" + body + "\"").root().string_value(), expected) << body;
        // The second copy starts wherever the first one ended, which shows that reading resumes at
        // the right byte after a string.
        const JsonDocument in_array = parse_ok("[\"" + body + "\",\"" + body + "\"]");
        EXPECT_EQ(in_array.root().at(1).string_value(), expected) << body;
      }
      // A raw control byte or a broken sequence at the same offset is refused at that byte.
      for (const std::string bad : {"\x01", "\x1f", "\xff", "\xc3("}) {
        const std::string text = "[\"" + std::string(before, 'a') + bad + "bcdefghijklmnop\"]";
        // The bracket and the quote take columns 1 and 2, so the byte after the letters is at
        // before + 3. For the broken pair C3 28 that is the lead byte, not the one that fails to
        // continue it.
        EXPECT_EQ(parse_json(text).error, (JsonErrorPosition{1, before + 3})) << text;
      }
    }
  }
}

TEST(JsonReader, RefusesNonJsonAtTheOffendingByte) {
  // Lines and columns count from 1, and columns count bytes. When the text ends too early, the
  // column is that of the last byte on the line, or 0 if the line is empty: "tru" gives 3, while
  // "trux" gives 4 for the wrong letter. A high surrogate without a partner is reported at the
  // byte where the second escape should begin, and a lone low surrogate at its last hex digit.
  const struct {
    std::string text;
    std::size_t line;
    std::size_t column;
  } cases[] = {
      {"", 1, 0},
      {"   ", 1, 3},
      {"[1,\n", 2, 0},
      {"{} x", 1, 4},
      {"1 2", 1, 3},
      {"[1,]", 1, 4},
      {"{\"a\":1,}", 1, 8},
      {"{\"a\" 1}", 1, 6},
      {"{1:2}", 1, 2},
      {"[1 2]", 1, 4},
      {"[\n  1,\n  ?\n]", 3, 3},
      {"01", 1, 2},
      {"0x10", 1, 2},
      {"-", 1, 1},
      {"-a", 1, 2},
      {"+1", 1, 1},
      {".5", 1, 1},
      {"1.", 1, 2},
      {"1.e5", 1, 3},
      {"1e", 1, 2},
      {"1e+", 1, 3},
      {"tru", 1, 3},
      {"trux", 1, 4},
      {"nul", 1, 3},
      {"NaN", 1, 1},
      {"Infinity", 1, 1},
      {"// note\n1", 1, 1},
      {"[1]\n/* c */", 2, 1},
      {"\"abc", 1, 4},
      {"\"a\nb\"", 1, 3},  // raw control character in a string
      {"\"a\tb\"", 1, 3},
      {"\"\\q\"", 1, 3},  // unknown escape
      {"\"\\", 1, 2},
      {"\"\\u12\"", 1, 6},
      {"\"\\ud800\"", 1, 8},  // lone high surrogate
      {"\"\\ud800\\n\"", 1, 9},
      {"\"\\udc00\"", 1, 7},          // lone low surrogate
      {"\"\\ud800\\u0041\"", 1, 13},  // high surrogate followed by a non-surrogate
      {"\"\xff\"", 1, 2},             // not UTF-8
      {"\"\xc0\x80\"", 1, 2},         // overlong NUL
      {"\"\xed\xa0\x80\"", 1, 2},     // an encoded surrogate
      {"\"ab\xe2\x82\"", 1, 4},       // truncated sequence
      {"\xef\xbb\xbf{}", 1, 1},       // the bare reader does not skip a byte-order mark
  };
  for (const auto& c : cases) {
    const JsonParseResult result = parse_json(c.text);
    EXPECT_FALSE(result.document.has_value()) << c.text;
    EXPECT_EQ(result.error, (JsonErrorPosition{c.line, c.column})) << c.text;
  }
}

TEST(JsonReader, NestingStopsAtItsOwnLimit) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const JsonDocument deepest = parse_ok(nested(kJsonReaderMaxDepth));
  JsonValue value = deepest.root();
  // The root is already level 1, so one step fewer than the limit reaches the innermost array,
  // which is empty.
  for (std::size_t level = 1; level < kJsonReaderMaxDepth; ++level) value = value.at(0);
  EXPECT_EQ(value.size(), 0u);
  const JsonParseResult too_deep = parse_json(nested(kJsonReaderMaxDepth + 1));
  EXPECT_FALSE(too_deep.document.has_value());
  // Each opener is one byte, so the column is that of the first opener beyond the limit.
  EXPECT_EQ(too_deep.error, (JsonErrorPosition{1, kJsonReaderMaxDepth + 1}));
}

TEST(JsonReader, ArraysAndObjectsKeepOrderAndNest) {
  const JsonDocument doc =
      parse_ok(R"({"z":[1,[2,{"k":"v"}],[]],"a":{},"m":{"x":null,"y":true}, "e" : [ ] })");
  const JsonValue root = doc.root();
  ASSERT_TRUE(root.is_object());
  std::vector<std::string_view> keys;
  for (const JsonMember member : root.members()) keys.push_back(member.key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"z", "a", "m", "e"}));
  const JsonValue z = *root.find("z");
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z.at(0).u64_value(), 1u);
  EXPECT_EQ(z.at(1).at(1).find("k")->string_value(), "v");
  EXPECT_TRUE(z.at(2).is_array() && z.at(2).elements().empty());
  EXPECT_TRUE(root.find("a")->is_object() && root.find("a")->size() == 0);
  EXPECT_EQ(root.member_at(2).value.find("y")->bool_value(), true);
  EXPECT_TRUE(root.find("m")->find("x")->is_null());
  EXPECT_EQ(root.find("missing"), std::nullopt);
  std::vector<std::uint64_t> numbers;
  // is_number is stored as 1 or 0, so the list shows that only the first of the three elements is
  // a number.
  for (const JsonValue element : z.elements()) numbers.push_back(element.is_number());
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 0, 0}));

  // Scalars have no children; misuse of the positional accessors is a fault, not a bad read.
  EXPECT_EQ(z.at(0).size(), 0u);
  EXPECT_TRUE(z.at(0).members().empty() && z.at(0).elements().empty());
  // Looking up a key in something that is not an object finds nothing and does not throw, unlike
  // the positional accessors below.
  EXPECT_EQ(z.find("z"), std::nullopt);
  // z has three elements, so 3 is the first index past the end. The other three cases use an
  // accessor on the wrong container or, for the root's four members, an index past the end.
  EXPECT_THROW(z.at(3), Fault);
  EXPECT_THROW(root.at(0), Fault);
  EXPECT_THROW(root.member_at(4), Fault);
  EXPECT_THROW(z.member_at(0), Fault);
}

TEST(JsonReader, ValuesStayValidWhenTheDocumentMoves) {
  JsonDocument doc = parse_ok(R"({"name":"cape","bones":[1,2,3]})");
  // The value is taken before the move and read after it, so it must refer to storage that moves
  // along with the document and not to the JsonDocument object itself.
  const JsonValue bones = *doc.root().find("bones");
  const JsonDocument moved = std::move(doc);
  EXPECT_EQ(bones.at(2).u64_value(), 3u);
  EXPECT_EQ(moved.root().find("name")->string_value(), "cape");
}

// Documents own their data: later parses on the same thread, large or small, leave an earlier
// document as it was.
TEST(JsonReader, DocumentsOutliveLaterParses) {
  const JsonDocument first = parse_ok(R"({"name":"cape","uv":[16,32.5],"tag":"\u00e9"})");
  std::string wide = "[";
  // The elements are "w0" to "w99999", so the content of the last one is known and can be checked
  // below.
  for (int i = 0; i < 100000; ++i) wide += i == 0 ? "\"w0\"" : ",\"w" + std::to_string(i) + "\"";
  wide += "]";
  const JsonDocument large = parse_ok(wide);
  // A parse that fails midway must leave the earlier documents alone as well.
  EXPECT_FALSE(parse_json("[\"broken\", 1").document.has_value());
  const JsonDocument small = parse_ok(R"(["other"])");
  EXPECT_EQ(first.root().find("name")->string_value(), "cape");
  EXPECT_EQ(first.root().find("uv")->at(1).number_value(), 32.5);
  EXPECT_EQ(first.root().find("tag")->string_value(), "\xc3\xa9");
  EXPECT_EQ(large.root().size(), 100000u);
  EXPECT_EQ(large.root().at(99999).string_value(), "w99999");
  EXPECT_EQ(small.root().at(0).string_value(), "other");
}

// A document lent to its reader stays whole while the reader parses other texts (in place and
// into documents of their own), and the next lend after them reads its own text.
TEST(JsonReader, LentDocumentsSurviveParsesInsideTheirRead) {
  const std::string outer = R"({"name":"cape","uv":[16,32.5],"tag":"\u00e9"})";
  std::string wide = "[";
  for (int i = 0; i < 20000; ++i) wide += i == 0 ? "\"w0\"" : ",\"w" + std::to_string(i) + "\"";
  wide += "]";
  // Counts the runs of all three callbacks, so one that was skipped or run twice would show.
  int calls = 0;
  std::optional<JsonDocument> inner_document;
  auto read = [&](JsonValue root) {
    ++calls;
    auto read_inner = [&](JsonValue inner) {
      ++calls;
      EXPECT_EQ(inner.size(), 20000u);
      EXPECT_EQ(inner.at(19999).string_value(), "w19999");
    };
    // An empty result means the text was parsed and the callback was run. This call happens while
    // the outer document is still lent out.
    EXPECT_EQ(read_parsed_json(wide, read_inner), std::nullopt);
    inner_document = parse_json(R"(["other"])").document;
    // The outer values are read only after both inner parses, when anything those had overwritten
    // would show.
    EXPECT_EQ(root.find("name")->string_value(), "cape");
    EXPECT_EQ(root.find("uv")->at(1).number_value(), 32.5);
    EXPECT_EQ(root.find("tag")->string_value(), "\xc3\xa9");
  };
  EXPECT_EQ(read_parsed_json(outer, read), std::nullopt);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(inner_document.has_value());
  // This document was made inside the callback and is read after the lend has ended, so it must
  // own its data.
  EXPECT_EQ(inner_document->root().at(0).string_value(), "other");
  auto read_next = [&](JsonValue root) {
    ++calls;
    EXPECT_EQ(root.at(0).string_value(), "next");
  };
  EXPECT_EQ(read_parsed_json(R"(["next"])", read_next), std::nullopt);
  EXPECT_EQ(calls, 3);
}

// A text that does not parse is not read, and fails as parse_json fails on it.
TEST(JsonReader, LentReadsFailAsParsesDo) {
  // This text has one opener too many and is also broken further on, so both functions must agree
  // on the position and on the too_deep flag.
  const std::string deep = std::string(kJsonReaderMaxDepth + 1, '[') + "1,]";
  for (const std::string& text : {std::string(), std::string("[1,\n"), std::string("{\"a\" 1}"),
                                  std::string("\"\\ud800\""), deep}) {
    bool called = false;
    auto read = [&called](JsonValue) { called = true; };
    const std::optional<JsonParseFailure> failure = read_parsed_json(text, read);
    const JsonParseResult parsed = parse_json(text);
    ASSERT_TRUE(failure.has_value()) << text;
    // The callback must not run at all, not even with the part that was read before the error.
    EXPECT_FALSE(called) << text;
    EXPECT_EQ(failure->error, parsed.error) << text;
    EXPECT_EQ(failure->too_deep, parsed.too_deep) << text;
  }
}

// Repeated keys keep the first position and take the last value, in small objects (pairwise
// merge) and large ones (sorted merge with a key index) alike. A model built with a map checks
// order, values and every lookup.
TEST(JsonReader, RepeatedKeysKeepFirstPlaceAndLastValue) {
  // Sizes of 16 and 17 members each appear with and without repeated keys. In the last row all
  // 3000 members share the key "k1", so a single member with the value 2999 remains.
  const struct {
    std::size_t members;
    std::size_t distinct_keys;
  } cases[] = {{3, 2}, {16, 16}, {16, 5}, {17, 17}, {17, 3}, {200, 60}, {5000, 4999}, {3000, 1}};
  std::uint64_t seed = 7;
  for (const auto& c : cases) {
    std::string text = "{";
    std::vector<std::string> order;
    std::map<std::string, std::uint64_t> last;
    for (std::size_t i = 0; i < c.members; ++i) {
      // The first members use each key once, counting down, for example k5, k4, k3, k2, k1 for
      // five keys. Document order therefore differs from sorted order, and a merge that forgot to
      // restore it would show. Later members repeat a key drawn from the same range.
      const std::string key =
          i < c.distinct_keys ? "k" + std::to_string(c.distinct_keys - i)
                              : "k" + std::to_string(1 + splitmix64_next(seed) % c.distinct_keys);
      // The expected order grows only when a key is first seen, while the expected value is
      // overwritten each time.
      if (!last.contains(key)) order.push_back(key);
      last[key] = i;
      if (i > 0) text += ',';
      text += "\"" + key + "\":" + std::to_string(i);
    }
    text += '}';
    const JsonDocument doc = parse_ok(text);
    const JsonValue root = doc.root();
    // The sizes must match before the loop, because member_at throws past the end.
    ASSERT_EQ(root.size(), order.size()) << c.members;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const JsonMember member = root.member_at(i);
      EXPECT_EQ(member.key, order[i]);
      EXPECT_EQ(member.value.u64_value(), last[order[i]]);
      EXPECT_EQ(root.find(order[i])->u64_value(), last[order[i]]) << order[i];
    }
    // None of these exist, as the numbering starts at k1. "k" is a prefix of every key and "k1x"
    // extends a real one, which would expose a comparison that stops early. The empty key and "zz"
    // sort before and after all the others.
    for (const char* absent : {"", "a", "k", "k0", "k00", "zz", "k1x"}) {
      EXPECT_EQ(root.find(absent), std::nullopt) << absent << " in " << c.members;
    }
  }
}

TEST(JsonReader, KeysCompareAsDecodedBytes) {
  const JsonDocument doc = parse_ok(R"({"a\u0062":1,"ab":2,"a\u0000":3,"a":4})");
  ASSERT_EQ(doc.root().size(), 3u);
  EXPECT_EQ(doc.root().find("ab")->u64_value(), 2u);
  EXPECT_EQ(doc.root().find(std::string_view("a\0", 2))->u64_value(), 3u);
  EXPECT_EQ(doc.root().find("a")->u64_value(), 4u);
}

// Bounded reading of bundle files.

struct LimitedCase {
  std::string text;
  // Empty means that the text must be accepted without any issue.
  std::optional<IssueCode> code;
  // The values expected on the first issue, such as the byte count and limit or the line and
  // column.
  std::vector<IssueValue> values;
};

void expect_limited(const LimitedCase& c, std::string_view label) {
  IssueReport report(false);
  const std::optional<JsonDocument> doc = parse_json_limited(c.text, "geo.json", report);
  // check_json_limits judges size and depth but not syntax, so it passes accepted texts and those
  // that are merely invalid JSON. It writes to the same report as the parse before it, so no issue
  // may come from it for an accepted text.
  EXPECT_EQ(check_json_limits(c.text, "geo.json", report),
            !c.code || *c.code == IssueCode::json_invalid)
      << label;
  if (!c.code) {
    EXPECT_TRUE(doc.has_value()) << label;
    EXPECT_TRUE(report.issues().empty()) << label;
    return;
  }
  EXPECT_FALSE(doc.has_value()) << label;
  ASSERT_FALSE(report.issues().empty()) << label;
  // Only the first issue is compared. It belongs to the parse, which ran before the limit check.
  testing::expect_issue(report.issues()[0], {*c.code, testing::kError, "geo.json", {}, c.values},
                        std::string(label));
}

std::string string_document(std::size_t bytes) {
  // The two quotes count towards the size, so bytes must be at least 2 or the unsigned subtraction
  // wraps.
  return "\"" + std::string(bytes - 2, 'a') + "\"";
}

TEST(JsonLimited, SizeLimitCountsEveryByte) {
  const std::string bom = "\xef\xbb\xbf";
  // The byte-order mark counts for three bytes: 262141 + 3 is exactly the limit of 262144, and
  // 262142 + 3 is one over.
  const std::vector<LimitedCase> cases = {
      {string_document(262144), {}, {}},
      {string_document(262145), IssueCode::json_too_large, {{"bytes", 262145}, {"limit", 262144}}},
      {bom + string_document(262141), {}, {}},
      {bom + string_document(262142),
       IssueCode::json_too_large,
       {{"bytes", 262145}, {"limit", 262144}}},
      // Over the size limit, the depth is not looked at.
      {std::string(262145, '['), IssueCode::json_too_large, {{"bytes", 262145}, {"limit", 262144}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) expect_limited(cases[i], std::to_string(i));
}

TEST(JsonLimited, DepthPrescanCountsOnlyBracketsOutsideStrings) {
  // One repeat may open several levels: the object and array pair opens two, so 16 repeats reach
  // the limit of 32 and 17 reach 34.
  const auto nested = [](std::size_t depth, std::string_view open = "[",
                         std::string_view close = "]") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  const std::vector<IssueValue> deep = {{"limit", 32}};
  // Forty is above the limit, so these brackets would be refused if the ones inside strings were
  // counted.
  const std::string forty(40, '[');
  // Excess depth takes precedence over a syntax error, even one that stands earlier in the text.
  // After three stray closers, 32 openers give an invalid text at column 1, while 33 give one that
  // is too deep.
  const std::vector<LimitedCase> cases = {
      {nested(32), {}, {}},
      {nested(33), IssueCode::json_too_deep, deep},
      {nested(16, "{\"a\":[", "]}"), {}, {}},
      {nested(17, "{\"a\":[", "]}"), IssueCode::json_too_deep, deep},
      // Wherever the 33rd opener stands, even in text that is broken anyway.
      {std::string(32, '[') + "x" + "[", IssueCode::json_too_deep, deep},
      {"[1,[2]] oops" + std::string(33, '{'), IssueCode::json_too_deep, deep},
      {"[\"" + forty + "\"]", {}, {}},
      {"[\"\\\"" + forty + "\"]", {}, {}},  // an escaped quote does not end the string
      {"[\"\\\\\"" + std::string(32, '['), IssueCode::json_too_deep, deep},  // this one does
      // Stray closers do not make the depth negative and so buy no extra levels.
      {"]]]" + std::string(32, '['), IssueCode::json_invalid, {{"line", 1}, {"column", 1}}},
      {"]]]" + std::string(33, '['), IssueCode::json_too_deep, deep},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) expect_limited(cases[i], std::to_string(i));
}

// The depth is measured within the parse; after a syntax error it goes on from the last point
// outside a string, so the verdict is the same as that of a scan of the whole text.
TEST(JsonLimited, DepthCountsOnPastASyntaxError) {
  const std::vector<IssueValue> deep = {{"limit", 32}};
  const std::string many(40, '[');
  // With 30 levels open at the error, two more reach 32 and leave the syntax error as the verdict,
  // while three more make the text too deep. Three closers before the error bring the level down
  // to 27, so then five openers are allowed and the sixth is too many. In a string that never
  // ends, the brackets do not count, and the error is at the end of the text: 5 + 40 = 45.
  const std::vector<LimitedCase> cases = {
      // An error inside a string: its brackets do not count, those after its end do.
      {"[\"\\q" + many + "\"]", IssueCode::json_invalid, {{"line", 1}, {"column", 4}}},
      {"[\"\\q\"," + many, IssueCode::json_too_deep, deep},
      {"[[\"\x01\\\"" + many + "\"]]", IssueCode::json_invalid, {{"line", 1}, {"column", 4}}},
      {"[[\"\x01\\\"\"" + many, IssueCode::json_too_deep, deep},
      {"{\"\\udc00\":" + many, IssueCode::json_too_deep, deep},
      {"{\"\\udc00" + many, IssueCode::json_invalid, {{"line", 1}, {"column", 8}}},
      // Levels open at the error count on.
      {std::string(30, '[') + "x" + "[[", IssueCode::json_invalid, {{"line", 1}, {"column", 31}}},
      {std::string(30, '[') + "x" + "[[[", IssueCode::json_too_deep, deep},
      {std::string(30, '[') + "]]]x" + "[[[[[",
       IssueCode::json_invalid,
       {{"line", 1}, {"column", 34}}},
      {std::string(30, '[') + "]]]x" + "[[[[[[", IssueCode::json_too_deep, deep},
      // After a complete value, and after a string that never ends.
      {"{\"a\":[1]} " + many, IssueCode::json_too_deep, deep},
      {"{\"a\":[1]} \"" + many, IssueCode::json_invalid, {{"line", 1}, {"column", 11}}},
      {"[\"abc" + many, IssueCode::json_invalid, {{"line", 1}, {"column", 45}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) expect_limited(cases[i], std::to_string(i));
}

TEST(JsonLimited, StrictParseAfterTheByteOrderMark) {
  // The mark is not counted in columns: the stray x in "{} x" is at column 4 with or without it. A
  // text of nothing but the mark fails at the same position as an empty one.
  const std::vector<LimitedCase> cases = {
      {"\xef\xbb\xbf{\"a\":1}", {}, {}},
      {"{\"a\":1} \t\r\n", {}, {}},
      {"\xef\xbb\xbf{} x", IssueCode::json_invalid, {{"line", 1}, {"column", 4}}},
      {"{\"a\":1}\n\n  x", IssueCode::json_invalid, {{"line", 3}, {"column", 3}}},
      {"{\"a\":1},", IssueCode::json_invalid, {{"line", 1}, {"column", 8}}},
      {"", IssueCode::json_invalid, {{"line", 1}, {"column", 0}}},
      {"\xef\xbb\xbf", IssueCode::json_invalid, {{"line", 1}, {"column", 0}}},
      {"{\n\"a\":\n", IssueCode::json_invalid, {{"line", 3}, {"column", 0}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) expect_limited(cases[i], std::to_string(i));

  IssueReport report(false);
  const std::optional<JsonDocument> doc =
      parse_json_limited("\xef\xbb\xbf{\"format\":1}", "manifest.json", report);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->root().find("format")->u64_value(), 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
