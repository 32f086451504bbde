#pragma once
// Molang of effects: every effect expression of a bundle is compiled strictly, with no query
// allowed, against one name table whose first twelve variables are the effect variables (ids
// 0..11 below), so that evaluate_program can hand them over by id. The readers of effect
// sections and particle documents share that table and the load's issue report through an
// EffectReadContext.
//
//   EffectReadContext context(report);       // the twelve variables, once a field needs them
//   MolangProgram size = read_molang_field(context, value, 0.1f, "p.json#...size.0");
//
// A field that does not compile, or that assigns a variable (particles keep no script state),
// becomes one error issue at its path and the field's default.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "issues/issue_code.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"
#include "molang/compile.hpp"
#include "molang/eval.hpp"
#include "molang/names.hpp"

namespace brisklume {

// The effect variables by id, in the order every effect program of a bundle numbers them.
enum class EffectVariable : std::uint16_t {
  particle_age = 0,
  particle_lifetime = 1,
  particle_random_1 = 2,
  particle_random_2 = 3,
  particle_random_3 = 4,
  particle_random_4 = 5,
  emitter_age = 6,
  emitter_lifetime = 7,
  emitter_random_1 = 8,
  emitter_random_2 = 9,
  emitter_random_3 = 10,
  emitter_random_4 = 11,
};

inline constexpr std::array<std::string_view, kMolangEffectVariableCount> kEffectVariableNames = {
    "particle_age",      "particle_lifetime", "particle_random_1", "particle_random_2",
    "particle_random_3", "particle_random_4", "emitter_age",       "emitter_lifetime",
    "emitter_random_1",  "emitter_random_2",  "emitter_random_3",  "emitter_random_4"};

// Steps that a load-time evaluation of one effect value may take.
inline constexpr std::uint32_t kEffectLoadEvalSteps = 4000;

// A fresh name table holding the twelve effect variables with the ids 0..11: a copy of one
// compiled once per process, so every copy keeps that table's hash key (see util/keyed_hash.hpp).
MolangNames make_effect_molang_names();

// What the effect readers of one bundle load share.
struct EffectReadContext {
  explicit EffectReadContext(IssueReport& report) : report(report) {}

  // The effect Molang names, made on first use: a bundle without effect fields never needs them.
  MolangNames& names();

  IssueReport& report;

 private:
  std::optional<MolangNames> names_;
};

// Compiles strictly, with every query refused, against the context's names; warnings dropped.
MolangCompileResult compile_effect_molang(EffectReadContext& context, std::string_view source);

// The issue code of a compile error of an effect field.
IssueCode molang_error_issue_code(MolangErrorKind kind);

// True when the text assigns a variable ("v.x = 1", "Variable.X = 1"); temps may be assigned,
// and comparisons and "=" inside single-quoted strings are not assignments.
bool assigns_effect_variable(std::string_view text);

// A JSON field as a compiled value: missing or null gives the constant `fallback`, a boolean 1 or
// 0, a number its single-precision constant, a text its compiled program (blank text gives the
// fallback). Arrays and objects, texts that assign a variable and texts that do not compile each
// push one error at `path` and give the fallback.
MolangProgram read_molang_field(EffectReadContext& context, std::optional<JsonValue> value,
                                float fallback, std::string_view path);

// The same for values fixed over a particle's life: a program that reads particle_age pushes
// effect_unsupported ("feature" = "changes_over_age") and gives the fallback.
MolangProgram read_age_free_value(EffectReadContext& context, std::optional<JsonValue> value,
                                  float fallback, std::string_view path);

// Runs a program once at load time: effect variables 0, seed 0, kEffectLoadEvalSteps steps.
float evaluate_at_load(const MolangProgram& program);

// True when the program reads any variable.
inline bool uses_variables(const MolangProgram& program) {
  return !program.variable_ids().empty();
}

}  // namespace brisklume
