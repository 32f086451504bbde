#include "molang/parser.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "molang/function_table.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// Carries the error that ends a compile out of the recursion; caught in parse_molang.
struct ParseFailure {
  MolangError error;
};

// The failure paths are kept out of line: the parser recurses once per nesting level, and
// message building inlined into every recursive frame would make each frame several times larger.
[[noreturn, gnu::noinline, gnu::cold]] void fail(MolangErrorKind kind, std::string message) {
  throw ParseFailure{MolangError{std::move(message), kind}};
}

// "<before><limit><after>", the message of a limit failure.
[[noreturn, gnu::noinline, gnu::cold]] void fail_limit(MolangErrorKind kind,
                                                       std::string_view before, std::uint32_t limit,
                                                       std::string_view after) {
  std::string message(before);
  message += std::to_string(limit);
  message += after;
  fail(kind, std::move(message));
}

// "<before>`<name>`<after>", the message of a name diagnostic.
[[gnu::noinline, gnu::cold]] std::string name_message(std::string_view before,
                                                      std::string_view name,
                                                      std::string_view after = {}) {
  std::string message(before);
  message += '`';
  message += name;
  message += '`';
  message += after;
  return message;
}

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

[[noreturn, gnu::noinline, gnu::cold]] void fail_unexpected(std::string_view before,
                                                            const MolangToken& found) {
  std::string message(before);
  message += molang_token_text(found);
  fail(MolangErrorKind::kUnexpected, std::move(message));
}

[[noreturn, gnu::noinline, gnu::cold]] void fail_expected(MolangTokenKind expected,
                                                          const MolangToken& found) {
  std::string message = "expected ";
  message += molang_token_kind_name(expected);
  message += ", found ";
  fail_unexpected(message, found);
}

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
    default:
      return -1;
  }
}

bool is_string_comparable(MolangExprKind kind) {
  return kind == MolangExprKind::kStr || kind == MolangExprKind::kQuery ||
         kind == MolangExprKind::kQueryCall;
}

// A run of links: a statement list or an argument list.
struct LinkRun {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class MolangParser {
 public:
  MolangParser(const std::vector<MolangToken>& tokens, MolangNames& names,
               const MolangOptions& options, std::vector<MolangWarning>& warnings,
               const MolangLimits& limits)
      : tokens_(tokens), names_(names), options_(options), warnings_(warnings), limits_(limits) {
    check(!tokens_.empty() && tokens_.back().kind == MolangTokenKind::kEnd,
          "Molang token list without End");
  }

  MolangProgramParts parse();

 private:
  // --- tokens ---
  const MolangToken& current() const { return tokens_[pos_]; }
  MolangTokenKind next_kind() const { return tokens_[std::min(pos_ + 1, tokens_.size() - 1)].kind; }
  bool at(MolangTokenKind kind) const { return current().kind == kind; }
  void advance() {
    if (pos_ + 1 < tokens_.size()) ++pos_;
  }
  bool eat(MolangTokenKind kind) {
    if (!at(kind)) return false;
    advance();
    return true;
  }
  void expect(MolangTokenKind kind) {
    if (eat(kind)) return;
    fail_expected(kind, current());
  }

  // --- counters ---
  void count_node() {
    if (++node_counter_ > limits_.nodes) {
      fail_limit(MolangErrorKind::kTooManyNodes, "more than ", limits_.nodes, " nodes");
    }
  }
  void raise_depth() {
    if (++depth_ > limits_.depth) {
      fail_limit(MolangErrorKind::kTooDeep, "nested deeper than ", limits_.depth, "");
    }
  }
  void raise_level() {
    if (++level_ > limits_.levels) {
      fail_limit(MolangErrorKind::kTooDeep, "more than ", limits_.levels, " levels of operators");
    }
  }
  void enter() {
    raise_depth();
    raise_level();
  }
  void leave() {
    --depth_;
    --level_;
  }

  // --- tables ---
  MolangIndex add(const MolangExpr& node) {
    nodes_.push_back(node);
    return static_cast<MolangIndex>(nodes_.size() - 1);
  }
  MolangIndex add_statement(const MolangStatement& statement) {
    statements_.push_back(statement);
    return static_cast<MolangIndex>(statements_.size() - 1);
  }
  MolangIndex add_zero() { return add(MolangExpr::make_const(0.0)); }
  // Moves the pending entries from `mark` on into the links.
  LinkRun take_links(std::size_t mark) {
    const LinkRun run{static_cast<std::uint32_t>(links_.size()),
                      static_cast<std::uint32_t>(pending_.size() - mark)};
    links_.insert(links_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark),
                  pending_.end());
    pending_.resize(mark);
    return run;
  }
  std::uint16_t intern(MolangNameTable table, std::string_view text) {
    const std::optional<std::uint16_t> id = names_.intern(table, text);
    if (!id) fail(MolangErrorKind::kTooManyNames, std::string(kMolangTooManyNamesMessage));
    return *id;
  }
  bool block_like(MolangIndex index) const {
    for (;;) {
      const MolangStatement& statement = statements_[index];
      if (statement.kind == MolangStatementKind::kBlock) return true;
      if (statement.kind != MolangStatementKind::kIf) return false;
      if (statement.else_statement == kMolangNoIndex) return true;
      index = statement.else_statement;
    }
  }

  // --- grammar ---
  struct ProgramList {
    LinkRun run;
    bool followed_by_semi = false;
  };
  ProgramList parse_program(MolangTokenKind terminator);
  MolangIndex parse_statement();
  LinkRun parse_block();
  MolangIndex parse_expression();
  MolangIndex parse_coalesce();
  MolangIndex parse_conditional_tail(MolangIndex condition);
  MolangIndex parse_binary(int minimum_level);
  MolangIndex build_binary(MolangTokenKind op, MolangIndex left, MolangIndex right);
  MolangIndex parse_primary();
  MolangIndex parse_unary_operand();
  std::size_t parse_call_arguments();

  // --- names ---
  MolangIndex resolve_name(std::string_view whole);
  MolangIndex parse_query(std::string_view whole, std::string_view query_name);
  MolangIndex parse_variable_reference(MolangNameTable table, std::string_view whole,
                                       std::string_view variable_name);
  MolangIndex parse_math_call(std::string_view whole, std::string_view function_name);
  MolangIndex unknown_function(std::string_view whole);
  MolangIndex unknown_name(std::string_view whole);
  MolangIndex unknown_root(std::string_view whole, std::string_view variable_name);
  [[gnu::noinline]] MolangIndex context_reference(std::string_view whole, std::string_view rest);
  void report_name_diagnostic(MolangWarningKind kind, std::string_view name, std::string message);

  const std::vector<MolangToken>& tokens_;
  MolangNames& names_;
  const MolangOptions& options_;
  std::vector<MolangWarning>& warnings_;
  const MolangLimits& limits_;
  std::size_t pos_ = 0;
  std::uint64_t node_counter_ = 0;
  std::uint64_t depth_ = 0;
  std::uint64_t level_ = 0;

  std::vector<MolangExpr> nodes_;  // children before parents; unused nodes are left behind
  std::vector<MolangStatement> statements_;
  std::vector<MolangIndex> links_;
  std::vector<MolangIndex> pending_;  // statement and argument lists still being parsed

  // (kind, name) of the warnings already in the list, built on the first diagnostic, so that a
  // long-lived list is scanned once per compile rather than once per diagnostic.
  std::unordered_set<std::string> known_warnings_;
  bool known_warnings_built_ = false;
};

// Copies the reachable part of the parse tables into a program's tables, parents before
// children, while applying the string-placement rule and collecting what the program reads.
class ProgramFinisher {
 public:
  ProgramFinisher(const std::vector<MolangExpr>& nodes,
                  const std::vector<MolangStatement>& statements,
                  const std::vector<MolangIndex>& links, MolangProgramParts& out)
      : nodes_(nodes), statements_(statements), links_(links), out_(out) {}

  LinkRun copy_statements(LinkRun run) {
    const auto first = static_cast<std::uint32_t>(out_.links.size());
    out_.links.resize(out_.links.size() + run.count);
    for (std::uint32_t i = 0; i < run.count; ++i) {
      const MolangIndex copied = copy_statement(links_[run.first + i]);
      out_.links[first + i] = copied;
    }
    return {first, run.count};
  }

 private:
  MolangIndex copy_statement(MolangIndex old) {
    MolangStatement statement = statements_[old];
    const auto index = static_cast<MolangIndex>(out_.statements.size());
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
        statement.body_first = body.first;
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
        const MolangIndex left = copy_node(node.left(), operands_may_be_strings);
        const MolangIndex right = copy_node(node.right(), operands_may_be_strings);
        node = MolangExpr::make_pair(node.kind, node.op, left, right);
        break;
      }
      case MolangExprKind::kConditional: {
        const MolangIndex condition = copy_node(node.condition(), false);
        const MolangIndex then_branch = copy_node(node.then_branch(), false);
        const MolangIndex else_branch = copy_node(node.else_branch(), false);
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
        out_.links.resize(out_.links.size() + count);
        for (std::uint32_t i = 0; i < count; ++i) {
          const MolangIndex copied = copy_node(links_[node.first + i], is_query);
          out_.links[first + i] = copied;
        }
        node.first = first;
        break;
      }
    }
    out_.nodes[index] = node;
    return index;
  }

  const std::vector<MolangExpr>& nodes_;
  const std::vector<MolangStatement>& statements_;
  const std::vector<MolangIndex>& links_;
  MolangProgramParts& out_;
};

void sort_unique(std::vector<std::uint16_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

MolangProgramParts MolangParser::parse() {
  const ProgramList program = parse_program(MolangTokenKind::kEnd);
  LinkRun top = program.run;
  MolangProgramParts parts;
  if (top.count == 0) {
    const MolangIndex zero = add_zero();
    pending_.push_back(add_statement({MolangStatementKind::kExpr, zero, 0, 0, kMolangNoIndex}));
    top = take_links(0);
    parts.single_expression = true;
  } else {
    parts.single_expression = top.count == 1 &&
                              statements_[links_[top.first]].kind == MolangStatementKind::kExpr &&
                              !program.followed_by_semi;
  }
  parts.nodes.reserve(nodes_.size());
  parts.statements.reserve(statements_.size());
  parts.links.reserve(links_.size());
  ProgramFinisher finisher(nodes_, statements_, links_, parts);
  const LinkRun copied = finisher.copy_statements(top);
  parts.top_first = copied.first;
  parts.top_count = copied.count;
  sort_unique(parts.query_ids);
  sort_unique(parts.variable_ids);
  parts.node_count = saturate_cast<std::uint32_t>(node_counter_);
  return parts;
}

MolangParser::ProgramList MolangParser::parse_program(MolangTokenKind terminator) {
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
    if (!followed && !block_like(statement)) break;
  }
  expect(terminator);
  return {take_links(mark), followed};
}

MolangIndex MolangParser::parse_statement() {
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
  enter();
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
  const LinkRun body = parse_program(MolangTokenKind::kRBrace).run;
  leave();
  return body;
}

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

MolangIndex MolangParser::parse_conditional_tail(MolangIndex condition) {
  if (!eat(MolangTokenKind::kQuestion)) return condition;
  count_node();
  const MolangIndex then_branch = parse_expression();
  const MolangIndex else_branch = eat(MolangTokenKind::kColon) ? parse_expression() : add_zero();
  return add(MolangExpr::make_conditional(condition, then_branch, else_branch));
}

MolangIndex MolangParser::parse_binary(int minimum_level) {
  MolangIndex left = parse_primary();
  const std::uint64_t saved_level = level_;
  for (;;) {
    const MolangTokenKind op = current().kind;
    const int level = binary_level(op);
    if (level < 0 || level < minimum_level) break;
    advance();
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
  if (equality && (left_kind == MolangExprKind::kStr || right_kind == MolangExprKind::kStr)) {
    if (options_.strict && !(is_string_comparable(left_kind) && is_string_comparable(right_kind))) {
      fail(MolangErrorKind::kStringUse, std::string(kMolangStringCompareMessage));
    }
    const std::uint8_t code = op == MolangTokenKind::kEqEq ? 1 : 0;
    return add(MolangExpr::make_pair(MolangExprKind::kStrCompare, code, left, right));
  }
  const auto code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(op) - 3);
  return add(MolangExpr::make_pair(MolangExprKind::kBinary, code, left, right));
}

MolangIndex MolangParser::parse_primary() {
  if (eat(MolangTokenKind::kMinus)) {
    const MolangIndex operand = parse_unary_operand();
    return add(MolangExpr::make_unary(MolangExprKind::kNeg, 0, operand));
  }
  if (eat(MolangTokenKind::kNot)) {
    const MolangIndex operand = parse_unary_operand();
    return add(MolangExpr::make_unary(MolangExprKind::kNot, 0, operand));
  }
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
      const MolangIndex inner = parse_expression();
      expect(MolangTokenKind::kRParen);
      return inner;
    }
    case MolangTokenKind::kName:
      count_node();
      return resolve_name(token.text);
    default:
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
  if (!eat(MolangTokenKind::kLParen)) return mark;
  if (eat(MolangTokenKind::kRParen)) return mark;
  for (;;) {
    const MolangIndex argument = parse_expression();
    pending_.push_back(argument);
    if (eat(MolangTokenKind::kComma)) continue;
    expect(MolangTokenKind::kRParen);
    break;
  }
  if (pending_.size() - mark > limits_.call_arguments) {
    fail_limit(MolangErrorKind::kTooManyArguments, "more than ", limits_.call_arguments,
               " arguments in one call");
  }
  return mark;
}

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
  if (root == "loop" || root == "break" || root == "return" || root == "for_each" ||
      root == "continue") {
    fail(MolangErrorKind::kUnsupported, name_message("unsupported ", whole));
  }
  return rest.empty() ? unknown_name(whole) : unknown_root(whole, whole);
}

MolangIndex MolangParser::parse_query(std::string_view whole, std::string_view query_name) {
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
  if (options_.strict && !names_.find(table, variable_name) &&
      names_.count(MolangNameTable::kVariables) + names_.count(MolangNameTable::kTemps) >=
          limits_.variables) {
    fail_limit(MolangErrorKind::kTooManyVariables, "more than ", limits_.variables, " variables");
  }
  const std::uint16_t id = intern(table, variable_name);
  const bool is_variable = table == MolangNameTable::kVariables;
  if (eat(MolangTokenKind::kAssign)) {
    count_node();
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
  if (at(MolangTokenKind::kLParen)) return unknown_function(whole);
  report_name_diagnostic(MolangWarningKind::kUnknownName, whole,
                         name_message("unknown name ", whole));
  // Lenient: an assignment to the unknown name keeps only its value.
  if (eat(MolangTokenKind::kAssign)) return parse_expression();
  return add_zero();
}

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
  const auto key = [](MolangWarningKind warning_kind, std::string_view warning_name) {
    std::string text(1, static_cast<char>(warning_kind));
    text += warning_name;
    return text;
  };
  if (!known_warnings_built_) {
    for (const MolangWarning& warning : warnings_) {
      known_warnings_.insert(key(warning.kind, warning.name));
    }
    known_warnings_built_ = true;
  }
  if (known_warnings_.insert(key(kind, name)).second) {
    warnings_.push_back(MolangWarning{std::string(name), kind});
  }
}

}  // namespace

std::variant<MolangProgramParts, MolangError> parse_molang(const std::vector<MolangToken>& tokens,
                                                           MolangNames& names,
                                                           const MolangOptions& options,
                                                           std::vector<MolangWarning>& warnings,
                                                           const MolangLimits& limits) {
  try {
    MolangParser parser(tokens, names, options, warnings, limits);
    return parser.parse();
  } catch (ParseFailure& failure) {
    return std::move(failure.error);
  }
}

}  // namespace brisklume
