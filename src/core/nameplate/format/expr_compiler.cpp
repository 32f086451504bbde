/*
 * Turns the text of an expression into a program in the context's list, or into issues in its
 * report. compile_param_expr drives the path: it compiles through compile_nameplate_molang, checks
 * the variant_param calls when the program reads that query, raises the extra issues as excused
 * errors, and only then appends the program and takes its serial. Both ways of being rejected
 * return before the append, so the index it hands out belongs to a program that is in the list.
 */
#include "nameplate/format/expr_compiler.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "effects/read/effect_molang.hpp"
#include "molang/compile.hpp"
#include "molang/eval_context.hpp"
#include "molang/eval_host.hpp"
#include "molang/eval_scope.hpp"
#include "molang/flat_run.hpp"
#include "molang/options.hpp"
#include "nameplate/format/param_calls.hpp"
#include "nameplate/format/program_names.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// The two seed pairs of the constant check: a program without queries or variables can only
// give different results under them when it draws random numbers.
constexpr std::uint64_t kFirstSeedWord1 = 1;
constexpr std::uint64_t kFirstSeedWord2 = 0;
constexpr std::uint64_t kSecondSeedWord1 = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kSecondSeedWord2 = 24690;

MolangCompileResult compile_strict(std::string_view text, MolangNames& names, QueryFilter filter) {
  std::vector<MolangWarning> warnings;
  return compile_molang_keeping_serial(
      text, names, MolangOptions{.query_filter = std::move(filter), .strict = true}, warnings);
}

// A query the kind refused: is it a nameplate name at all, or one read in the wrong kind? Only
// the same refusal again (the same query) makes it unknown; a later query refused instead means
// the first one was merely out of place.
IssueCode refused_query_code(std::string_view text, const MolangError& refusal) {
  // A table of its own keeps whatever this second try interns out of the bundle's names.
  MolangNames fresh;
  const MolangCompileResult again =
      compile_strict(text, fresh, QueryFilter::callable(classify_any_kind_name));
  if (!again.ok() && again.error() == refusal) {
    return IssueCode::molang_unknown_query;
  }
  return IssueCode::molang_query_place;
}

std::uint32_t run_bits(const MolangProgram& program, const MolangNames& names,
                       std::uint64_t seed_word1, std::uint64_t seed_word2) {
  // The scope takes its sizes from the table's counts, so `names` must be the table the program
  // was compiled with.
  MolangScope scope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
  MolangEvalState state{.scope = scope, .seed_word1 = seed_word1, .seed_word2 = seed_word2};
  const MolangRunResult result = run_program(state, kEmptyMolangHost, program);
  // Bits are compared rather than values, so a NaN result equals itself when its bits repeat,
  // while 0 and -0 count as different.
  return std::bit_cast<std::uint32_t>(narrow_to_float(result.value));
}

// Equal results under both seed pairs are taken as constant. This means something only for a
// program that reads no query and no variable, since both runs get the empty host; the caller
// tests that first.
bool is_constant(const MolangProgram& program, const MolangNames& names) {
  return run_bits(program, names, kFirstSeedWord1, kFirstSeedWord2) ==
         run_bits(program, names, kSecondSeedWord1, kSecondSeedWord2);
}

bool uses_variant_param(const MolangProgram& program, const MolangNames& names) {
  // When the table does not hold the name, no program compiled with it can read the query.
  const std::optional<std::uint16_t> id =
      names.find(MolangNameTable::kQueries, kNameplateQueryNames[kVariantParamQuery]);
  if (!id) return false;
  const std::span<const std::uint16_t> used = program.query_ids();
  return std::find(used.begin(), used.end(), *id) != used.end();
}

// One issue per bad call, in text order; true when there was none.
bool check_param_calls(NameplateLoadContext& context, std::string_view text,
                       const std::string& path) {
  bool sound = true;
  // The program only shows that the query is used; which params the calls name has to be read from
  // the text.
  for (const ParamCall& call : scan_variant_param_calls(text)) {
    if (!call.name) {
      push_issue(context.report(), new_issue(IssueCode::molang_param_call, Severity::error, path));
      sound = false;
      continue;
    }
    const bool declared =
        std::any_of(context.params.begin(), context.params.end(),
                    [&](const NameplateParam& p) { return p.name == *call.name; });
    if (declared) continue;
    push_issue(context.report(),
               with_name_detail(new_issue(IssueCode::molang_unknown_param, Severity::error, path),
                                "param", *call.name));
    sound = false;
  }
  return sound;
}

}  // namespace

std::variant<CompiledExpr, Issue> compile_nameplate_molang(std::string_view text, ProgramKind kind,
                                                           MolangNames& names) {
  // Tested before the compile, so that blank text gets a code of its own and leaves `names`
  // untouched.
  if (trim_white_space(text).empty()) {
    return new_issue(IssueCode::molang_empty, Severity::error, "");
  }
  MolangCompileResult compiled = compile_strict(text, names, program_query_filter(kind));
  if (!compiled.ok()) {
    const MolangError& error = compiled.error();
    // Only a name that is not available needs the second compile; the other error kinds map
    // straight to a code.
    const IssueCode code = error.kind == MolangErrorKind::kNotAvailable
                               ? refused_query_code(text, error)
                               : molang_error_issue_code(error.kind);
    return with_name_detail(new_issue(code, Severity::error, ""), "message", error.message);
  }
  CompiledExpr result{.program = compiled.take_program()};
  // Only number and colour expressions may not be constant. The tests run from left to right, so
  // the program is evaluated only once it is known to read no query or variable. For example, "1 +
  // 2" as a number expression gives 3 under both seed pairs and gets molang_constant, yet the
  // program is still returned.
  const bool plain_kind = kind == ProgramKind::number_expr || kind == ProgramKind::color_expr;
  if (plain_kind && result.program.query_ids().empty() && result.program.variable_ids().empty() &&
      is_constant(result.program, names)) {
    result.extra_issues.push_back(new_issue(IssueCode::molang_constant, Severity::error, ""));
  }
  return result;
}

std::optional<std::uint32_t> compile_param_expr(NameplateLoadContext& context,
                                                std::string_view text, ProgramKind kind,
                                                const LazyLocation& location) {
  std::string path = location.path();
  std::variant<CompiledExpr, Issue> compiled =
      compile_nameplate_molang(text, kind, context.names());
  if (Issue* failure = std::get_if<Issue>(&compiled)) {
    failure->path = std::move(path);
    push_issue(context.report(), std::move(*failure));
    return std::nullopt;
  }
  CompiledExpr& expr = std::get<CompiledExpr>(compiled);
  // One bad call rejects the whole expression, although it compiled.
  if (uses_variant_param(expr.program, context.names()) &&
      !check_param_calls(context, text, path)) {
    return std::nullopt;
  }
  for (Issue& issue : expr.extra_issues) {
    issue.path = path;
    raise_excused(context, std::move(issue));
  }
  // Has to hold for the cast below: the index is then at most 4294967294 and is not cut short.
  check(context.programs.size() < std::numeric_limits<std::uint32_t>::max(),
        "nameplate program list full");
  const auto index = static_cast<std::uint32_t>(context.programs.size());
  // Read before the program is moved from in the next statement.
  const std::uint32_t cost = expr.program.node_count();
  context.programs.push_back(NameplateProgram{
      .program = std::move(expr.program), .location = std::move(path), .cost = cost, .kind = kind});
  // The compile left the serial untaken; it is taken here because the program is now kept.
  context.names().take_serial();
  return index;
}

}  // namespace brisklume
