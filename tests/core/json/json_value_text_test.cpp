/*
 * Checks that compact_json_text writes a parsed value without whitespace and loses nothing. The
 * helper compact parses a text and writes it back, so applying it to its own output shows whether
 * the written form is stable. The last test takes the writer to the greatest depth the reader
 * accepts.
 */
#include "json/json_value_text.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

std::string compact(std::string_view text) {
  const JsonParseResult parsed = parse_json(text);
  if (!parsed.document) {
    // The failure is recorded here, and the empty result lets the caller go on without a document.
    ADD_FAILURE() << "not JSON: " << text;
    return {};
  }
  return compact_json_text(parsed.document->root());
}

TEST(CompactJsonText, WritesWhatWasReadWithoutWhitespace) {
  // Doubles with a whole value keep a ".0", or they would be read back as integers.
  // 123456789012345678901 does not fit in 64 bits, so it is read as a double and written with that
  // double's exact digits. Infinity is written as 1e999, which overflows to infinity again when
  // read.
  const struct {
    std::string_view name;
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"scalars", " null ", "null"},
      {"member order and empty scopes", "{ \"b\" : true , \"a\" : [ ] , \"c\" : { } }",
       R"({"b":true,"a":[],"c":{}})"},
      {"a repeated key keeps its first place and its last value", R"({"k":1,"x":2,"k":3})",
       R"({"k":3,"x":2})"},
      {"integers", "[0, 18446744073709551615, -9223372036854775808, -1]",
       "[0,18446744073709551615,-9223372036854775808,-1]"},
      // Doubles stay doubles; infinities from out-of-range literals stay infinities.
      {"doubles", "[1E2, -0, 0.1, 2.5e-8, 1e300, 123456789012345678901, 1e999, -1e999]",
       "[100.0,-0.0,0.1,2.5e-08,1e+300,123456789012345683968.0,1e999,-1e999]"},
      {"escapes", R"(["a\"b\\c\/d\u0001\n\u00e9\ud83d\ude00"])",
       "[\"a\\\"b\\\\c/d\\u0001\\n\xC3\xA9\xF0\x9F\x98\x80\"]"},
      {"nesting", R"([[[{"a":[[]]}]],{"b":{"c":[1,{"d":null}]}}])",
       R"([[[{"a":[[]]}]],{"b":{"c":[1,{"d":null}]}}])"},
  };
  for (const auto& c : cases) {
    const std::string written = compact(c.text);
    EXPECT_EQ(written, c.expected) << c.name;
    // Read again, the text is a fixed point: every value, and every number's kind, survived.
    EXPECT_EQ(compact(written), written) << c.name;
  }
}

TEST(CompactJsonText, WritesTheDeepestNestingTheReaderAccepts) {
  const std::string text =
      std::string(kJsonReaderMaxDepth, '[') + std::string(kJsonReaderMaxDepth, ']');
  // The text holds no whitespace, so it must come back unchanged.
  EXPECT_EQ(compact(text), text);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
