/*
 * Checks constant programs made straight from a number, either a float or a JSON value, with no
 * Molang text compiled. Such a program has a node count and a serial of 0, yet its one statement
 * can still be followed to a constant node that holds the number.
 */
#include "animation/literal_program.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include <gtest/gtest.h>

#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(LiteralProgram, IsAConstantThatNoCompileCouldHaveMade) {
  const MolangProgram program = literal_program(0.1f);
  EXPECT_EQ(program.node_count(), 0u);
  EXPECT_EQ(program.serial(), 0u);
  EXPECT_TRUE(program.single_expression());
  EXPECT_FALSE(program.uses_randomness());
  EXPECT_TRUE(program.query_ids().empty());
  EXPECT_TRUE(program.variable_ids().empty());
  ASSERT_EQ(program.statements().size(), 1u);
  const MolangStatement& statement = program.statement(program.statements()[0]);
  EXPECT_EQ(statement.kind, MolangStatementKind::kExpr);
  EXPECT_EQ(program.node(statement.expr).kind, MolangExprKind::kConst);
  // The stored value is the float widened to double, which differs from the double 0.1.
  EXPECT_EQ(program.node(statement.expr).value(), static_cast<double>(0.1f));
}

// Numbers are rounded to float before they are stored: 16777217 is 2^24 + 1, which a float cannot
// hold, so 16777216 is expected, and 1e300 becomes infinity. Strings, null and arrays give no
// program, not even "1".
TEST(LiteralProgram, TakesNumbersAndBooleansRoundedToFloat) {
  struct Case {
    std::string_view json;
    bool literal;
    // Not looked at when literal is false.
    double value;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"0.1", true, static_cast<double>(0.1f)},
      {"true", true, 1.0},
      {"false", true, 0.0},
      {"16777217", true, 16777216.0},
      {"-3", true, -3.0},
      {"1e300", true, kInf},
      {"\"1\"", false, 0.0},
      {"null", false, 0.0},
      {"[1]", false, 0.0},
  };
  for (const Case& c : cases) {
    const JsonDocument doc = std::move(*parse_json(c.json).document);
    const std::optional<MolangProgram> program = json_literal_program(doc.root());
    ASSERT_EQ(program.has_value(), c.literal) << c.json;
    if (!program) continue;
    EXPECT_EQ(program->node_count(), 0u) << c.json;
    EXPECT_EQ(program->node(program->statement(program->statements()[0]).expr).value(), c.value)
        << c.json;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
