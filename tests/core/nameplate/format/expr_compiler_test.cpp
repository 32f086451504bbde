/*
 * Checks the way from expression text to a stored program: which names a program kind may read,
 * how text is compiled or refused, and how parameter calls are found in it. compile_param_expr is
 * the entry that works on a context: it reports issues at a location and appends a program only on
 * success. compile_nameplate_molang gives the same verdicts without a context, and
 * scan_variant_param_calls finds the calls whose names are checked against the declared
 * parameters. The tests also hold program indices and serials in step.
 */
#include "nameplate/format/expr_compiler.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/param_calls.hpp"
#include "nameplate/format/program_names.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;

// Row names and comments below use the kinds' numbers: kind 0 is kNumber, 1 kColor, 2 kPoint, 3
// kLetter and 4 kMaterial.
constexpr ProgramKind kNumber = ProgramKind::number_expr;
constexpr ProgramKind kColor = ProgramKind::color_expr;
constexpr ProgramKind kPoint = ProgramKind::point_expr;
constexpr ProgramKind kLetter = ProgramKind::letter_expr;
constexpr ProgramKind kMaterial = ProgramKind::material_expr;
constexpr ProgramKind kAllKinds[] = {kNumber, kColor, kPoint, kLetter, kMaterial};

TEST(ClassifyProgramName, AllowsEachNameInItsKindsOnly) {
  // Names come without a root and in lower case. A "_time" suffix makes a timer only from an
  // on/off name such as "is_sneaking"; measures such as "dimension" or "ground_speed" have none.
  // The position names "x" and "y" belong to points, the glyph names to letters, and an empty list
  // of kinds means the name is refused everywhere.
  const struct {
    std::string name;
    std::vector<ProgramKind> kinds;  // where it is allowed
  } cases[] = {
      {"width", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"variant_param", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"bg_y1", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"x", {kPoint}},
      {"y", {kPoint}},
      {"glyph_index", {kLetter}},
      {"glyph_width", {kLetter}},
      {"is_sneaking", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"dimension", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"is_sneaking_time", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"is_moving_time", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"is_in_ocean_time", {kNumber, kColor, kPoint, kLetter, kMaterial}},
      {"dimension_time", {}},
      {"ground_speed_time", {}},
      {"time_of_day_time", {}},
      {"_time", {}},
      {"width_time", {}},
      {"Width", {}},
      {"IS_SNEAKING", {}},
      {"owner.is_sneaking", {}},
      {"is_jumping", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    for (const ProgramKind kind : kAllKinds) {
      const bool allowed = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(classify_program_name(c.name, kind), allowed)
          << c.name << " kind " << static_cast<int>(kind);
      // The filter given to the compiler must agree with the classifier, or a name could compile
      // in a kind that has no value for it.
      EXPECT_EQ(program_query_filter(kind).allows(c.name), allowed) << c.name;
    }
    // This lookup ignores the kind. It lets an error tell a known name used in the wrong place
    // from one that no kind has.
    EXPECT_EQ(classify_any_kind_name(c.name), !c.kinds.empty() || c.name == "x" || c.name == "y")
        << c.name;
  }
}

const IssueLocation kAt{"manifest.json", "animations.loop.tracks.glow.opacity[0]"};
// The same place as kAt in the form reports and programs store it, file and member path joined by
// "#". The two must be changed together.
const std::string kPath = "manifest.json#animations.loop.tracks.glow.opacity[0]";

ExpectedIssue error(IssueCode code, std::vector<IssueName> names = {}) {
  return {code, kError, kPath, std::move(names)};
}
// Carries the compiler's wording as a "message" name, in contrast to parameter errors, which name
// the parameter or nothing.
ExpectedIssue message(IssueCode code, std::string text) {
  return error(code, {{"message", std::move(text)}});
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A string comparison of exactly `scalars` characters, two bytes each in the literal.
std::string wide_text(std::size_t scalars) {
  // The quotes and the comparison take 9 characters, so the rest is filled with scalars - 9
  // two-byte letters. For 4096 that is 4087 letters and 8183 bytes, which is accepted and so shows
  // that the limit counts characters, not bytes.
  return "'" + repeat("\xC3\xA9", scalars - 9) + "' == 'a'";
}

// `count` distinct variables, each set once.
std::string many_variables(std::size_t count) {
  std::string out;
  // The rows that must compile from this text use kLetter: assigned but unread variables leave a
  // program constant, and in kinds 0 and 1 that would add an issue to a full report.
  for (std::size_t i = 0; i < count; ++i) out += "v.a" + std::to_string(i) + " = 1;";
  return out;
}

TEST(CompileParamExpr, ReportsEachRejectionOnceAndKeepsNoProgramForIt) {
  // A compile error ends the work with a single issue, so "q.x + q.nope" names only `q.x`, and
  // messages quote the name as written, root included. Parameter calls are all checked, so two bad
  // ones give two issues in text order. The call's name ignores case but the parameter's doesn't:
  // 'Speed' is refused though "speed" is declared. A control character in a parameter name is
  // shown as "?" in the issue.
  const struct {
    std::string name;
    std::string text;
    ProgramKind kind;
    bool kept;
    std::vector<ExpectedIssue> issues;
  } cases[] = {
      {"blanks only", " \t\xE3\x80\x80 ", kNumber, false, {error(IssueCode::molang_empty)}},
      {"empty", "", kNumber, false, {error(IssueCode::molang_empty)}},
      {"blanks around", "  q.frame * 2 ", kNumber, true, {}},
      {"x in kind 0",
       "q.x + 1",
       kNumber,
       false,
       {message(IssueCode::molang_query_place, "`q.x` is not available here")}},
      {"glyph name in kind 0",
       "query.glyph_x",
       kNumber,
       false,
       {message(IssueCode::molang_query_place, "`query.glyph_x` is not available here")}},
      {"x in kind 2", "q.x + q.y", kPoint, true, {}},
      {"glyph name in kind 3", "q.glyph_x * q.glyph_count", kLetter, true, {}},
      {"unknown query",
       "q.nope",
       kLetter,
       false,
       {message(IssueCode::molang_unknown_query, "`q.nope` is not available here")}},
      {"timer of a measure",
       "q.ground_speed_time",
       kNumber,
       false,
       {message(IssueCode::molang_unknown_query, "`q.ground_speed_time` is not available here")}},
      {"timer of a flag", "q.is_sneaking_time", kMaterial, true, {}},
      {"unknown beside out of place",
       "q.x + q.nope",
       kNumber,
       false,
       {message(IssueCode::molang_query_place, "`q.x` is not available here")}},
      {"4096 characters", wide_text(4096), kLetter, true, {}},
      {"4097 characters",
       wide_text(4097),
       kLetter,
       false,
       {message(IssueCode::molang_too_long, "longer than 4096 characters")}},
      {"too deep",
       repeat("(", 70) + "1" + repeat(")", 70),
       kNumber,
       false,
       {message(IssueCode::molang_too_deep, "nested deeper than 64")}},
      {"too many nodes",
       "q.frame" + repeat("+1", 300),
       kNumber,
       false,
       {message(IssueCode::molang_too_big, "more than 256 nodes")}},
      {"too many variables",
       many_variables(65),
       kLetter,
       false,
       {message(IssueCode::molang_variables, "more than 64 variables")}},
      {"64 variables", many_variables(64), kLetter, true, {}},
      {"too many arguments",
       "math.min(1,2,3,4,5)",
       kNumber,
       false,
       {message(IssueCode::molang_arguments, "more than 4 arguments in one call")}},
      {"bad character",
       "1 $ 2",
       kNumber,
       false,
       {message(IssueCode::molang_character, "unexpected character `$`")}},
      {"bad number",
       "1.2.3",
       kNumber,
       false,
       {message(IssueCode::molang_value, "bad number `1.2.3`")}},
      {"unterminated",
       "'abc",
       kNumber,
       false,
       {message(IssueCode::molang_unterminated, "unterminated string")}},
      {"parse error",
       "1 +",
       kNumber,
       false,
       {message(IssueCode::molang_unexpected, "unexpected End")}},
      {"unsupported",
       "loop(2, {v.a = 1;})",
       kNumber,
       false,
       {message(IssueCode::molang_unsupported, "unsupported `loop`")}},
      {"string misuse",
       "'a' + 1",
       kNumber,
       false,
       {message(IssueCode::molang_string,
                "a string can only be a query argument or compared with `==` or `!=`")}},
      {"unknown function",
       "foo(1)",
       kNumber,
       false,
       {message(IssueCode::molang_unknown_function, "unknown function `foo`")}},
      {"unknown math",
       "math.nope(1)",
       kNumber,
       false,
       {message(IssueCode::molang_unknown_math, "unknown function `math.nope`")}},
      {"unknown name",
       "abc",
       kNumber,
       false,
       {message(IssueCode::molang_unknown_name, "unknown name `abc`")}},
      {"unknown root",
       "z.a",
       kNumber,
       false,
       {message(IssueCode::molang_unknown_root, "unknown root in `z.a`")}},
      {"argument count",
       "math.sin(1, 2)",
       kNumber,
       false,
       {message(IssueCode::molang_arguments, "`math.sin` takes 1 arguments, got 2")}},
      {"declared param", "q.variant_param('speed') * 2", kNumber, true, {}},
      {"param in any case of the call", "Q.Variant_Param('hue')", kColor, true, {}},
      {"param in other case",
       "q.variant_param('Speed')",
       kNumber,
       false,
       {error(IssueCode::molang_unknown_param, {{"param", "Speed"}})}},
      {"number argument",
       "q.variant_param(1)",
       kNumber,
       false,
       {error(IssueCode::molang_param_call)}},
      {"no call", "q.variant_param", kNumber, false, {error(IssueCode::molang_param_call)}},
      {"blanks in the call", "q.variant_param \t( 'hue'\n) + 1", kNumber, true, {}},
      {"one bad call of two",
       "q.variant_param('speed') + q.variant_param('nope')",
       kNumber,
       false,
       {error(IssueCode::molang_unknown_param, {{"param", "nope"}})}},
      {"two bad calls in text order",
       "q.variant_param('a') + q.variant_param(2)",
       kLetter,
       false,
       {error(IssueCode::molang_unknown_param, {{"param", "a"}}),
        error(IssueCode::molang_param_call)}},
      {"name not after a dot is no call",
       "q.variant_param('hue') + ('variant_param' == 'x')",
       kNumber,
       true,
       {}},
      {"the text is only scanned when the query is read",
       "'.variant_param(' == 'a'",
       kLetter,
       true,
       {}},
      {"param name with control characters",
       "q.variant_param('a\x01')",
       kNumber,
       false,
       {error(IssueCode::molang_unknown_param, {{"param", "a?"}})}},
  };
  // Refusals are the same in both modes and never count as excused, unlike the constant
  // expressions tested further down.
  for (const bool keep_all : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = c.name + (keep_all ? " kept" : "");
      // These are the declared parameters, the only names a variant_param call in the rows may
      // pass.
      NameplateContextFixture fixture(keep_all, {"speed", "hue", "glow_size"});
      NameplateLoadContext& context = fixture.context;
      const std::optional<std::uint32_t> index = compile_param_expr(context, c.text, c.kind, kAt);
      testing::expect_issues(context.report().issues(), c.issues, what);
      EXPECT_EQ(index.has_value(), c.kept) << what;
      EXPECT_EQ(context.programs.size(), c.kept ? 1u : 0u) << what;
      // Holds for refused rows as well: text that fails must not use up a serial, or later serials
      // would no longer match positions in context.programs.
      EXPECT_EQ(context.names().program_count(), context.programs.size()) << what;
      EXPECT_EQ(context.excused_errors, 0u) << what;
      // A refused row has no program to look at, and programs[0] would be out of range.
      if (!index) continue;
      EXPECT_EQ(*index, 0u) << what;
      const NameplateProgram& program = context.programs[0];
      EXPECT_EQ(program.location, kPath) << what;
      EXPECT_EQ(program.kind, c.kind) << what;
      // The cost of a program is its node count, the same measure that the limit of 256 nodes
      // applies to.
      EXPECT_EQ(program.cost, program.program.node_count()) << what;
      EXPECT_EQ(program.program.serial(), 0u) << what;
    }
  }
}

TEST(CompileParamExpr, TooManyNamesInTheSharedTableIsTooBig) {
  NameplateContextFixture fixture(false, {"speed"});
  MolangNames& names = fixture.context.names();
  // Takes up every place in the string table, so the argument 'speed' has nowhere to go. The
  // expression itself is tiny, yet it is refused with the code for programs that are too big.
  for (std::size_t i = 0; i < kMolangNamesPerTable; ++i) {
    // Each name must fit; if one failed here, the table would be smaller than kMolangNamesPerTable
    // and the test would prove nothing about its last place.
    ASSERT_TRUE(names.intern(MolangNameTable::kStrings, "s" + std::to_string(i)));
  }
  EXPECT_FALSE(compile_param_expr(fixture.context, "q.variant_param('speed')", kNumber, kAt));
  testing::expect_issues(fixture.context.report().issues(),
                         {message(IssueCode::molang_too_big, "too many names")}, "full table");
}

// Kinds 0 and 1 flag an expression without queries or variables whose two seeded runs agree:
// in a full report only, counted as excused, and the program is kept either way.
TEST(CompileParamExpr, FlagsConstantExpressionsOfPlainKinds) {
  // Temporaries don't count as variables, so "t.a" leaves an expression constant, while random
  // functions differ between the two seeds. "q.frame * 0" is 0 on any frame but reads a query, so
  // it isn't flagged. Points, letters and materials are never flagged, not even for "2 * 3".
  const struct {
    std::string text;
    ProgramKind kind;
    bool constant;
  } cases[] = {
      {"2 * 3", kNumber, true},
      {"2 * 3", kColor, true},
      {"t.a = 2; return t.a * 3;", kNumber, true},
      {"math.sin(90)", kNumber, true},
      {"math.random(0, 1) * 3", kNumber, false},
      {"math.die_roll(2, 1, 6)", kColor, false},
      {"2 * 3", kPoint, false},
      {"2 * 3", kLetter, false},
      {"2 * 3", kMaterial, false},
      {"q.frame * 0", kNumber, false},
      {"v.a = 1; return v.a * 2;", kNumber, false},
      // Only variables read count: one that is only assigned leaves the program constant.
      {"v.a = 1; return 2;", kNumber, true},
  };
  for (const bool keep_all : {false, true}) {
    for (const auto& c : cases) {
      const std::string what =
          c.text + " kind " + std::to_string(static_cast<int>(c.kind)) + (keep_all ? " kept" : "");
      NameplateContextFixture fixture(keep_all);
      // Index 0 is expected in every row, flagged or not, since the finding doesn't cost the
      // program its place.
      EXPECT_EQ(compile_param_expr(fixture.context, c.text, c.kind, kAt), 0u) << what;
      const bool reported = keep_all && c.constant;
      EXPECT_EQ(fixture.context.excused_errors, reported ? 1u : 0u) << what;
      std::vector<ExpectedIssue> expected;
      if (reported) expected.push_back(error(IssueCode::molang_constant));
      testing::expect_issues(fixture.context.report().issues(), expected, what);
    }
  }
}

TEST(CompileParamExpr, SerialsStayDenseAcrossRejections) {
  NameplateContextFixture fixture(true, {"speed"});
  NameplateLoadContext& context = fixture.context;
  // Three of the six steps are refused, for different reasons: a parse error, an undeclared
  // parameter and a query out of place. The others get 0, 1 and 2 without gaps. "2 * 3" is flagged
  // as constant in this fixture but still takes index 1.
  const struct {
    std::string text;
    std::optional<std::uint32_t> index;
  } steps[] = {
      {"q.frame", 0},        {"1 +", std::nullopt}, {"q.variant_param('nope')", std::nullopt},
      {"q.x", std::nullopt}, {"2 * 3", 1},          {"q.loop + q.variant_param('speed')", 2},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(compile_param_expr(context, step.text, kNumber, kAt), step.index) << step.text;
  }
  ASSERT_EQ(context.programs.size(), 3u);
  // A program's serial equals its position in the list, so either can be used to find the other.
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(context.programs[i].program.serial(), i);
  EXPECT_EQ(context.names().program_count(), 3u);
}

TEST(CompileNameplateMolang, GivesTheIssueWithoutAPathAndTakesNoSerial) {
  // The name table stands alone here, without a context, so there is no report to push to and
  // issues can only come back in the result.
  MolangNames names;
  const auto failed = compile_nameplate_molang("q.x", kNumber, names);
  ASSERT_TRUE(std::holds_alternative<Issue>(failed));
  // The location is left blank for the caller to fill in, since the compiler knows only the text
  // and its kind.
  testing::expect_issue(
      std::get<Issue>(failed),
      {IssueCode::molang_query_place, kError, "", {{"message", "`q.x` is not available here"}}},
      "refused");
  const auto compiled = compile_nameplate_molang("2 * 3", kNumber, names);
  ASSERT_TRUE(std::holds_alternative<CompiledExpr>(compiled));
  const CompiledExpr& expr = std::get<CompiledExpr>(compiled);
  EXPECT_TRUE(expr.warnings.empty());
  // The constant finding is handed over beside the program rather than in place of it. There is no
  // report flag at this level, so deciding whether to show it is left to the caller.
  ASSERT_EQ(expr.extra_issues.size(), 1u);
  testing::expect_issue(expr.extra_issues[0], {IssueCode::molang_constant, kError, ""}, "const");
  // Still zero after a successful compile: the serial is taken later, when a program is stored, so
  // an expression dropped after compiling leaves no gap.
  EXPECT_EQ(names.program_count(), 0u);
}

TEST(ScanVariantParamCalls, ChecksEveryStepUpToTheEndOfTheText) {
  // Only a name after a dot starts a call, so "q_variant_param" gives nothing. An empty entry is a
  // call without a quoted name and closing parenthesis, including one cut off by the end of the
  // text. After a good call the scan goes on behind it, so a name quoted inside its argument isn't
  // found again; after a bad one it goes on inside, which is how the nested call yields "a" after
  // the empty entry.
  const struct {
    std::string text;
    std::vector<std::optional<std::string>> calls;
  } cases[] = {
      {"q.variant_param('a')", {"a"}},
      {"q.variant_param ( 'a b' ) ", {"a b"}},
      {"q.VARIANT_PARAM('Ab')", {"Ab"}},
      {"variant_param('a')", {}},
      {"q_variant_param('a')", {}},
      {"q.variant_param", {std::nullopt}},
      {"q.variant_param(", {std::nullopt}},
      {"q.variant_param( ", {std::nullopt}},
      {"q.variant_param('a", {std::nullopt}},
      {"q.variant_param('a'", {std::nullopt}},
      {"q.variant_param('a' ", {std::nullopt}},
      {"q.variant_param('a' x)", {std::nullopt}},
      {"q.variant_param(1) + q.variant_param('b')", {std::nullopt, "b"}},
      {"q.variant_param('.variant_param(')", {".variant_param("}},
      {"q.variant_param(q.variant_param('a'))", {std::nullopt, "a"}},
  };
  for (const auto& c : cases) {
    std::vector<std::optional<std::string>> got;
    for (const ParamCall& call : scan_variant_param_calls(c.text)) {
      // Copied into strings of their own so that the list compares directly with the expected one,
      // with bad calls kept as empty entries in their place.
      got.push_back(call.name ? std::optional<std::string>(*call.name) : std::nullopt);
    }
    EXPECT_EQ(got, c.calls) << c.text;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
