/*
 * Tests how JSON fields of an effect become Molang programs, plain numbers, colours and gradient
 * stops. The table-driven reader tests parse each case's text, read it through an
 * EffectReadContext tied to a new IssueReport, then compare both the value and the issues taken
 * from that report, so no case sees the issues of another. Across the readers a bad value is
 * reported at its own path and replaced by a default, or by no colour at all, and reading goes on.
 * Smaller tests cover the scan for assignments, the check for unknown keys and the building of
 * paths.
 */
#include "effects/read/effect_fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effects_test_support.hpp"
#include "effects/read/effect_molang.hpp"
#include "molang/eval.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::parse_json;

// The place under which the readers report. Issues about a part of the field add a dot and the key
// or index, as in "m.json#f.0".
constexpr std::string_view kAt = "m.json#f";

// A field given as JSON text, or a missing field.
class OptionalJson {
 public:
  explicit OptionalJson(const std::optional<std::string>& json) {
    if (json) document_.emplace(parse_json(*json));
  }
  // A missing field gives nullopt, while the JSON text null gives a value. The readers can treat
  // the two differently, so a case has to say which one it means.
  std::optional<JsonValue> value() const {
    if (!document_) return std::nullopt;
    return document_->root();
  }

 private:
  std::optional<JsonDocument> document_;
};

// Leaves the names of the issue empty, which in FieldsBecomeProgramsOrTheirDefault also means that
// the names of the actual issue are not compared.
ExpectedIssue invalid(std::string path) {
  return {IssueCode::effect_invalid, kError, std::move(path)};
}
// The feature is the machine-readable reason for the refusal, such as "expression" or
// "changes_over_age", so these cases check more than the issue code.
ExpectedIssue unsupported(std::string path, std::string feature) {
  return {
      IssueCode::effect_unsupported, kError, std::move(path), {{"feature", std::move(feature)}}};
}

// A variable's id is its index in kEffectVariableNames. Reordering that list changes the ids, and
// the 6 expected for v.emitter_age below would no longer hold.
TEST(EffectMolang, TheEffectVariablesHaveTheirIdsAndQueriesAreRefused) {
  IssueReport report(true);
  EffectReadContext context(report);
  for (std::size_t id = 0; id < kEffectVariableNames.size(); ++id) {
    EXPECT_EQ(context.names().find(MolangNameTable::kVariables, kEffectVariableNames[id]), id);
  }
  // Counted before anything is compiled: the context starts with these twelve variables and no
  // others.
  EXPECT_EQ(context.names().count(MolangNameTable::kVariables), 12u);

  const MolangCompileResult age = compile_effect_molang(context, "v.emitter_age * 2");
  ASSERT_TRUE(age.ok());
  EXPECT_EQ(std::vector<std::uint16_t>(age.program().variable_ids().begin(),
                                       age.program().variable_ids().end()),
            std::vector<std::uint16_t>({6}));
  // A query fails to compile instead of giving 0, and its error kind maps to the same issue code
  // that a field reader reports.
  const MolangCompileResult query = compile_effect_molang(context, "query.anim_time");
  ASSERT_FALSE(query.ok());
  EXPECT_EQ(query.error().kind, MolangErrorKind::kNotAvailable);
  EXPECT_EQ(molang_error_issue_code(query.error().kind), IssueCode::molang_unknown_query);
}

// The scan works on text, so the cases probe its edges: both spellings of the prefix in either
// case, white space before the sign, a later statement, and an empty name as in "v.= 2".
// Comparison operators, signs inside quotes, temporaries, and a "v." that is only the tail of a
// longer word do not count.
TEST(EffectMolang, AssignmentsToVariablesAreFound) {
  struct Case {
    std::string text;
    bool assigns;
  };
  const Case cases[] = {
      {"v.x = 1", true},
      {"Variable.X = 1", true},
      {"variable.x=1", true},
      {"t.y = 2; v.x\t= 1", true},
      {"1; v.= 2", true},
      {"t.x = 1", false},
      {"temp.x = 1; return t.x;", false},
      {"v.y == 2", false},
      {"v.y >= 2", false},
      {"v.y <= 2 || v.y != 3", false},
      {"'v.x = 1' == 'a'", false},
      {"q.x('a=b') + 1", false},
      {"variable = 1", false},  // "variable" alone is not a variable name
      {"xv.x = 1", false},
      {"(v.x) = 1", false},
      {"v.x \xC2\xA0= 1", true},  // no-break space is white space
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assigns_effect_variable(c.text), c.assigns) << c.text;
  }
}

// Null and blank text mean "not given" and yield the default 7 without an issue. Arrays, objects,
// assignments to variables and text that does not compile yield the same 7 with one issue.
// Temporaries are allowed, so "t.x = 4; return t.x;" gives 4.
TEST(EffectMolang, FieldsBecomeProgramsOrTheirDefault) {
  struct Case {
    std::string json;
    float value;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at(kAt);
  // Expects a compile issue together with its message. Cases that build the issue without names
  // check only its code, severity and path.
  const auto molang = [&](IssueCode code, std::string message) {
    return ExpectedIssue{code, kError, at, {{"error", std::move(message)}}};
  };
  const Case cases[] = {
      {"null", 7.0f, {}},
      {"true", 1.0f, {}},
      {"false", 0.0f, {}},
      {"2.5", 2.5f, {}},
      {"\"1 + 2\"", 3.0f, {}},
      {"\" \\t\"", 7.0f, {}},
      {"[1]", 7.0f, {invalid(at)}},
      {"{}", 7.0f, {invalid(at)}},
      {"\"v.x = 1\"", 7.0f, {unsupported(at, "particle_script")}},
      {"\"t.x = 4; return t.x;\"", 4.0f, {}},
      {"\"query.is_sneaking\"",
       7.0f,
       {molang(IssueCode::molang_unknown_query, "`query.is_sneaking` is not available here")}},
      {"\"1 +\"", 7.0f, {{IssueCode::molang_unexpected, kError, at}}},
      {"\"math.nope(1)\"", 7.0f, {{IssueCode::molang_unknown_math, kError, at}}},
      {"\"'abc\"", 7.0f, {{IssueCode::molang_unterminated, kError, at}}},
  };
  for (const Case& c : cases) {
    IssueReport report(true);
    EffectReadContext context(report);
    const JsonDocument document = parse_json(c.json);
    const MolangProgram program = read_molang_field(context, document.root(), 7.0f, kAt);
    EXPECT_EQ(evaluate_at_load(program), c.value) << c.json;
    // Compile messages are the compiler's; only compare them where the case gives one.
    std::vector<Issue> issues = report.take_issues().kept;
    // Bounded by both lists, so a wrong number of issues reaches expect_issues as a mismatch
    // instead of reading past an end.
    for (std::size_t i = 0; i < issues.size() && i < c.issues.size(); ++i) {
      if (c.issues[i].names.empty()) issues[i].names.clear();
    }
    expect_issues(issues, c.issues, c.json);
  }
}

// Variables are not refused as such: the particle age is, because it changes over the particle's
// life, while a particle's random number is kept.
TEST(EffectMolang, AgeFreeValuesRefuseTheParticleAge) {
  IssueReport report(true);
  EffectReadContext context(report);
  const JsonDocument age = parse_json(R"("variable.particle_age * 2")");
  EXPECT_EQ(evaluate_at_load(read_age_free_value(context, age.root(), 1.0f, kAt)), 1.0f);
  const JsonDocument random = parse_json(R"("variable.particle_random_1 * 2")");
  const MolangProgram kept = read_age_free_value(context, random.root(), 1.0f, kAt);
  // One variable id left shows that the program still reads the random number and was not replaced
  // by the constant default.
  EXPECT_EQ(kept.variable_ids().size(), 1u);
  // The report covers both reads, so the single issue also shows that the random value raised
  // none.
  expect_issues(report.take_issues().kept, {unsupported(std::string(kAt), "changes_over_age")},
                "age-free");
}

// The result is a number, not a program, so any expression that reads a variable is refused and
// gives the default 5. Expressions of constants are computed: math.max(2, 9) / 3 is 3. A missing
// field and empty text give the default silently.
TEST(EffectFields, ConstantFieldsAreEvaluatedOnceOrRefused) {
  struct Case {
    std::optional<std::string> json;
    float value;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at(kAt);
  const Case cases[] = {
      {std::nullopt, 5.0f, {}},
      {"\"1 + 2\"", 3.0f, {}},
      {"\"math.max(2, 9) / 3\"", 3.0f, {}},
      {"\"variable.particle_age + 1\"", 5.0f, {unsupported(at, "expression")}},
      {"\"v.custom\"", 5.0f, {unsupported(at, "expression")}},
      {"\"\"", 5.0f, {}},
      {"1e39", 0.0f, {}},  // beyond a float: the one evaluation gives 0
      {"[2]", 5.0f, {invalid(at)}},
  };
  for (const Case& c : cases) {
    IssueReport report(true);
    EffectReadContext context(report);
    const OptionalJson value(c.json);
    EXPECT_EQ(read_constant_field(context, value.value(), 5.0f, kAt), c.value)
        << c.json.value_or("none");
    expect_issues(report.take_issues().kept, c.issues, c.json.value_or("none"));
  }
}

// Colours are packed as alpha, red, green, blue from the high byte down, and alpha is FF when not
// given. Array components are clamped to 0..1 and scaled by 255 with rounding: [2, -1, 0.5, 0.5]
// has red FF, green 00, and blue and alpha 127.5, rounded to 80 hex, hence 80FF0080. A bad
// component counts as 1 and is reported at its index, while a wrong length or form loses the whole
// colour.
TEST(EffectFields, ColoursFromTextAndArrays) {
  struct Case {
    std::string json;
    std::optional<std::uint32_t> color;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at(kAt);
  const Case cases[] = {
      {R"("#ff0000")", 0xFFFF0000u, {}},
      {R"("#80ff0000")", 0x80FF0000u, {}},
      {R"("#A0b1C2")", 0xFFA0B1C2u, {}},
      {R"([1, 0, 0])", 0xFFFF0000u, {}},
      {R"([2, -1, 0.5, 0.5])", 0x80FF0080u, {}},
      {R"([0.2, "0.5 * 2", true])", 0xFF33FFFFu, {}},
      {R"(["v.particle_random_1", 0, 0])", 0xFFFF0000u, {unsupported(at + ".0", "expression")}},
      {R"([{}, 0, 0, 0])", 0x00FF0000u, {invalid(at + ".0")}},
      {R"("red")", std::nullopt, {invalid(at)}},
      {R"("#ff000")", std::nullopt, {invalid(at)}},
      {R"("#ff00000")", std::nullopt, {invalid(at)}},
      {R"("#gg0000")", std::nullopt, {invalid(at)}},
      {R"("ff0000ff")", std::nullopt, {invalid(at)}},
      {R"([1, 0])", std::nullopt, {invalid(at)}},
      {R"([1, 0, 0, 1, 1])", std::nullopt, {invalid(at)}},
      {R"(16711680)", std::nullopt, {invalid(at)}},
      {R"({"r": 1})", std::nullopt, {invalid(at)}},
  };
  for (const Case& c : cases) {
    IssueReport report(true);
    EffectReadContext context(report);
    const JsonDocument document = parse_json(c.json);
    EXPECT_EQ(read_color_text(context, document.root(), kAt), c.color) << c.json;
    expect_issues(report.take_issues().kept, c.issues, c.json);
  }
}

// Object keys are positions and must be numbers within 0..1; a stop with a bad position or colour
// is dropped and reported alone. Array colours are spread evenly, three of them at 0, 0.5 and 1,
// and a single one sits at 0. Equal positions, such as "0.5" and "5e-1", are both kept in document
// order, so the sort must be stable.
TEST(EffectFields, GradientStopsAreSortedAndNeverEmpty) {
  struct Case {
    std::optional<std::string> json;
    std::vector<GradientStop> stops;
    std::vector<ExpectedIssue> issues;
  };
  const std::string at(kAt);
  // The stop that stands in when none is left. An empty array or object gets it without an issue;
  // a missing field or a plain string is also reported.
  const GradientStop white{0.0f, 0xFFFFFFFFu};
  const Case cases[] = {
      {R"({"1": "#ffffff", "0": "#000000"})", {{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}}, {}},
      {R"({"x": "#000000"})", {white}, {invalid(at + ".x")}},
      {R"({"0.5": "#ff0000", "1.5": "#00ff00", "-0.1": "#0000ff", "": "#000000"})",
       {{0.5f, 0xFFFF0000u}},
       {invalid(at + ".1.5"), invalid(at + ".-0.1"), invalid(at + ".")}},
      {R"({"0.5": "#000001", "5e-1": "#000002", "0.25": "bad"})",
       {{0.5f, 0xFF000001u}, {0.5f, 0xFF000002u}},
       {invalid(at + ".0.25")}},
      // -0 is the same position as 0: the stops keep their document order.
      {R"({"0": "#ffffff", "-0": "#000000"})", {{0.0f, 0xFFFFFFFFu}, {-0.0f, 0xFF000000u}}, {}},
      {R"(["#ff0000", "#00ff00", "#0000ff"])",
       {{0.0f, 0xFFFF0000u}, {0.5f, 0xFF00FF00u}, {1.0f, 0xFF0000FFu}},
       {}},
      {R"(["#ff0000"])", {{0.0f, 0xFFFF0000u}}, {}},
      {R"(["#ff0000", "nope"])", {{0.0f, 0xFFFF0000u}}, {invalid(at + ".1")}},
      {R"([])", {white}, {}},
      {R"({})", {white}, {}},
      {std::nullopt, {white}, {invalid(at)}},
      {R"("#ff0000")", {white}, {invalid(at)}},
  };
  for (const Case& c : cases) {
    IssueReport report(true);
    EffectReadContext context(report);
    const OptionalJson value(c.json);
    EXPECT_EQ(read_gradient_stops(context, value.value(), kAt), c.stops) << c.json.value_or("none");
    expect_issues(report.take_issues().kept, c.issues, c.json.value_or("none"));
  }
}

// Keys are compared with their case, so "Slot" is unknown although "slot" is allowed.
TEST(EffectFields, UnknownKeysAreReportedOnlyWhenKeepingAll) {
  const JsonDocument document = parse_json(R"({"slot": 1, "tone": 2, "Slot": 3, "x": 4})");
  const std::string_view allowed[] = {"slot", "tone"};
  IssueReport errors_only(false);
  check_keys_at_path(errors_only, kAt, document.root(), allowed);
  EXPECT_TRUE(errors_only.issues().empty());

  IssueReport all(true);
  check_keys_at_path(all, kAt, document.root(), allowed);
  // With an empty path the issue's path is the key alone, without a leading dot.
  check_keys_at_path(all, "", document.root(), allowed);
  expect_issues(all.take_issues().kept,
                {{IssueCode::unknown_key, kError, "m.json#f.Slot", {{"key", "Slot"}}},
                 {IssueCode::unknown_key, kError, "m.json#f.x", {{"key", "x"}}},
                 {IssueCode::unknown_key, kError, "Slot", {{"key", "Slot"}}},
                 {IssueCode::unknown_key, kError, "x", {{"key", "x"}}}},
                "keep all");
}

// Indices are joined by a dot just like keys, so element 1 of "size" ends in ".size.1" and not in
// brackets.
TEST(EffectFields, ChildPaths) {
  EXPECT_EQ(child_key_path("", "emitters"), "emitters");
  EXPECT_EQ(child_key_path("manifest.json#effects", "burst"), "manifest.json#effects.burst");
  EXPECT_EQ(child_index_path("p.json#a.size", 1), "p.json#a.size.1");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
