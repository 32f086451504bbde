#pragma once
// How many steps one run of a program can take, found without running it. A run that needs
// more than kMolangStepsPerEvaluation steps aborts and gives 0.0, which no interval accounts
// for: math.die_roll(5000, 1, 1) has the interval [5000, 5000] yet always evaluates to 0. A
// load-time check that relies on an interval asks for it through finishing_expression_interval,
// which answers only for programs whose every run finishes.
//
//   if (std::optional<Interval> weight = finishing_expression_interval(no_ranges, program)) ...
#include <cstdint>
#include <optional>

#include "molang/interval.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Whether the node is a die_roll or die_roll_integer call, whose rolls each cost a step beyond
// the node's own, so that its program's steps are not bounded by its node count.
bool rolls_dice(const MolangExpr& node);

// An upper bound on the steps of one run: every node of the program once (statements never
// repeat) plus, for every die_roll and die_roll_integer call, reachable or not, the most rolls
// its count argument can ask for. Nothing when a roll count has no interval.
std::optional<std::uint64_t> molang_step_bound(const VariableRanges& source,
                                               const MolangProgram& program);

// plain_expression_interval, but nothing unless every run of the program finishes within
// kMolangStepsPerEvaluation steps.
std::optional<Interval> finishing_expression_interval(const VariableRanges& source,
                                                      const MolangProgram& program);

}  // namespace brisklume
