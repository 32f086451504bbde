/*
 * Compares is_white_space with a list written out in the test for all code points below U+10000,
 * then checks trimming at both ends and at the start alone.
 */
#include <string_view>

#include <gtest/gtest.h>

#include "util/white_space.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(WhiteSpace, MatchesTheUnicodeWhiteSpaceProperty) {
  // PropList.txt, White_Space: every code point listed there, and none other below U+10000.
  constexpr char32_t kWhite[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                 0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                 0x2029, 0x202F, 0x205F, 0x3000};
  // Counts the matches, so a duplicate in the list or an entry beyond the loop's range shows as a
  // total other than 25.
  int listed = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    bool expected = false;
    for (char32_t w : kWhite) expected = expected || w == c;
    listed += expected ? 1 : 0;
    EXPECT_EQ(is_white_space(c), expected) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(listed, 25);
  EXPECT_FALSE(is_white_space(0x10FFFF));
}

TEST(WhiteSpace, TrimsBothEndsAndStopsAtBytesThatAreNotUtf8) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
    std::string_view start_trimmed;
  };
  // The two results differ where white space follows other text: in the third row U+3000 goes from
  // the front in both, but the closing U+00A0 (C2 A0) stays when only the start is trimmed. The
  // byte FF is not white space, so trimming stops at it from either side.
  const Case cases[] = {
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"\xE3\x80\x80 1.5\xC2\xA0", "1.5", "1.5\xC2\xA0"},
      {"a b", "a b", "a b"},
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},  // U+200B is not white space
      {" \xFF ", "\xFF", "\xFF "},
      {"x\xC2", "x\xC2", "x\xC2"},  // a cut sequence at the end stays
      {"\xE2\x80\xA8/cmd", "/cmd", "/cmd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    EXPECT_EQ(trim_white_space_start(c.text), c.start_trimmed) << c.text;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
