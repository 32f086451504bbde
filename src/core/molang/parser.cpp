/*
 * Turns a Molang token list into expression nodes, statements and link runs, then hands them to
 * finish_program. Control descends from statement lists through conditionals, coalescing and
 * binary operators to primaries, where names are resolved and may recurse into expressions for
 * arguments and assigned values. Lists under construction share one pending stack: a method
 * remembers its size as a mark and later takes or drops what lies above it. Errors leave by
 * exception and are caught in parse_molang, while lenient name problems become warnings with
 * replacement nodes.
 */
#include "molang/parser.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "molang/function_table.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace molang_parse {

namespace {

// Precedence of a binary operator token (higher binds tighter), or -1 for any other token.
int binary_level(MolangTokenKind kind) {
  switch (kind) {
    case MolangTokenKind::kOrOr:
      return 0;
    case MolangTokenKind::kAndAnd:
      return 1;
    case MolangTokenKind::kEqEq:
    case MolangTokenKind::kNe:
      return 2;
    case MolangTokenKind::kLt:
    case MolangTokenKind::kLe:
    case MolangTokenKind::kGt:
    case MolangTokenKind::kGe:
      return 3;
    case MolangTokenKind::kPlus:
    case MolangTokenKind::kMinus:
      return 4;
    case MolangTokenKind::kStar:
    case MolangTokenKind::kSlash:
    case MolangTokenKind::kPercent:
      return 5;
    // The coalescing token also gets -1, so parse_binary stops in front of it and leaves it to
    // parse_coalesce.
    default:
      return -1;
  }
}

// The strict profile compares a string literal only with operands of these kinds; a variable or a
// number beside it is refused.
bool is_string_comparable(MolangExprKind kind) {
  return kind == MolangExprKind::kStr || kind == MolangExprKind::kQuery ||
         kind == MolangExprKind::kQueryCall;
}

}  // namespace

void MolangParser::parse(MolangProgramParts& parts) {
  // Parsing fills the scratch lists and comes before the clears, so a failure thrown here leaves
  // parts as it was.
  const ProgramList program = parse_program(MolangTokenKind::kEnd);
  LinkRun top = program.run;
  parts.nodes.clear();
  parts.statements.clear();
  parts.links.clear();
  parts.query_ids.clear();
  parts.variable_ids.clear();
  parts.uses_randomness = false;
  parts.serial = 0;
  parts.single_expression = false;
  // An empty source, or one of semicolons only, becomes the expression 0. The pending list is
  // empty again after parse_program, so take_links(0) yields exactly this one statement.
  if (top.count == 0) {
    const MolangIndex zero = add_zero();
    pending_.push_back(add_statement({MolangStatementKind::kExpr, zero, 0, 0, kMolangNoIndex}));
    top = take_links(0);
    parts.single_expression = true;
  } else {
    // A trailing semicolon decides: "1" is a single expression, "1;" is not, and neither is
    // "return 1". Leading semicolons make no difference, since parse_program skips them.
    parts.single_expression = top.count == 1 &&
                              statements_[links_[top.first]].kind == MolangStatementKind::kExpr &&
                              !program.followed_by_semi;
  }
  finish_program(nodes_, statements_, links_, top, parts);
  // The count follows the grammar, not the size of nodes_: "1 ? 2" counts 3, for two numbers and
  // the question mark, but stores 4 nodes, because the zero filled in for the else branch is not
  // counted.
  parts.node_count = saturate_cast<std::uint32_t>(node_counter_);
}

MolangParser::ProgramList MolangParser::parse_program(MolangTokenKind terminator) {
  // Entries below the mark belong to enclosing lists that are still open. Nested lists push above
  // them and remove their own entries first, so the run taken at the end is contiguous and in
  // source order.
  const std::size_t mark = pending_.size();
  while (eat(MolangTokenKind::kSemi)) {
  }
  bool followed = false;
  while (!at(terminator)) {
    const MolangIndex statement = parse_statement();
    pending_.push_back(statement);
    followed = eat(MolangTokenKind::kSemi);
    while (eat(MolangTokenKind::kSemi)) {
    }
    // Without a semicolon a statement must be the last one, unless it ends in a block: "{1;} 2"
    // goes on, while "1 2" leaves the loop and fails in expect.
    if (!followed && !block_like(statement)) break;
  }
  expect(terminator);
  return {take_links(mark), followed};
}

MolangIndex MolangParser::parse_statement() {
  // Only a return that starts a statement is handled here; inside an expression resolve_name
  // rejects it. The value raises the counters in parse_expression, so this path has no enter of
  // its own.
  if (at(MolangTokenKind::kName) && current().text == "return") {
    advance();
    count_node();
    const MolangIndex value = parse_expression();
    return add_statement({MolangStatementKind::kReturn, value, 0, 0, kMolangNoIndex});
  }
  if (at(MolangTokenKind::kLBrace)) {
    const LinkRun body = parse_block();
    return add_statement(
        {MolangStatementKind::kBlock, kMolangNoIndex, body.first, body.count, kMolangNoIndex});
  }
  // The counters stay raised until the statement ends, so a chain of else branches, each a nested
  // parse_statement call, is bounded by the depth limit.
  enter();
  // Parsing stops before a question mark so that two tokens can choose the form: "?" followed by
  // "{" makes an if statement, anything else goes to parse_conditional_tail with the finished
  // condition.
  const MolangIndex condition = parse_coalesce();
  MolangIndex statement;
  if (at(MolangTokenKind::kQuestion) && next_kind() == MolangTokenKind::kLBrace) {
    advance();
    count_node();
    const LinkRun body = parse_block();
    MolangIndex otherwise = kMolangNoIndex;
    if (eat(MolangTokenKind::kColon)) otherwise = parse_statement();
    statement =
        add_statement({MolangStatementKind::kIf, condition, body.first, body.count, otherwise});
  } else {
    const MolangIndex value = parse_conditional_tail(condition);
    statement = add_statement({MolangStatementKind::kExpr, value, 0, 0, kMolangNoIndex});
  }
  leave();
  return statement;
}

LinkRun MolangParser::parse_block() {
  expect(MolangTokenKind::kLBrace);
  enter();
  count_node();
  // The nested call consumes the closing brace, or fails when the source ends without it.
  const LinkRun body = parse_program(MolangTokenKind::kRBrace).run;
  leave();
  return body;
}

// Parentheses, call arguments, assigned values and conditional branches come through here, so each
// such nesting costs one depth and one level until it is finished.
MolangIndex MolangParser::parse_expression() {
  enter();
  const MolangIndex result = parse_conditional_tail(parse_coalesce());
  leave();
  return result;
}

MolangIndex MolangParser::parse_coalesce() {
  MolangIndex left = parse_binary(0);
  const std::uint64_t saved_level = level_;
  while (eat(MolangTokenKind::kCoalesce)) {
    count_node();
    raise_level();
    const MolangIndex right = parse_binary(0);
    left = add(MolangExpr::make_pair(MolangExprKind::kCoalesce, 0, left, right));
  }
  level_ = saved_level;
  return left;
}

// Branches are full expressions, so conditionals group to the right and a colon goes to the
// innermost open one. In "1 ? 2 ? 3 : 4" the inner conditional takes the 4 and the outer one gets
// 0 as its else value.
MolangIndex MolangParser::parse_conditional_tail(MolangIndex condition) {
  if (!eat(MolangTokenKind::kQuestion)) return condition;
  count_node();
  const MolangIndex then_branch = parse_expression();
  const MolangIndex else_branch = eat(MolangTokenKind::kColon) ? parse_expression() : add_zero();
  return add(MolangExpr::make_conditional(condition, then_branch, else_branch));
}

// Precedence climbing: the right operand is parsed with a minimum one above the operator's own
// level, so equal operators group to the left. In "8 - 3 - 2" the inner call has minimum 5 and
// stops at the second minus, giving (8 - 3) - 2; in "1 + 2 * 3" it accepts the star.
MolangIndex MolangParser::parse_binary(int minimum_level) {
  MolangIndex left = parse_primary();
  const std::uint64_t saved_level = level_;
  for (;;) {
    const MolangTokenKind op = current().kind;
    const int level = binary_level(op);
    if (level < 0 || level < minimum_level) break;
    advance();
    // The level stays raised for the rest of the loop because each further operator makes the
    // left-leaning tree one taller. The statement "1 + 2 + 3" starts at level 1 and reaches 3 at
    // its second plus, although the recursion is no deeper there.
    raise_level();
    const MolangIndex right = parse_binary(level + 1);
    count_node();
    left = build_binary(op, left, right);
  }
  level_ = saved_level;
  return left;
}

MolangIndex MolangParser::build_binary(MolangTokenKind op, MolangIndex left, MolangIndex right) {
  const bool equality = op == MolangTokenKind::kEqEq || op == MolangTokenKind::kNe;
  const MolangExprKind left_kind = nodes_[left].kind;
  const MolangExprKind right_kind = nodes_[right].kind;
  // One literal side is enough to select the string comparison; two queries compared with each
  // other stay an ordinary binary node. Strict compiles accept 'abc' == q.x but refuse 'abc' ==
  // v.x.
  if (equality && (left_kind == MolangExprKind::kStr || right_kind == MolangExprKind::kStr)) {
    if (options_.strict && !(is_string_comparable(left_kind) && is_string_comparable(right_kind))) {
      fail(MolangErrorKind::kStringUse, std::string(kMolangStringCompareMessage));
    }
    const std::uint8_t code = op == MolangTokenKind::kEqEq ? 1 : 0;
    return add(MolangExpr::make_pair(MolangExprKind::kStrCompare, code, left, right));
  }
  // The code is computed from the token's enum value, so reordering MolangTokenKind changes the
  // codes stored in programs.
  const auto code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(op) - 3);
  return add(MolangExpr::make_pair(MolangExprKind::kBinary, code, left, right));
}

MolangIndex MolangParser::parse_primary() {
  if (eat(MolangTokenKind::kMinus)) {
    // A prefix sign covers the next primary only, so "-1 + 2" is (-1) + 2. Runs of signs recurse
    // through parse_unary_operand and are bounded by the depth limit.
    const MolangIndex operand = parse_unary_operand();
    return add(MolangExpr::make_unary(MolangExprKind::kNeg, 0, operand));
  }
  if (eat(MolangTokenKind::kNot)) {
    const MolangIndex operand = parse_unary_operand();
    return add(MolangExpr::make_unary(MolangExprKind::kNot, 0, operand));
  }
  // A leading plus is dropped without a node or a count.
  eat(MolangTokenKind::kPlus);
  const MolangToken token = current();
  advance();
  switch (token.kind) {
    case MolangTokenKind::kNum:
      count_node();
      return add(MolangExpr::make_const(token.number));
    case MolangTokenKind::kStr: {
      count_node();
      const std::uint16_t id = intern(MolangNameTable::kStrings, token.text);
      return add(MolangExpr::make_leaf(MolangExprKind::kStr, id));
    }
    case MolangTokenKind::kLParen: {
      // Parentheses leave no node behind, so build_binary still recognises a string literal inside
      // them.
      const MolangIndex inner = parse_expression();
      expect(MolangTokenKind::kRParen);
      return inner;
    }
    case MolangTokenKind::kName:
      count_node();
      return resolve_name(token.text);
    default:
      // The End token arrives here too, because advance does not move past it: "1 +" fails as an
      // unexpected token.
      fail_unexpected("unexpected ", token);
  }
}

MolangIndex MolangParser::parse_unary_operand() {
  enter();
  count_node();
  const MolangIndex operand = parse_primary();
  leave();
  return operand;
}

// Parses an optional "(" argument list ")" onto the pending list and returns where it starts.
std::size_t MolangParser::parse_call_arguments() {
  const std::size_t mark = pending_.size();
  // No parentheses and "()" give the same result, a mark with nothing pending above it. The caller
  // must take or drop whatever does lie above the mark.
  if (!eat(MolangTokenKind::kLParen)) return mark;
  if (eat(MolangTokenKind::kRParen)) return mark;
  for (;;) {
    const MolangIndex argument = parse_expression();
    pending_.push_back(argument);
    if (eat(MolangTokenKind::kComma)) continue;
    expect(MolangTokenKind::kRParen);
    break;
  }
  // The arguments are counted after the whole list is read, so an error inside it is reported
  // first. With a limit of 4, four arguments pass and five fail.
  if (pending_.size() - mark > limits_.call_arguments) {
    fail_limit(MolangErrorKind::kTooManyArguments, "more than ", limits_.call_arguments,
               " arguments in one call");
  }
  return mark;
}

// --- names: what each dotted name stands for, and the warnings (or, in the strict profile, the
// errors) of names the parser cannot resolve ---

namespace {

// "`<name>` takes <expected> arguments, got <count>".
[[gnu::noinline, gnu::cold]] std::string arity_message(std::string_view name,
                                                       const MathFunctionInfo& info,
                                                       std::size_t count) {
  std::string expected = std::to_string(info.min_arguments);
  if (info.max_arguments != info.min_arguments) {
    expected += " to " + std::to_string(info.max_arguments);
  }
  return name_message("", name, " takes " + expected + " arguments, got " + std::to_string(count));
}

}  // namespace

// Splits at the first dot only, so "q.a.b" has root "q" and rest "a.b". An empty rest means either
// no dot or nothing after it. Roots are compared as they stand, without case folding.
MolangIndex MolangParser::resolve_name(std::string_view whole) {
  const std::size_t dot = whole.find('.');
  const std::string_view root = whole.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? "" : whole.substr(dot + 1);
  if (root == "q" || root == "query") {
    return rest.empty() ? unknown_name(whole) : parse_query(whole, rest);
  }
  if (root == "v" || root == "variable") {
    return rest.empty() ? unknown_name(whole)
                        : parse_variable_reference(MolangNameTable::kVariables, whole, rest);
  }
  if (root == "t" || root == "temp") {
    return rest.empty() ? unknown_name(whole)
                        : parse_variable_reference(MolangNameTable::kTemps, whole, rest);
  }
  if (root == "c" || root == "context") {
    return rest.empty() ? unknown_name(whole) : context_reference(whole, rest);
  }
  if (root == "math") return parse_math_call(whole, rest);
  if (rest.empty() && root == "true") return add(MolangExpr::make_const(1.0));
  if (rest.empty() && root == "false") return add(MolangExpr::make_const(0.0));
  // These words fail in the lenient profile as well, since no replacement value is tried for them.
  if (root == "loop" || root == "break" || root == "return" || root == "for_each" ||
      root == "continue") {
    fail(MolangErrorKind::kUnsupported, name_message("unsupported ", whole));
  }
  return rest.empty() ? unknown_name(whole) : unknown_root(whole, whole);
}

MolangIndex MolangParser::parse_query(std::string_view whole, std::string_view query_name) {
  // The filter is asked before interning, so a refused query gets no id. Its arguments are still
  // parsed, to move past them, and then dropped from the pending list; names inside them are
  // interned and diagnosed as usual.
  if (!options_.query_filter.allows(query_name)) {
    report_name_diagnostic(MolangWarningKind::kUnknownQuery, whole,
                           name_message("", whole, " is not available here"));
    pending_.resize(parse_call_arguments());
    return add_zero();
  }
  const std::uint16_t id = intern(MolangNameTable::kQueries, query_name);
  const std::size_t mark = parse_call_arguments();
  if (pending_.size() == mark) return add(MolangExpr::make_leaf(MolangExprKind::kQuery, id));
  const LinkRun arguments = take_links(mark);
  return add(
      MolangExpr::make_call(MolangExprKind::kQueryCall, 0, id, arguments.first, arguments.count));
}

MolangIndex MolangParser::parse_variable_reference(MolangNameTable table, std::string_view whole,
                                                   std::string_view variable_name) {
  if (variable_name.empty()) return unknown_name(whole);
  // Only a new name can hit the limit, and both tables share it: with 40 variables and 24 temps
  // the strict limit of 64 is full, yet known names still compile. The test must precede intern,
  // because a name cannot be taken out again.
  if (options_.strict && !names_.find(table, variable_name) &&
      names_.count(MolangNameTable::kVariables) + names_.count(MolangNameTable::kTemps) >=
          limits_.variables) {
    fail_limit(MolangErrorKind::kTooManyVariables, "more than ", limits_.variables, " variables");
  }
  const std::uint16_t id = intern(table, variable_name);
  const bool is_variable = table == MolangNameTable::kVariables;
  if (eat(MolangTokenKind::kAssign)) {
    count_node();
    // The value reaches as far as an expression can, so "1 + v.x = 2 + 3" adds 1 to the assignment
    // of 5, and "v.x = v.y = 1" assigns from the right.
    const MolangIndex value = parse_expression();
    return add(MolangExpr::make_unary(
        is_variable ? MolangExprKind::kAssignVar : MolangExprKind::kAssignTemp, id, value));
  }
  return add(MolangExpr::make_leaf(is_variable ? MolangExprKind::kVar : MolangExprKind::kTemp, id));
}

MolangIndex MolangParser::parse_math_call(std::string_view whole, std::string_view function_name) {
  const std::optional<MathFunction> function = find_math_function(function_name);
  if (!function) return unknown_function(whole);
  const MathFunctionInfo& info = math_function_info(*function);
  const std::size_t mark = parse_call_arguments();
  const std::size_t count = pending_.size() - mark;
  // In the strict profile the report throws, so the repair below is lenient only. A function
  // taking 2 to 3 arguments would keep the first 3 of 5, or get one zero after a single argument.
  if (count < info.min_arguments || count > info.max_arguments) {
    report_name_diagnostic(MolangWarningKind::kWrongArgumentCount, whole,
                           arity_message(whole, info, count));
    // Lenient: keep what fits and fill the rest with zeros.
    if (count > info.max_arguments) pending_.resize(mark + info.max_arguments);
    while (pending_.size() - mark < info.min_arguments) pending_.push_back(add_zero());
  }
  const LinkRun arguments = take_links(mark);
  return add(MolangExpr::make_call(MolangExprKind::kMathCall, static_cast<std::uint8_t>(*function),
                                   0, arguments.first, arguments.count));
}

MolangIndex MolangParser::unknown_function(std::string_view whole) {
  report_name_diagnostic(MolangWarningKind::kUnknownFunction, whole,
                         name_message("unknown function ", whole));
  pending_.resize(parse_call_arguments());
  return add_zero();
}

MolangIndex MolangParser::unknown_name(std::string_view whole) {
  // A following parenthesis makes this a call, whose arguments have to be consumed too. Otherwise
  // a bare name such as "foo" reads as 0, and "foo = 3" is just 3.
  if (at(MolangTokenKind::kLParen)) return unknown_function(whole);
  report_name_diagnostic(MolangWarningKind::kUnknownName, whole,
                         name_message("unknown name ", whole));
  // Lenient: an assignment to the unknown name keeps only its value.
  if (eat(MolangTokenKind::kAssign)) return parse_expression();
  return add_zero();
}

// In the lenient profile "foo.bar" becomes the variable of that full name, the same one as
// "v.foo.bar". The warning carries variable_name rather than whole, so "c.x" and "context.x" share
// a single warning.
MolangIndex MolangParser::unknown_root(std::string_view whole, std::string_view variable_name) {
  if (at(MolangTokenKind::kLParen)) return unknown_function(whole);
  report_name_diagnostic(MolangWarningKind::kUnknownRoot, variable_name,
                         name_message("unknown root in ", whole));
  return parse_variable_reference(MolangNameTable::kVariables, whole, variable_name);
}

// The context roots are unknown roots whose variable name is "context." and the rest, so that
// "c.x" and "context.x" name the same variable.
MolangIndex MolangParser::context_reference(std::string_view whole, std::string_view rest) {
  std::string variable_name = "context.";
  variable_name += rest;
  return unknown_root(whole, variable_name);
}

// Throws in the strict profile, so callers go on to their replacements only in the lenient one.
// There the message is unused and the warning keeps just the kind and the name.
void MolangParser::report_name_diagnostic(MolangWarningKind kind, std::string_view name,
                                          std::string message) {
  if (options_.strict) {
    MolangErrorKind error_kind = MolangErrorKind::kUnknownFunction;
    switch (kind) {
      case MolangWarningKind::kUnknownFunction:
        error_kind = name.starts_with("math.") ? MolangErrorKind::kUnknownMathFunction
                                               : MolangErrorKind::kUnknownFunction;
        break;
      case MolangWarningKind::kUnknownQuery:
        error_kind = MolangErrorKind::kNotAvailable;
        break;
      case MolangWarningKind::kUnknownName:
        error_kind = MolangErrorKind::kUnknownName;
        break;
      case MolangWarningKind::kUnknownRoot:
        error_kind = MolangErrorKind::kUnknownRoot;
        break;
      case MolangWarningKind::kWrongArgumentCount:
        error_kind = MolangErrorKind::kArgumentCount;
        break;
    }
    fail(error_kind, std::move(message));
  }
  // The kind takes exactly one leading character, so the same name under two kinds gives two
  // different keys.
  const auto key = [](MolangWarningKind warning_kind, std::string_view warning_name) {
    std::string text(1, static_cast<char>(warning_kind));
    text += warning_name;
    return text;
  };
  if (!known_warnings_) {
    known_warnings_.emplace(0, names_.text_hash());
    // Seeding from the caller's list keeps warnings of earlier compiles from being added a second
    // time.
    for (const MolangWarning& warning : warnings_) {
      known_warnings_->insert(key(warning.kind, warning.name));
    }
  }
  if (known_warnings_->insert(key(kind, name)).second) {
    warnings_.push_back(MolangWarning{std::string(name), kind});
  }
}

}  // namespace molang_parse

std::optional<MolangError> parse_molang(const std::vector<MolangToken>& tokens, MolangNames& names,
                                        const MolangOptions& options,
                                        std::vector<MolangWarning>& warnings,
                                        const MolangLimits& limits, MolangParseScratch& scratch) {
  // Only ParseFailure becomes a returned error; other exceptions, such as a failed allocation,
  // pass through to the caller. The parser lives for one parse, so counters left raised by a throw
  // do not matter.
  try {
    molang_parse::MolangParser parser(tokens, names, options, warnings, limits, scratch);
    parser.parse(scratch.parts);
    return std::nullopt;
  } catch (molang_parse::ParseFailure& failure) {
    return std::move(failure.error);
  }
}

}  // namespace brisklume
