/*
 * Tests how calls from C and Java get checked text in and errors out. A pointer and length become
 * either a text or an error; guarded work becomes either its value or an error with a fixed text;
 * and an error's kind decides both the C status and the Java exception class. The last tests
 * convert between UTF-8 and the modified UTF-8 that JNI uses, including input that has no valid
 * conversion.
 */
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/guard.hpp"
#include "common/modified_utf8.hpp"
#include "common/text_args.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

const std::uint8_t* bytes(const char* text) {
  return reinterpret_cast<const std::uint8_t*>(text);
}

TEST(CheckUtf8Arg, GivesTheTextOrTheFixedMessages) {
  auto empty = check_utf8_arg(nullptr, 0, "id_ptr", "texture id is");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "");

  // 0xFF can never occur in UTF-8, so this passes only because a length of 0 gives the empty text
  // without judging the byte behind the pointer.
  auto empty_with_pointer = check_utf8_arg(bytes("\xFF"), 0, "id_ptr", "texture id is");
  ASSERT_TRUE(empty_with_pointer.ok());
  EXPECT_EQ(empty_with_pointer.value(), "");

  auto null = check_utf8_arg(nullptr, 5, "id_ptr", "texture id is");
  ASSERT_FALSE(null.ok());
  EXPECT_EQ(null.error().text(), "id_ptr is null with a length of 5");
  EXPECT_EQ(null.error().status(), -1);

  // 0xC3 opens a two-byte sequence, and the length of 3 ends the text before its second byte.
  auto invalid = check_utf8_arg(bytes("ab\xC3"), 3, "id_ptr", "texture id is");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().text(), "texture id is not utf-8");
  EXPECT_EQ(invalid.error().kind(), FfiError::Kind::bad_argument);

  auto text = check_utf8_arg(bytes("cape\xC3\xA9"), 6, "id_ptr", "texture id is");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "cape\xC3\xA9");
}

TEST(FfiError, MapsKindsToStatusesAndJavaClasses) {
  const auto core = FfiError::core_failure("the MoLang core failed");
  EXPECT_EQ(core.status(), -2);
  EXPECT_STREQ(core.java_class(), "java/lang/IllegalStateException");
  EXPECT_EQ(core.text(), "the MoLang core failed");
  const auto bad = FfiError::bad_argument("no slot 3, the last is 2");
  EXPECT_EQ(bad.status(), -1);
  EXPECT_STREQ(bad.java_class(), "java/lang/IllegalArgumentException");
}

TEST(Guarded, TurnsFaultsIntoTheOperationsFixedText) {
  auto value = guarded("op failed", [] { return 7; });
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 7);

  auto unit = guarded("op failed", [] {});
  EXPECT_TRUE(unit.ok());

  // Work that already returns an FfiResult is not wrapped a second time, and its own error text
  // survives instead of "op failed".
  auto passed_through =
      guarded("op failed", []() -> FfiResult<int> { return FfiError::bad_argument("bad"); });
  ASSERT_FALSE(passed_through.ok());
  EXPECT_EQ(passed_through.error().text(), "bad");

  // The caller gets only the fixed text; the detail goes to stderr. The line break inside
  // "broken\ninvariant" must come out as a space, which keeps each fault on one log line.
  testing::internal::CaptureStderr();
  auto fault = guarded("op failed", []() -> int { raise_fault("broken\ninvariant"); });
  auto std_error = guarded("op failed", []() -> int { throw std::out_of_range("index"); });
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(fault.ok());
  EXPECT_EQ(fault.error().text(), "op failed");
  EXPECT_EQ(fault.error().status(), -2);
  ASSERT_FALSE(std_error.ok());
  EXPECT_EQ(std_error.error().kind(), FfiError::Kind::core_failure);
  EXPECT_EQ(log,
            "brisklume: internal fault (op failed): broken invariant\n"
            "brisklume: internal fault (op failed): index\n");
}

TEST(ModifiedUtf8, ConvertsNulAndSupplementaryCharactersBothWays) {
  const struct {
    std::string utf8;
    std::string modified;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {std::string("a\0b", 3),
       "a\xC0\x80"
       "b"},
      {"\xC3\xA9\xE6\x97\xA5", "\xC3\xA9\xE6\x97\xA5"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},
      {"\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
  };
  // U+1F600 shows the longest path: its four UTF-8 bytes become the surrogates D83D and DE00, each
  // written as three bytes, six in all. A NUL becomes C0 80, so the modified text has no zero byte
  // inside.
  for (const auto& c : cases) {
    EXPECT_EQ(to_modified_utf8(c.utf8), c.modified);
    EXPECT_EQ(from_modified_utf8(c.modified), c.utf8);
  }
}

TEST(ModifiedUtf8, ReplacesWhatCannotBeConverted) {
  EXPECT_EQ(to_modified_utf8("a\xFF"), "a\xEF\xBF\xBD");
  EXPECT_EQ(from_modified_utf8("\xED\xA0\xBD"), "\xEF\xBF\xBD");          // lone high surrogate
  EXPECT_EQ(from_modified_utf8("\xED\xB8\x80x"), "\xEF\xBF\xBDx");        // lone low surrogate
  // Four-byte sequences don't occur in modified UTF-8, yet the reader accepts them unchanged.
  EXPECT_EQ(from_modified_utf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");  // plain UTF-8 too
  EXPECT_EQ(from_modified_utf8("\xC0"), "\xEF\xBF\xBD");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
