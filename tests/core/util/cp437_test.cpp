// The code page 437 table against its definition, taken from glibc's own IBM437 converter, plus
// spot checks that need no converter.
#include <iconv.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(Cp437, KnownPositions) {
  EXPECT_EQ(cp437_to_unicode(0x41), U'A');
  EXPECT_EQ(cp437_to_unicode(0x7F), 0x7Fu);
  EXPECT_EQ(cp437_to_unicode(0x80), 0x00C7u);
  EXPECT_EQ(cp437_to_unicode(0x81), 0x00FCu);
  EXPECT_EQ(cp437_to_unicode(0x9E), 0x20A7u);
  EXPECT_EQ(cp437_to_unicode(0xB0), 0x2591u);
  EXPECT_EQ(cp437_to_unicode(0xE1), 0x00DFu);
  EXPECT_EQ(cp437_to_unicode(0xFE), 0x25A0u);
  EXPECT_EQ(cp437_to_unicode(0xFF), 0x00A0u);
}

// Compares the UTF-8 bytes from both sides, so append_utf8 is part of what is checked.
TEST(Cp437, UpperHalfMatchesTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // A system without this converter skips the test instead of failing it.
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter here";
  // The counter is an int because an 8-bit one would wrap at 0xFF and the loop would not end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* in_ptr = &in;
    char* out_ptr = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left),
              static_cast<std::size_t>(-1));
    // iconv moves out_ptr past the last byte it wrote, so the range is exactly the converted
    // character: byte 0x80 gives the two bytes C3 87.
    const std::string expected(out, out_ptr);
    std::string ours;
    append_utf8(ours, cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(ours, expected) << "byte 0x" << std::hex << byte;
  }
  iconv_close(converter);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
