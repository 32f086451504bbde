#pragma once
// The Molang parser: recursive descent with precedence climbing over a complete token list,
// resolving every name against the MolangNames as it goes, then the string-placement check and
// the collection of the ids a program reads. The recursion follows the nesting of the source and
// is bounded by the depth and level limits of the profile. The grammar and the name resolution
// live in parser.cpp, the copy into the program's tables in program_finisher.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "molang/diagnostics.hpp"
#include "molang/lexer.hpp"
#include "molang/names.hpp"
#include "molang/options.hpp"
#include "molang/parse_failure.hpp"
#include "molang/program.hpp"
#include "molang/program_finisher.hpp"
#include "util/fault.hpp"
#include "util/keyed_hash.hpp"

namespace brisklume {

// The working lists of a parse and its result, which a caller keeps from one parse to the next:
// a bundle parses hundreds of thousands of short texts, and growing the lists anew for each
// would cost more than the parse.
struct MolangParseScratch {
  std::vector<MolangExpr> nodes;
  std::vector<MolangStatement> statements;
  std::vector<MolangIndex> links;
  std::vector<MolangIndex> pending;
  MolangProgramParts parts;  // the result
};

// Parses `tokens` (ending in End) into scratch.parts, the tables of a program, everything but
// its serial set, or gives the first error. Names interned and warnings added before a failure
// stay.
std::optional<MolangError> parse_molang(const std::vector<MolangToken>& tokens, MolangNames& names,
                                        const MolangOptions& options,
                                        std::vector<MolangWarning>& warnings,
                                        const MolangLimits& limits, MolangParseScratch& scratch);

namespace molang_parse {

// The parser's state, shared by its grammar and its name resolution. Internal to the parser: use
// parse_molang.
class MolangParser {
 public:
  MolangParser(const std::vector<MolangToken>& tokens, MolangNames& names,
               const MolangOptions& options, std::vector<MolangWarning>& warnings,
               const MolangLimits& limits, MolangParseScratch& scratch)
      : tokens_(tokens),
        names_(names),
        options_(options),
        warnings_(warnings),
        limits_(limits),
        nodes_(scratch.nodes),
        statements_(scratch.statements),
        links_(scratch.links),
        pending_(scratch.pending) {
    check(!tokens_.empty() && tokens_.back().kind == MolangTokenKind::kEnd,
          "Molang token list without End");
    nodes_.clear();
    statements_.clear();
    links_.clear();
    pending_.clear();
  }

  // Fills `parts`, whatever it held.
  void parse(MolangProgramParts& parts);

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

  std::vector<MolangExpr>& nodes_;  // children before parents; unused nodes are left behind
  std::vector<MolangStatement>& statements_;
  std::vector<MolangIndex>& links_;
  std::vector<MolangIndex>& pending_;  // statement and argument lists still being parsed

  // (kind, name) of the warnings already in the list, built on the first diagnostic, so that a
  // long-lived list is scanned once per compile rather than once per diagnostic. Keyed with the
  // names' key: a fresh key per compile would cost more than the compile.
  std::optional<KeyedTextSet> known_warnings_;
};

}  // namespace molang_parse

}  // namespace brisklume
