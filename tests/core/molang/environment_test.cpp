#include "molang/environment.hpp"

#include <gtest/gtest.h>

#include "util/fault.hpp"

namespace brisklume {
namespace {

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

TEST(MolangEnvironment, AFaultedCompileLeavesNoTrace) {
  MolangEnvironment environment(true);
  environment.fault_next_compile = true;
  EXPECT_THROW(compile_into_environment(environment, "1"), Fault);
  EXPECT_TRUE(environment.programs.empty());
  EXPECT_FALSE(environment.fault_next_compile);
}

}  // namespace
}  // namespace brisklume
