// Programs bound from another: a number put into the one Const node where two compiles of
// otherwise equal texts differ must give what compiling the text with that number gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/program.hpp"
#include "support/program_match.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_same_program;

// `pattern` with "#" replaced by `number`.
std::string with_number(std::string_view pattern, std::string_view number) {
  std::string text(pattern);
  text.replace(text.find('#'), 1, number);
  return text;
}

MolangProgram compile_text(std::string_view text, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult result = compile_molang(
      text, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = false}, warnings);
  EXPECT_TRUE(result) << text;
  return result ? result.take_program() : MolangProgram();
}

TEST(MolangProgramBinding, ABoundNumberGivesWhatCompilingItsTextGives) {
  const char* const kPatterns[] = {
      "math.mod(variable.a, 7) == #",
      "math.mod(v.a, #) == 3",
      "q.first * # + v.b",
      "v.a > # ? 1 : v.b",
      "-# - v.a",
      "t.x = #; return t.x * v.a;",
      "v.a == # && math.random(0, 1) < 2",
      "v.c = v.a + #",
  };
  for (const char* const pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    MolangNames names;
    (void)names.intern(MolangNameTable::kQueries, "first");
    const MolangProgram zero = compile_text(with_number(pattern, "0"), names);
    const MolangProgram one = compile_text(with_number(pattern, "1"), names);
    const std::optional<MolangIndex> node = differing_constant(zero, one);
    ASSERT_TRUE(node);
    EXPECT_EQ(zero.node(*node).value(), 0.0);
    EXPECT_EQ(one.node(*node).value(), 1.0);
    for (const int number : {2, 9, 10, 899549}) {
      const std::uint32_t serial = names.program_count();
      const MolangProgram compiled =
          compile_text(with_number(pattern, std::to_string(number)), names);
      const MolangProgram bound = one.bind_constant(*node, number, serial);
      expect_same_program(bound, compiled, std::to_string(number));
      EXPECT_EQ(bound.flat_ops(), nullptr);
      EXPECT_EQ(bound.direct_root(), nullptr);
    }
  }
}

TEST(MolangProgramBinding, OnlyALoneDifferingNumberIsFound) {
  struct Case {
    std::string a;
    std::string b;
    std::optional<MolangIndex> node;
  };
  const std::vector<Case> cases = {
      {"v.a == 0", "v.a == 1", 2},
      {"v.a == 0", "v.a == 0", std::nullopt},        // nothing differs
      {"v.a == 0", "v.b == 1", std::nullopt},        // a name differs too
      {"v.a == 0", "v.a != 1", std::nullopt},        // an operator differs too
      {"v.a + 0 + 0", "v.a + 1 + 1", std::nullopt},  // two numbers differ
      {"v.x0", "v.x1", std::nullopt},                // the number is part of a name
      {"v.a == 0", "v.a == 1;", std::nullopt},       // a statement, not an expression
      {"v.a == 0", "v.a == (1)", 2},
      {"0", "1", 0},
  };
  for (const Case& c : cases) {
    MolangNames names;
    const MolangProgram a = compile_text(c.a, names);
    const MolangProgram b = compile_text(c.b, names);
    EXPECT_EQ(differing_constant(a, b), c.node) << c.a << " / " << c.b;
  }
}

TEST(MolangProgramBinding, RefusesANodeThatHoldsNoNumberAndALoneNumber) {
  MolangNames names;
  const MolangProgram comparison = compile_text("v.a == 1", names);
  EXPECT_THROW((void)comparison.bind_constant(0, 2.0, 7), Fault);  // the comparison
  EXPECT_THROW((void)comparison.bind_constant(9, 2.0, 7), Fault);  // no such node
  const MolangProgram lone = compile_text("1", names);
  EXPECT_THROW((void)lone.bind_constant(0, 2.0, 7), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
