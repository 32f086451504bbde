/*
 * Checks how names are normalised for lookup, how warnings become text, and that a compile which
 * throws while its program is being appended leaves the environment's program list and its program
 * count in step.
 */
#include "molang/environment.hpp"

#include <gtest/gtest.h>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The dot belongs to the prefix, so "queryx" stays whole, and one prefix at most goes: "query.q.x"
// gives "q.x", not "x".
TEST(LookupName, LowersAsciiAndDropsOnePrefix) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Query.Speed", "speed"},
      {"q.speed", "speed"},
      {"SPEED", "speed"},
      {"query.q.x", "q.x"},
      {"q.query.x", "query.x"},
      {"", ""},
      {"Q.\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // only ASCII letters are lowered
      {"queryx", "queryx"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup_name(c.text, "query.", "q."), c.expected) << c.text;
}

TEST(FormatWarnings, WritesOneLinePerWarningWithoutATrailingNewline) {
  EXPECT_EQ(format_warnings({}), "");
  EXPECT_EQ(format_warnings({{"math.wobble", MolangWarningKind::kUnknownFunction},
                             {"q.nothing", MolangWarningKind::kUnknownQuery},
                             {"x", MolangWarningKind::kWrongArgumentCount}}),
            "unknown function: math.wobble\nunknown query: q.nothing\nwrong argument count: x");
}

TEST(MolangEnvironment, AFailedAppendKeepsEveryLaterProgramNumber) {
  MolangEnvironment environment(true);
  ASSERT_TRUE(compile_into_environment(environment, "1"));
  // Throws once "2" has compiled, so the failure falls between making the program and keeping it.
  const auto fail_append = [](const MolangProgram&) { raise_fault("append failed"); };
  EXPECT_THROW(compile_into_environment(environment, "2", fail_append), Fault);
  EXPECT_EQ(environment.programs.size(), 1u);
  // Were this count left at 2 with one program stored, the next program would get serial 2 at
  // index 1, and serials would no longer index the list.
  EXPECT_EQ(environment.names.program_count(), 1u);

  const MolangCompileResult next = compile_into_environment(environment, "3");
  ASSERT_TRUE(next);
  EXPECT_EQ(next.program().serial(), 1u);
  ASSERT_EQ(environment.programs.size(), 2u);
  for (std::uint32_t i = 0; i < environment.programs.size(); ++i) {
    EXPECT_EQ(environment.programs[i].serial(), i);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
