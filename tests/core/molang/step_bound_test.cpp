// Step bounds: an interval is only promised for programs whose every run finishes, checked
// against what the evaluator does at the edge of the step budget.
#include "molang/step_bound.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

MolangProgram compile(const std::string& source, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult result =
      compile_molang(source, names, MolangOptions{.query_filter = {}, .strict = false}, warnings);
  EXPECT_TRUE(result.ok()) << source;
  return result.ok() ? result.take_program() : MolangProgram();
}

TEST(MolangStepBound, IntervalsOnlyForProgramsThatFinish) {
  struct Case {
    std::string source;
    std::optional<std::uint64_t> bound;
    std::optional<Interval> interval;
    bool aborts = false;  // every run runs out of steps
  };
  const std::vector<Case> cases = {
      {"1.5", 1, Interval{1.5, 1.5}},
      {"math.die_roll(2, 1, 6)", 6, Interval{2, 12}},
      // The call and its three arguments take four steps, so 1996 rolls are the most that fit.
      {"math.die_roll(1996, 1, 1)", 2000, Interval{1996, 1996}},
      {"math.die_roll(1997, 1, 1)", 2001, std::nullopt, true},
      {"math.die_roll_integer(2000, 1, 1)", 2004, std::nullopt, true},
      {"math.die_roll(5000, 0.5, 0.5) * 0", 5006, std::nullopt, true},
      {"math.die_roll(9999999999, 1, 1)", 4 + std::uint64_t{4294967295}, std::nullopt, true},
      {"math.die_roll(-5, 1, 1)", 5, Interval{0, 0}},
      // Unreachable rolls count: the bound holds for any run without looking at conditions.
      {"0 ? math.die_roll(3000, 1, 1) : 2", 3007, std::nullopt},
      {"math.die_roll(q.count, 1, 1)", std::nullopt, std::nullopt},
      {"math.die_roll(1000, 1, 1) + math.die_roll(999, 1, 1)", 2008, std::nullopt, true},
      {"math.die_roll(990, 1, 1) + math.die_roll(990, 1, 1)", 1989, Interval{1980, 1980}},
  };
  const NullQueryHost no_ranges;
  for (const Case& c : cases) {
    MolangNames names;
    const MolangProgram program = compile(c.source, names);
    EXPECT_EQ(molang_step_bound(no_ranges, program), c.bound) << c.source;
    const std::optional<Interval> interval = finishing_expression_interval(no_ranges, program);
    EXPECT_EQ(interval, c.interval) << c.source;
    // Whatever the answer, the evaluator agrees with it.
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
      MolangScope scope(names.count(MolangNameTable::kTemps),
                        names.count(MolangNameTable::kQueries));
      MolangEvalState state{.scope = scope, .seed_word1 = seed};
      const MolangRunResult run = run_program(state, kEmptyMolangHost, program);
      if (interval) {
        EXPECT_FALSE(run.aborted) << c.source;
        EXPECT_GE(run.value, interval->lo) << c.source;
        EXPECT_LE(run.value, interval->hi) << c.source;
      }
      EXPECT_EQ(run.aborted, c.aborts) << c.source;
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
