#pragma once
// The direct form of a small Molang expression: a tree in which every node is a function of
// its own, made at pack time for the operator or math function and for where each operand comes
// from. A run is one call of the root, which calls its child nodes and reads its constants,
// queries and variables in place: no dispatch per operation, no value stack and no frame beyond
// the few registers each function needs.
//
//   std::optional<MolangDirectCode> direct = build_direct_code(parts);   // in MolangProgram::pack
//   double value = run_direct_code(root, context);   // run_program, when the budget covers it
//
// Single expressions made of constants, queries, variables, negation, "!", the binary operators,
// "?:", "??" after a plain query, math calls that roll no dice, assignments to variables, text
// comparisons of string literals and queries, and query calls with only string literals as
// arguments get a direct form, and only small ones: every node is a call, and past a few of them
// the flat run, which folds leaves into its operations, is as fast. Runs take the steps the tree
// walk takes: the steps every run visits when it starts, and those of the side a node chooses
// ("&&", "||", "?:", "??") when it visits it. The values, the order in which operands are worked
// out and the random draws are those of the tree walk.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "molang/eval_context.hpp"
#include "molang/flat_program.hpp"
#include "molang/function_table.hpp"

namespace brisklume {

// The most nodes a direct form has.
inline constexpr std::size_t kMolangDirectMaxNodes = 3;

// Where an operand of a direct node comes from.
enum class MolangDirectSource : std::uint8_t { kConst, kQuery, kVar, kNode };
inline constexpr std::size_t kMolangDirectSourceCount = 4;

struct MolangDirectOperand {
  MolangDirectSource source = MolangDirectSource::kConst;
  std::uint16_t id = 0;     // kQuery, kVar: the query or variable id
  std::int32_t node = 0;    // kNode: where the child node lies, counted from this node
  double constant = 0.0;    // kConst
  std::uint32_t steps = 0;  // the steps of visiting it, with what of its subtree always is
};

struct MolangDirectNode;
using MolangDirectFunction = double (*)(const MolangDirectNode& node, MolangEvalContext& context);

struct MolangDirectNode {
  MolangDirectFunction function = nullptr;
  // Math: the arguments the call gave; text comparisons: 1 for "==", 0 for "!="; query calls:
  // the index of the call's node in the program.
  std::uint32_t given = 0;
  // Binary operators: left and right; negation and "!": the first; "?:": the condition and
  // the two branches; "??": the query and the right side; math: the values its function reads,
  // in order; assignments: the value, then the variable (its id); text comparisons: both sides,
  // a string literal (kConst, its string id) or a query; query calls: the query.
  std::array<MolangDirectOperand, kMathMaxArguments> operands{};
};

struct MolangDirectCode {
  std::vector<MolangDirectNode> nodes;  // children before their parents, the root last
  std::uint32_t steps = 0;              // the steps every run takes when it starts
};

// The direct form of a checked program, or nothing when it is not a single expression of the
// kinds above, is a lone leaf (run_program reads those at once) or needs more than
// kMolangDirectMaxNodes nodes.
std::optional<MolangDirectCode> build_direct_code(const MolangProgramParts& parts);
// The same into `code`, whose list keeps its room from one build to the next; false when there
// is no direct form.
bool build_direct_code(const MolangProgramParts& parts, MolangDirectCode& code);

inline double run_direct_code(const MolangDirectNode& root, MolangEvalContext& context) {
  return root.function(root, context);
}

}  // namespace brisklume
