/*
 * Runs read_letter_program and check_letter_program_runs against hand-made load contexts, mainly
 * through tables of cases repeated with a report that keeps every issue and with a plain one. Each
 * run builds a fresh fixture, because programs, names, issues and the excused count collect in its
 * context and would leak into the next case. The expectations tie these together: a returned index
 * must point at the program just added, and advice must show up both as an issue and in
 * excused_errors, or in neither.
 */
#include "nameplate/format/letter_program.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/expr_compiler.hpp"
#include "nameplate/format/load_context.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;

// Issues print a location as file, then "#", then path. This one lies in a variant, so a reader
// that reported the bundle's own text.motion instead would fail the path checks.
const IssueLocation kMotionAt{"manifest.json", "variants.red.text.motion"};

struct LetterCase {
  std::string name;
  std::optional<std::string> text;
  TextMode mode;
  // Compiled into the bundle's names first: its names must not count for the program.
  std::optional<std::string> earlier_program;
  // False means that nullopt comes back and that the program list does not grow.
  bool compiles;
  std::vector<ExpectedIssue> all_issues;  // with every issue kept; a plain report drops advice
  std::uint64_t excused;                  // with every issue kept
};

// Vanilla mode compiles nothing, so even the broken "1 +" passes there without an issue. In motion
// and owned mode any text that is not blank is compiled; motion mode alone adds advice about the
// outputs it assigns, and the program still compiles.
TEST(ReadLetterProgram, CompilesWhereAStyleRunsItAndAdvisesOnOwnedOutputsInMotionMode) {
  const std::string both = "v.scale = q.glyph_index; v.color = q.glyph_index * 2;";
  // The detail lists outputs in a fixed order, not in order of assignment: the text above sets
  // scale first and still gives "color, scale", and the case that sets rotation first has it last.
  const ExpectedIssue owned_outputs{IssueCode::letter_owned,
                                    kError,
                                    "manifest.json#variants.red.text.motion",
                                    {{"outputs", "color, scale"}}};
  // One issue covers the whole program, so the excused count stays 1 even where five outputs are
  // assigned. Blank text includes the ideographic space U+3000, not just ASCII blanks.
  const LetterCase cases[] = {
      {"no text", std::nullopt, TextMode::motion, {}, false, {}, 0},
      {"blanks", " \t\n\u3000", TextMode::motion, {}, false, {}, 0},
      {"blanks in owned mode", "  ", TextMode::owned, {}, false, {}, 0},
      {"vanilla mode", both, TextMode::vanilla, {}, false, {}, 0},
      {"vanilla mode, broken text", "1 +", TextMode::vanilla, {}, false, {}, 0},
      {"motion without owned outputs", "v.x = q.glyph_index;", TextMode::motion, {}, true, {}, 0},
      {"motion with scale and colour", both, TextMode::motion, {}, true, {owned_outputs}, 1},
      {"motion with every owned output",
       "v.rotation = 1; v.outline = 1; v.shadow = 1; v.scale = 1; v.color = q.glyph_index;",
       TextMode::motion,
       {},
       true,
       {{IssueCode::letter_owned,
         kError,
         "manifest.json#variants.red.text.motion",
         {{"outputs", "color, shadow, outline, scale, rotation"}}}},
       1},
      {"owned mode with scale and colour", both, TextMode::owned, {}, true, {}, 0},
      {"another program's colour does not count",
       "v.x = q.glyph_index;",
       TextMode::motion,
       "v.color = q.frame;",
       true,
       {},
       0},
  };
  for (const bool keep_all : {false, true}) {
    for (const LetterCase& c : cases) {
      const std::string what = c.name + (keep_all ? " (all issues)" : "");
      NameplateContextFixture fixture(keep_all);
      if (c.earlier_program) {
        // This program takes index 0, so the letter program of that case is expected at index 1. A
        // failed compile stops the test, as the case would then prove nothing.
        ASSERT_TRUE(compile_param_expr(fixture.context, *c.earlier_program,
                                       ProgramKind::number_expr,
                                       IssueLocation{"manifest.json", "x"}))
            << what;
      }
      // A new program is appended, so its index equals the size before the call.
      const std::size_t programs_before = fixture.context.programs.size();
      // The view borrows the string held by the case table, which outlives the call. A missing
      // text has to stay nullopt and not turn into an empty view, or the "no text" case would only
      // repeat the blank ones.
      const std::optional<std::string_view> text =
          c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
      const std::optional<std::uint32_t> program =
          read_letter_program(fixture.context, text, c.mode, kMotionAt);
      if (c.compiles) {
        // Asserted rather than expected, because the next check dereferences the index.
        ASSERT_EQ(program, std::optional<std::uint32_t>(programs_before)) << what;
        EXPECT_EQ(fixture.context.programs.at(*program).kind, ProgramKind::letter_expr) << what;
      } else {
        EXPECT_EQ(program, std::nullopt) << what;
        EXPECT_EQ(fixture.context.programs.size(), programs_before) << what;
      }
      testing::expect_issues(fixture.context.report().issues(),
                             keep_all ? c.all_issues : std::vector<ExpectedIssue>{}, what);
      // The count has to follow the recorded issues: a plain report drops the advice, so counting
      // it there would put excused_errors out of step with the report's own error count.
      EXPECT_EQ(fixture.context.excused_errors, keep_all ? c.excused : 0u) << what;
    }
  }
}

// The text assigns v.color before the bracket that is left open, so looking for owned outputs in a
// failed program would add a second issue in motion mode.
TEST(ReadLetterProgram, AProgramThatDoesNotCompileLeavesOnlyItsCompileIssue) {
  for (const TextMode mode : {TextMode::motion, TextMode::owned}) {
    NameplateContextFixture fixture(true);
    EXPECT_EQ(read_letter_program(fixture.context, "v.color = (1 +", mode, kMotionAt),
              std::nullopt);
    ASSERT_EQ(fixture.context.report().issues().size(), 1u);
    const Issue& issue = fixture.context.report().issues()[0];
    EXPECT_EQ(issue.path, "manifest.json#variants.red.text.motion");
    EXPECT_NE(issue.code, IssueCode::letter_owned);
    // A compile failure is a real error in both modes and not advice, so it is not excused.
    EXPECT_EQ(fixture.context.excused_errors, 0u);
    EXPECT_TRUE(fixture.context.programs.empty());
  }
}

// The advice needs three things at once: text that is not blank, a bundle mode of vanilla, and
// owned_text false. Either of the last two is enough to silence it: the "owns" case leaves the
// flag false, and the variant case leaves the mode vanilla.
TEST(CheckLetterProgramRuns, AdvisesOnANonBlankProgramNoStyleRuns) {
  const ExpectedIssue unrunnable{IssueCode::letter_program, kError, "manifest.json#text.motion"};
  const struct {
    std::string name;
    std::optional<std::string> motion;
    TextMode mode;
    bool owned_text;  // some "text" object asks for motion or owned letters
    bool raised;
  } cases[] = {
      {"vanilla everywhere", "v.x = 1;", TextMode::vanilla, false, true},
      {"a variant moves the letters", "v.x = 1;", TextMode::vanilla, true, false},
      {"the bundle moves the letters", "v.x = 1;", TextMode::motion, true, false},
      {"the bundle owns the letters", "v.x = 1;", TextMode::owned, false, false},
      {"blank program", " \t ", TextMode::vanilla, false, false},
      {"no program", std::nullopt, TextMode::vanilla, false, false},
  };
  for (const bool keep_all : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = c.name + (keep_all ? " (all issues)" : "");
      NameplateContextFixture fixture(keep_all);
      // No manifest is read here, so the flag is set by hand. The check only looks at its current
      // value, so it must be set before the call.
      fixture.context.owned_text = c.owned_text;
      const std::optional<std::string_view> motion =
          c.motion ? std::optional<std::string_view>(*c.motion) : std::nullopt;
      check_letter_program_runs(fixture.context, motion, c.mode);
      // A plain report records nothing even for a raised case, and then the excused count must
      // stay 0 too.
      const bool recorded = keep_all && c.raised;
      testing::expect_issues(
          fixture.context.report().issues(),
          recorded ? std::vector<ExpectedIssue>{unrunnable} : std::vector<ExpectedIssue>{}, what);
      EXPECT_EQ(fixture.context.excused_errors, recorded ? 1u : 0u) << what;
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
