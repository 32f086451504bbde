// Which programs get a direct form, and the steps their runs take when they start. That a direct
// run gives what the tree walk gives is checked with the flat form's runs, which take the direct
// form wherever a program has one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang/direct_code.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

MolangProgram compile(const std::string& source, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  const MolangOptions options{.query_filter = QueryFilter::all(), .strict = false};
  MolangCompileResult result = compile_molang(source, names, options, warnings);
  EXPECT_TRUE(result) << source;
  return result ? result.take_program() : MolangProgram();
}

TEST(MolangDirectCode, SmallExpressionsGetOne) {
  struct Case {
    const char* source;
    bool direct;
  };
  const Case kCases[] = {
      {"q.a * 2", true},
      {"2 * q.a", true},
      {"-v.x", true},
      {"!q.a", true},
      {"math.clamp(q.a, 0, 1)", true},
      {"math.clamp(q.a)", true},   // missing arguments are zeros
      {"math.abs(q.a, 3)", true},  // the compiler drops extra arguments
      {"math.random(0, 1) - math.random(2, 3)", true},
      {"math.hermite_blend(math.clamp(q.a / 30, 0, 1))", true},
      {"q.a && v.x", true},
      {"q.a || v.x > 2", true},
      {"q.a > 1 ? v.x : -q.b", true},
      {"q.a ?? 2", true},
      {"(q.a ?? 0) * 180 + 60", true},
      {"q.a", false},  // lone leaves are read at once
      {"v.x", false},
      {"1.5", false},                      // a constant program is read at once
      {"q.a * 2 + v.x * 3", true},         // three operators: the most a direct form has
      {"q.a * 2 + v.x * 3 - q.b", false},  // four
      {"(q.a + 1) ?? 2", false},           // "??" after anything but a plain query
      {"q.f(1) ?? 2", false},
      {"v.x = q.a * 2", true},
      {"v.x = v.y = q.a", true},
      {"t.x = q.a * 2", false},
      {"t.x * 2", false},
      {"q.f('a') && q.b", true},  // a query call with only string literals
      {"q.f(1) * 2", false},
      {"q.f('a', 1) * 2", false},
      {"q.name == 'x'", true},
      {"q.name != q.other || q.a", true},
      {"'x' == v.x", false},  // a side that is neither a literal nor a query is visited
      {"q.f('a') == 'x'", false},
      {"v.x = 1; return v.x * 2;", false},
      {"return q.a * 2;", false},
      {"math.die_roll(1, 1, 2) * 2", false},
  };
  MolangNames names;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    const MolangProgram program = compile(c.source, names);
    EXPECT_EQ(program.direct_root() != nullptr, c.direct);
  }
}

// What every run takes when it starts: the nodes always visited. The sides a node chooses add
// theirs when visited (checked against the tree walk with the flat form's runs).
TEST(MolangDirectCode, TakesTheStepsEveryRunVisits) {
  struct Case {
    const char* source;
    std::uint32_t steps;
  };
  const Case kCases[] = {
      {"q.a * 2", 3},
      {"math.clamp(q.a)", 4},       // the zeros the compiler fills in are visited too
      {"q.a > 1 ? v.x : -q.b", 4},  // "?:", ">" and its sides; then 1 or 2 more
      {"q.a && v.x", 2},
      {"q.a ?? 2", 1},  // the query is looked at without a visit
      {"v.x = v.y = q.a", 3},
      {"q.name == 'x'", 1},      // texts are looked at without a visit
      {"q.f('a', 'b') * 2", 3},  // and so are the literals of a call
  };
  MolangNames names;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    const MolangProgram program = compile(c.source, names);
    ASSERT_NE(program.direct_root(), nullptr);
    EXPECT_EQ(program.direct_steps(), c.steps);
  }
}

// Parts laid out by hand, as for a packed call with more arguments than its function reads: the
// direct form does not drop them, so such a call keeps the flat run.
TEST(MolangDirectCode, CallsWithExtraArgumentsKeepTheFlatRun) {
  for (const std::uint32_t given : {1u, 2u}) {
    SCOPED_TRACE(given);
    MolangProgramParts parts;
    parts.nodes = {
        MolangExpr::make_call(MolangExprKind::kMathCall,
                              static_cast<std::uint8_t>(MathFunction::kAbs), 0, 0, given),
        MolangExpr::make_leaf(MolangExprKind::kQuery, 0), MolangExpr::make_const(3.0)};
    parts.links = {1, 2, 0};
    parts.statements = {{MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex}};
    parts.top_first = 2;
    parts.top_count = 1;
    parts.node_count = 3;
    parts.single_expression = true;
    EXPECT_EQ(build_direct_code(parts).has_value(), given == 1);
  }
}

// The builder gives up as soon as the form would have too many nodes, before it goes deeper:
// a chain far deeper than any stack holds ends at once.
TEST(MolangDirectCode, GivesUpOnDeepTreesAtOnce) {
  constexpr std::uint32_t kDepth = 1'000'000;
  MolangProgramParts parts;
  for (std::uint32_t i = 0; i < kDepth; ++i) {
    parts.nodes.push_back(MolangExpr::make_unary(MolangExprKind::kNeg, 0, i + 1));
  }
  parts.nodes.push_back(MolangExpr::make_leaf(MolangExprKind::kQuery, 0));
  parts.links = {0};
  parts.statements = {{MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex}};
  parts.top_count = 1;
  parts.node_count = kDepth + 1;
  parts.single_expression = true;
  EXPECT_FALSE(build_direct_code(parts).has_value());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
