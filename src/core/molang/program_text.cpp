/*
 * Prints a compiled program by recursive descent, with every method appending to one shared
 * string. Statements print their expressions through node, which recurses into operands and
 * arguments, and blocks lead back to the statement list. Brackets are split between methods: node
 * or open writes the opening one, and children or arguments writes the closing one, so each
 * opening needs exactly one of those two calls after it.
 */
#include "molang/program_text.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "molang/function_table.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"

namespace brisklume {

namespace {

// Indexed by the op number of a kBinary node, so the order must match that numbering: op 0 prints
// "+" and op 5 prints "<".
constexpr std::array<std::string_view, kMolangBinaryOpCount> kOperatorTexts{
    "+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};

class Describer {
 public:
  explicit Describer(const MolangProgram& program) : program_(program) {}

  // Serves both the top level and block bodies. The separator goes before each statement but the
  // first, so an empty body prints as "{}".
  void statements(std::span<const MolangIndex> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += "; ";
      statement(program_.statement(list[i]));
    }
  }

  std::string out;

 private:
  void statement(const MolangStatement& statement) {
    switch (statement.kind) {
      case MolangStatementKind::kExpr:
        node(statement.expr);
        break;
      case MolangStatementKind::kReturn:
        out += "return ";
        node(statement.expr);
        break;
      case MolangStatementKind::kBlock:
        block(statement);
        break;
      case MolangStatementKind::kIf:
        out += "if ";
        node(statement.expr);
        out += ' ';
        block(statement);
        if (statement.else_statement != kMolangNoIndex) {
          out += " else ";
          // The parameter hides the method of the same name, hence this->. An else that is itself
          // an if prints as "else if c {...}".
          this->statement(program_.statement(statement.else_statement));
        }
        break;
    }
  }

  void block(const MolangStatement& statement) {
    out += '{';
    statements(program_.body(statement));
    out += '}';
  }

  void name(char table, std::uint16_t id) {
    out += table;
    out += std::to_string(id);
  }

  // Leaves the bracket open and adds no blank after the head; the blank comes from the first
  // child.
  void open(std::string_view head) {
    out += '(';
    out += head;
  }

  // Writes a blank before each child and then closes the bracket, so open("-") followed by one
  // constant child 2 gives "(- 2)".
  void children(std::initializer_list<MolangIndex> indexes) {
    for (MolangIndex index : indexes) {
      out += ' ';
      node(index);
    }
    out += ')';
  }

  void node(MolangIndex index) {
    const MolangExpr& expr = program_.node(index);
    switch (expr.kind) {
      case MolangExprKind::kConst:
        // NaN and the infinities get fixed words here, so append_float_text is given finite values
        // only. The sign of a NaN is not shown.
        if (std::isnan(expr.value())) {
          out += "nan";
        } else if (std::isinf(expr.value())) {
          out += expr.value() > 0 ? "inf" : "-inf";
        } else {
          append_float_text(out, expr.value());
        }
        break;
      case MolangExprKind::kStr:
        name('s', expr.name_id);
        break;
      case MolangExprKind::kVar:
        name('v', expr.name_id);
        break;
      case MolangExprKind::kTemp:
        name('t', expr.name_id);
        break;
      case MolangExprKind::kQuery:
        name('q', expr.name_id);
        break;
      case MolangExprKind::kQueryCall:
        // The bracket tells a call from a plain query: a call without arguments prints "(q0)", the
        // plain query "q0".
        out += '(';
        name('q', expr.name_id);
        arguments(expr);
        break;
      case MolangExprKind::kNeg:
        open("-");
        children({expr.operand()});
        break;
      case MolangExprKind::kNot:
        open("!");
        children({expr.operand()});
        break;
      case MolangExprKind::kBinary:
        open(checked_at(kOperatorTexts, expr.op));
        children({expr.left(), expr.right()});
        break;
      case MolangExprKind::kStrCompare:
        // Op 1 means equal; any other value prints as unequal.
        open(expr.op == 1 ? "s==" : "s!=");
        children({expr.left(), expr.right()});
        break;
      case MolangExprKind::kConditional:
        open("?");
        children({expr.condition(), expr.then_branch(), expr.else_branch()});
        break;
      case MolangExprKind::kCoalesce:
        open("??");
        children({expr.left(), expr.right()});
        break;
      case MolangExprKind::kAssignVar:
      case MolangExprKind::kAssignTemp:
        out += '(';
        // The target is an id in the node itself, not a child, so only the assigned value goes
        // through children.
        name(expr.kind == MolangExprKind::kAssignVar ? 'v' : 't', expr.name_id);
        out += '=';
        children({expr.operand()});
        break;
      case MolangExprKind::kMathCall:
        open("math.");
        // Added straight after the prefix so that the two read as one word, as in "(math.abs".
        out += math_function_info(static_cast<MathFunction>(expr.op)).name;
        arguments(expr);
        break;
    }
  }

  void arguments(const MolangExpr& call) {
    for (MolangIndex argument : program_.arguments(call)) {
      out += ' ';
      node(argument);
    }
    out += ')';
  }

  const MolangProgram& program_;
};

}  // namespace

std::string describe_molang_program(const MolangProgram& program) {
  Describer describer(program);
  describer.statements(program.statements());
  // A member of a local object is not moved implicitly on return, so without std::move the text
  // would be copied.
  return std::move(describer.out);
}

}  // namespace brisklume
