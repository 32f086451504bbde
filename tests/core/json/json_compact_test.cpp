/*
 * Parses JSON texts and writes them back with compact_json, checking that whitespace goes while
 * member order stays.
 */
#include "json/json_compact.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"

namespace brisklume {
namespace {

// Numbers are respelled by value: 1.50 becomes 1.5 and 1e2 becomes 100, while 1e400 is too large
// for a double and becomes null. Both 64-bit limits must keep every digit.
TEST(JsonCompact, WritesValuesBackWithoutWhitespace) {
  const struct {
    const char* text;
    const char* compact;
  } cases[] = {
      {" [ 1 ] ", "[1]"},
      {"{ \"b\" : [true, false, null], \"a\" : {} }", R"({"b":[true,false,null],"a":{}})"},
      {"[18446744073709551615, -9223372036854775808, -0, 1.50, 1e2, 1e400]",
       "[18446744073709551615,-9223372036854775808,-0,1.5,100,null]"},
      {R"(["tab\there", "\u00e9\"\\", "\u0001"])", R"(["tab\there","é\"\\","\u0001"])"},
      {"[[], [[]], {\"x\": [{}]}]", R"([[],[[]],{"x":[{}]}])"},
      {"\"plain\"", "\"plain\""},
  };
  for (const auto& c : cases) {
    JsonParseResult parsed = parse_json(c.text);
    ASSERT_TRUE(parsed.document) << c.text;
    EXPECT_EQ(compact_json(parsed.document->root()), c.compact) << c.text;
  }
}

TEST(JsonCompact, WritesTheDeepestNestingTheReaderAccepts) {
  // The text has no whitespace, so at the depth limit the output must equal the input.
  const std::string text =
      std::string(kJsonReaderMaxDepth, '[') + std::string(kJsonReaderMaxDepth, ']');
  JsonParseResult parsed = parse_json(text);
  ASSERT_TRUE(parsed.document);
  EXPECT_EQ(compact_json(parsed.document->root()), text);
}

}  // namespace
}  // namespace brisklume
