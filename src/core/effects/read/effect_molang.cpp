/*
 * Turns JSON fields of effects into Molang programs, and Molang compile errors into issues. A
 * field passes through read_molang_field, which settles constants itself, turns away texts that
 * assign a variable and hands the rest to compile_effect_molang. Programs compiled through one
 * EffectReadContext share its name table, whose first twelve ids must match EffectVariable,
 * because evaluation finds variable values by id. A field that fails still yields a usable
 * constant program, so callers carry on and learn of the failure from the report.
 */
#include "effects/read/effect_molang.hpp"

#include <string>
#include <vector>

#include "effects/read/effect_fields.hpp"
#include "molang/options.hpp"
#include "util/ascii.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// The dot counts as part of a name, so "v.x" is scanned as one run and its root can be tested
// together with the rest.
bool is_name_byte(char c) {
  return ascii_is_letter(c) || ascii_is_digit(c) || c == '_' || c == '.';
}

// Lowering first makes the roots match in either case. A bare prefix counts as well: "V." passes
// the first test and "variable." the second, while "temp.x" fails both.
bool is_variable_target(std::string_view name) {
  const std::string lowered = ascii_lower(name);
  const std::string_view text = lowered;
  return (text.size() >= 2 && text.starts_with("v.")) ||
         (text.size() > 8 && text.starts_with("variable."));
}

// Builds "variable.particle_age;variable.particle_lifetime;..." and compiles it just to register
// the names in array order; the program itself is dropped. The loop afterwards confirms that each
// name got its array position as id. Reordering kEffectVariableNames without EffectVariable would
// pass that loop, yet break code that uses the enum values as ids.
MolangNames compile_effect_variables() {
  std::string source;
  for (const std::string_view name : kEffectVariableNames) {
    source += "variable.";
    source += name;
    source += ';';
  }
  MolangNames names;
  std::vector<MolangWarning> warnings;
  const MolangOptions options{.query_filter = QueryFilter::allow_list({}), .strict = true};
  check(compile_molang(source, names, options, warnings).ok(),
        "the effect variables do not compile");
  for (std::size_t id = 0; id < kEffectVariableNames.size(); ++id) {
    check(names.find(MolangNameTable::kVariables, kEffectVariableNames[id]) == id,
          "an effect variable has the wrong id");
  }
  return names;
}

}  // namespace

MolangNames make_effect_molang_names() {
  // Compiled once per process (on first use, thread-safely) and copied for each load: a copy is
  // the table the compile gave, program count included, at a fraction of a compile's cost.
  static const MolangNames kCompiled = compile_effect_variables();
  return kCompiled;
}

// The reference points into the context's own optional, so it must not outlive the context. Later
// calls return the same table, with whatever earlier compiles added to it.
MolangNames& EffectReadContext::names() {
  if (!names_) names_.emplace(make_effect_molang_names());
  return *names_;
}

MolangCompileResult compile_effect_molang(EffectReadContext& context, std::string_view source) {
  std::vector<MolangWarning> warnings;
  const MolangOptions options{.query_filter = QueryFilter::allow_list({}), .strict = true};
  return compile_molang(source, context.names(), options, warnings);
}

// Several kinds may share a code, as kTooManyNodes and kTooManyNames do. The switch has no default
// label, so a compiler can warn about a kind without a case; the general code after it serves
// values outside the enumerators.
IssueCode molang_error_issue_code(MolangErrorKind kind) {
  switch (kind) {
    case MolangErrorKind::kTooLong:
      return IssueCode::molang_too_long;
    case MolangErrorKind::kTooDeep:
      return IssueCode::molang_too_deep;
    case MolangErrorKind::kTooManyNodes:
    case MolangErrorKind::kTooManyNames:
      return IssueCode::molang_too_big;
    case MolangErrorKind::kTooManyVariables:
      return IssueCode::molang_variables;
    case MolangErrorKind::kTooManyArguments:
    case MolangErrorKind::kArgumentCount:
      return IssueCode::molang_arguments;
    case MolangErrorKind::kBadCharacter:
      return IssueCode::molang_character;
    case MolangErrorKind::kBadNumber:
      return IssueCode::molang_value;
    case MolangErrorKind::kUnterminatedString:
      return IssueCode::molang_unterminated;
    case MolangErrorKind::kUnexpected:
      return IssueCode::molang_unexpected;
    case MolangErrorKind::kUnsupported:
      return IssueCode::molang_unsupported;
    case MolangErrorKind::kStringUse:
      return IssueCode::molang_string;
    case MolangErrorKind::kUnknownFunction:
      return IssueCode::molang_unknown_function;
    case MolangErrorKind::kUnknownMathFunction:
      return IssueCode::molang_unknown_math;
    case MolangErrorKind::kNotAvailable:
      return IssueCode::molang_unknown_query;
    case MolangErrorKind::kUnknownName:
      return IssueCode::molang_unknown_name;
    case MolangErrorKind::kUnknownRoot:
      return IssueCode::molang_unknown_root;
  }
  return IssueCode::molang;
}

// In "v.x = 1" the run "v.x" survives the space, so the "=" finds a variable target and the answer
// is true. In "t.y = v.x" the run before "=" is "t.y", which is no target, and the scan goes on to
// the end.
bool assigns_effect_variable(std::string_view text) {
  // One pass: `run` is the last run of name characters seen, kept while only white space
  // follows it, so that each "=" finds the name before it without scanning back.
  bool in_string = false;
  std::size_t run_start = 0;
  std::size_t run_size = 0;
  bool run_open = false;  // the previous character extended the run
  char previous = '\0';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    std::size_t next = pos;
    const std::optional<char32_t> code_point = decode_utf8(text, next);
    // A byte that does not decode is stepped over alone, so the loop still advances on malformed
    // text. Outside a string it then lands in the last branch and ends the run.
    if (!code_point) next = pos + 1;
    if (in_string) {
      if (c == '\'') in_string = false;
      run_size = 0;
      run_open = false;
    } else if (c == '\'') {
      in_string = true;
      run_size = 0;
      run_open = false;
    } else if (is_name_byte(c)) {
      if (!run_open) {
        run_start = pos;
        run_size = 0;
      }
      ++run_size;
      run_open = true;
    } else if (code_point && is_white_space(*code_point)) {
      // Closes the run but keeps its start and size for a coming "="; a name byte after the space
      // starts a new run instead of extending this one.
      run_open = false;
    } else {
      if (c == '=') {
        const bool after_operator =
            previous == '!' || previous == '<' || previous == '=' || previous == '>';
        // Both neighbours are needed for "==": the first "=" is ruled out by the one after it, the
        // second by the one before it. For "<=" the previous character is enough.
        const bool before_equals = pos + 1 < text.size() && text[pos + 1] == '=';
        if (!after_operator && !before_equals &&
            is_variable_target(text.substr(run_start, run_size))) {
          return true;
        }
      }
      run_size = 0;
      run_open = false;
    }
    previous = c;
    pos = next;
  }
  return false;
}

MolangProgram read_molang_field(EffectReadContext& context, std::optional<JsonValue> value,
                                float fallback, std::string_view path) {
  if (!value || value->is_null()) return constant_program(fallback);
  if (const std::optional<bool> flag = value->bool_value()) {
    return constant_program(*flag ? 1.0f : 0.0f);
  }
  if (const std::optional<double> number = value->number_value()) {
    return constant_program(narrow_to_float(*number));
  }
  const std::optional<std::string_view> text = value->string_value();
  if (!text) {
    push_effect_invalid(context.report, path);
    return constant_program(fallback);
  }
  if (trim_white_space(*text).empty()) return constant_program(fallback);
  // Tested before compiling, so an assignment is reported as the unsupported feature
  // "particle_script" whatever the compiler would make of the text.
  if (assigns_effect_variable(*text)) {
    push_unsupported_feature(context.report, path, "particle_script");
    return constant_program(fallback);
  }
  MolangCompileResult compiled = compile_effect_molang(context, *text);
  if (!compiled) {
    const MolangError& error = compiled.error();
    push_issue(context.report, with_name_detail(new_issue(molang_error_issue_code(error.kind),
                                                          Severity::error, std::string(path)),
                                                "error", error.message));
    return constant_program(fallback);
  }
  return compiled.take_program();
}

// Checks the finished program, not the text, so it goes by the variables the compiler recorded. A
// field that already failed comes back as a constant, which reads no variable, so it gets no
// second issue here.
MolangProgram read_age_free_value(EffectReadContext& context, std::optional<JsonValue> value,
                                  float fallback, std::string_view path) {
  MolangProgram program = read_molang_field(context, value, fallback, path);
  constexpr auto kAge = static_cast<std::uint16_t>(EffectVariable::particle_age);
  for (const std::uint16_t id : program.variable_ids()) {
    if (id == kAge) {
      push_unsupported_feature(context.report, path, "changes_over_age");
      return constant_program(fallback);
    }
  }
  return program;
}

// The zero array has one element per effect variable, matching ids 0 to 11. The step budget is
// made anew for each call, so one costly value takes nothing from the next.
float evaluate_at_load(const MolangProgram& program) {
  const std::array<float, kMolangEffectVariableCount> zeros{};
  MolangStepBudget budget{.remaining = kEffectLoadEvalSteps, .exhausted = 0};
  return evaluate_program(zeros, program, 0, budget);
}

}  // namespace brisklume
