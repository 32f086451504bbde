// Which programs get a direct form: small ones whose flat form runs straight through. That a
// direct run gives what the tree walk gives is checked with the flat form's runs, which take the
// direct form wherever a program has one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang/direct_code.hpp"

namespace brisklume {
namespace {

MolangProgram compile(const std::string& source, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  const MolangOptions options{.query_filter = QueryFilter::all(), .strict = false};
  MolangCompileResult result = compile_molang(source, names, options, warnings);
  EXPECT_TRUE(result) << source;
  return result ? result.take_program() : MolangProgram();
}

TEST(MolangDirectCode, SmallStraightProgramsGetOne) {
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
      {"math.clamp(q.a)", true},   // missing arguments laid out as zeros
      {"math.abs(q.a, 3)", true},  // the compiler drops extra arguments
      {"math.random(0, 1) - math.random(2, 3)", true},
      {"math.hermite_blend(math.clamp(q.a / 30, 0, 1))", true},
      {"q.a * 2 + v.x * 3", true},         // three operators: the most a direct form has
      {"q.a * 2 + v.x * 3 - q.b", false},  // four
      {"1.5", false},                      // a constant program is read at once
      {"q.a", false},                      // so are lone leaves
      {"v.x", false},
      {"q.a && v.x", false},
      {"q.a ? 1 : 2", false},
      {"q.a ?? 2", false},
      {"v.x = q.a * 2", false},
      {"t.x * 2", false},
      {"q.f(1) * 2", false},
      {"q.name == 'x'", false},
      {"v.x = 1; return v.x * 2;", false},
      {"math.die_roll(1, 1, 2) * 2", false},
  };
  MolangNames names;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    const MolangProgram program = compile(c.source, names);
    EXPECT_EQ(program.direct_root() != nullptr, c.direct);
    if (program.direct_root() != nullptr) {
      // Every run of a straight program visits all its nodes: the flat form's bound.
      EXPECT_EQ(program.direct_steps(), program.flat_step_bound());
    }
  }
}

// Operations laid out by hand, as for a packed call with more arguments than its function reads:
// a dropped leaf is skipped, but a dropped node would not be worked out at all (and this one
// draws a random number), so such a program keeps the flat run.
TEST(MolangDirectCode, DropsOnlyLeafArguments) {
  using Code = MolangFlatOpCode;
  const auto op = [](MolangFlatOpCode code, std::uint32_t steps, std::uint32_t target = 0) {
    return MolangFlatOp{.code = code, .steps = steps, .target = target};
  };
  const MolangFlatOp abs = op(molang_flat_math_code(MathFunction::kAbs), 1, 2);
  const MolangFlatOp random = op(molang_flat_math_code(MathFunction::kRandom), 1, 2);
  const std::vector<MolangFlatOp> leaf_dropped{op(Code::kQuery, 1), op(Code::kConst, 1),
                                               op(Code::kPop, 0), abs, op(Code::kReturn, 0)};
  const std::optional<MolangDirectCode> direct = build_direct_code(leaf_dropped);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->nodes.size(), 1u);
  EXPECT_EQ(direct->steps, 3u);
  EXPECT_EQ(direct->nodes[0].operands[0].source, MolangDirectSource::kQuery);

  const std::vector<MolangFlatOp> node_dropped{
      op(Code::kQuery, 1), op(Code::kConst, 1), op(Code::kConst, 1), random, op(Code::kPop, 0), abs,
      op(Code::kReturn, 0)};
  EXPECT_FALSE(build_direct_code(node_dropped).has_value());
}

}  // namespace
}  // namespace brisklume
