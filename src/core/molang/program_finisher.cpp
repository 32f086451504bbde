/*
 * Walks a parsed program depth first from its top run and appends each statement, expression node
 * and link it meets to the output tables, rewriting indexes on the way. Statements lead to nodes
 * and to nested statement runs, and the whole recursion writes into the same output, so a slot is
 * taken before its children are visited and filled in afterwards. The id lists are only appended
 * to during the walk. finish_program starts the walk, then records where the top run landed and
 * puts the id lists in order.
 */
#include "molang/program_finisher.hpp"

#include <algorithm>
#include <string>

#include "molang/function_table.hpp"
#include "molang/parse_failure.hpp"

namespace brisklume::molang_parse {

namespace {

class ProgramFinisher {
 public:
  ProgramFinisher(const std::vector<MolangExpr>& nodes,
                  const std::vector<MolangStatement>& statements,
                  const std::vector<MolangIndex>& links, MolangProgramParts& out)
      : nodes_(nodes), statements_(statements), links_(links), out_(out) {}

  // Takes the whole run of link slots before copying its statements, because a nested block
  // appends its own run during the loop and would otherwise split this one. Starting from empty
  // links, a top run of two gets slots 0 and 1, and a three-statement block inside it gets 2 to 4.
  LinkRun copy_statements(LinkRun run) {
    const auto first = static_cast<std::uint32_t>(out_.links.size());
    out_.links.resize(out_.links.size() + run.count);
    for (std::uint32_t i = 0; i < run.count; ++i) {
      const MolangIndex copied = copy_statement(links_[run.first + i]);
      // Written by index after the recursion, since nested runs may have moved the storage of
      // out_.links.
      out_.links[first + i] = copied;
    }
    return {first, run.count};
  }

 private:
  MolangIndex copy_statement(MolangIndex old) {
    MolangStatement statement = statements_[old];
    const auto index = static_cast<MolangIndex>(out_.statements.size());
    // Holds the slot with the old indexes still in it, which puts the parent ahead of its
    // children. Edits go to the local copy, as a reference into the table would not survive its
    // growth.
    out_.statements.push_back(statement);
    switch (statement.kind) {
      case MolangStatementKind::kExpr:
      case MolangStatementKind::kReturn:
        statement.expr = copy_node(statement.expr, false);
        break;
      case MolangStatementKind::kBlock:
      case MolangStatementKind::kIf: {
        if (statement.kind == MolangStatementKind::kIf) {
          statement.expr = copy_node(statement.expr, false);
        }
        const LinkRun body = copy_statements({statement.body_first, statement.body_count});
        // Only the start of the run changes; the count is the same in both tables.
        statement.body_first = body.first;
        // The else part is a single statement index, so a chain of else-ifs recurses once per
        // link.
        if (statement.else_statement != kMolangNoIndex) {
          statement.else_statement = copy_statement(statement.else_statement);
        }
        break;
      }
    }
    out_.statements[index] = statement;
    return index;
  }

  // `string_allowed`: the node is a direct argument of a query call or a direct operand of a
  // string comparison, the only places where a string literal may stand.
  MolangIndex copy_node(MolangIndex old, bool string_allowed) {
    MolangExpr node = nodes_[old];
    if (node.kind == MolangExprKind::kStr && !string_allowed) {
      fail(MolangErrorKind::kStringUse, std::string(kMolangStringPlacementMessage));
    }
    const auto index = static_cast<MolangIndex>(out_.nodes.size());
    out_.nodes.push_back(node);
    switch (node.kind) {
      case MolangExprKind::kConst:
      case MolangExprKind::kStr:
      case MolangExprKind::kTemp:
        break;
      case MolangExprKind::kVar:
        // Repeats are let in here and removed at the end. Only reads are recorded: kAssignVar adds
        // nothing, so a variable that is assigned but not read stays out of variable_ids.
        out_.variable_ids.push_back(node.name_id);
        break;
      case MolangExprKind::kQuery:
        out_.query_ids.push_back(node.name_id);
        break;
      case MolangExprKind::kNeg:
      case MolangExprKind::kNot:
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        node.first = copy_node(node.operand(), false);
        break;
      case MolangExprKind::kBinary:
      case MolangExprKind::kCoalesce:
      case MolangExprKind::kStrCompare: {
        const bool operands_may_be_strings = node.kind == MolangExprKind::kStrCompare;
        // Left and right are copied in separate statements because C++ leaves the evaluation order
        // of function arguments open, and the order decides the index each child gets.
        const MolangIndex left = copy_node(node.left(), operands_may_be_strings);
        const MolangIndex right = copy_node(node.right(), operands_may_be_strings);
        node = MolangExpr::make_pair(node.kind, node.op, left, right);
        break;
      }
      case MolangExprKind::kConditional: {
        const MolangIndex condition = copy_node(node.condition(), false);
        const MolangIndex then_branch = copy_node(node.then_branch(), false);
        const MolangIndex else_branch = copy_node(node.else_branch(), false);
        // With three leaf children, a conditional at index 5 refers to 6, 7 and 8.
        node = MolangExpr::make_conditional(condition, then_branch, else_branch);
        break;
      }
      case MolangExprKind::kQueryCall:
      case MolangExprKind::kMathCall: {
        const bool is_query = node.kind == MolangExprKind::kQueryCall;
        if (is_query) {
          out_.query_ids.push_back(node.name_id);
        } else if (is_random_math_function(static_cast<MathFunction>(node.op))) {
          out_.uses_randomness = true;
        }
        const auto first = static_cast<std::uint32_t>(out_.links.size());
        const std::uint32_t count = node.argument_count();
        // The argument slots are taken together before any argument is copied, so the list of a
        // nested call lands behind this one.
        out_.links.resize(out_.links.size() + count);
        for (std::uint32_t i = 0; i < count; ++i) {
          const MolangIndex copied = copy_node(links_[node.first + i], is_query);
          out_.links[first + i] = copied;
        }
        node.first = first;
        break;
      }
    }
    // Replaces the placeholder, whose child indexes still pointed into the parser's tables.
    out_.nodes[index] = node;
    return index;
  }

  const std::vector<MolangExpr>& nodes_;
  const std::vector<MolangStatement>& statements_;
  const std::vector<MolangIndex>& links_;
  MolangProgramParts& out_;
};

// Sorting comes first because std::unique drops only adjacent repeats: 3, 1, 3 becomes 1, 3, 3 and
// then 1, 3.
void sort_unique(std::vector<std::uint16_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

void finish_program(const std::vector<MolangExpr>& nodes,
                    const std::vector<MolangStatement>& statements,
                    const std::vector<MolangIndex>& links, LinkRun top, MolangProgramParts& out) {
  // Reserving only saves reallocations; the copy keeps no reference across growth and does not
  // depend on it.
  out.nodes.reserve(nodes.size());
  out.statements.reserve(statements.size());
  out.links.reserve(links.size());
  ProgramFinisher finisher(nodes, statements, links, out);
  const LinkRun copied = finisher.copy_statements(top);
  out.top_first = copied.first;
  out.top_count = copied.count;
  sort_unique(out.query_ids);
  sort_unique(out.variable_ids);
}

}  // namespace brisklume::molang_parse
