/*
 * Checks the state shared by the nameplate readers: how a new load context starts, how excused
 * errors are recorded, and how the decision to refuse a bundle is reached. The context writes into
 * the report of the container it was made from, and keeps beside it a count of the errors that
 * must not refuse the bundle. The decision weighs that count against the report's, so the two have
 * to change together.
 */
#include "nameplate/format/load_context.hpp"

#include <cstddef>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "issues/issue_list.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kError;
using testing::NameplateContextFixture;

TEST(NameplateLoadContext, StartsEmptyOverTheContainer) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    const NameplateLoadContext& context = fixture.context;
    EXPECT_EQ(context.reader.id, "plate");
    EXPECT_EQ(context.keep_all(), keep_all);
    // The same object, not a copy: issues raised through the context must still be there when the
    // container is closed.
    EXPECT_EQ(&fixture.context.report(), &fixture.container.report);
    EXPECT_EQ(context.reader.capabilities, (std::vector<std::string>{"nameplate"}));
    EXPECT_EQ(context.excused_errors, 0u);
    // Both start at 1, not 0, and the manifest tests show that they keep this value when the
    // manifest's own is missing or out of range.
    EXPECT_EQ(context.fps, 1u);
    EXPECT_EQ(context.loop_frames, 1u);
    EXPECT_FALSE(context.flags_needed || context.flags_file_read || context.owned_text);
    EXPECT_TRUE(context.layer_entries.empty() && context.layers.empty() &&
                context.layer_track_frames.empty() && context.programs.empty() &&
                context.literal_colors.empty());
  }
}

TEST(RaiseExcused, PushesAndCountsOnlyWhenTheReportKeepsEverything) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    // Raising the same issue twice shows that repeats are neither merged nor counted once.
    for (int i = 0; i < 2; ++i) {
      raise_excused(fixture.context,
                    with_name_detail(new_issue(IssueCode::molang_constant, Severity::error,
                                               "manifest.json#loop"),
                                     "why", "test"));
    }
    EXPECT_EQ(fixture.context.excused_errors, keep_all ? 2u : 0u) << keep_all;
    std::vector<testing::ExpectedIssue> expected;
    if (keep_all) {
      expected.assign(
          2, {IssueCode::molang_constant, kError, "manifest.json#loop", {{"why", "test"}}});
    }
    testing::expect_issues(fixture.context.report().issues(), expected,
                           keep_all ? "keep all" : "errors only");
  }
}

// The refusal is decided from the report's counts: an error a plain report records refuses the
// bundle even when the full list left it out; excused errors and unknown keys never do.
TEST(HasUnexcusedErrors, CountsPlainErrorsKeptOrLeftOut) {
  for (const bool keep_all : {false, true}) {
    NameplateContextFixture fixture(keep_all);
    NameplateLoadContext& context = fixture.context;
    // Takes the first place in a full report, so the unknown keys below fill the remaining
    // kMaxKeptIssues - 1 places and the last of them is left out.
    raise_excused(context, new_issue(IssueCode::molang_constant, Severity::error, "manifest.json"));
    // Fills the list in a full report: its last unknown key is one past the bound.
    for (std::size_t i = 0; i < kMaxKeptIssues; ++i) {
      context.report().push_full_only(
          new_issue(IssueCode::unknown_key, Severity::error, "manifest.json#x"));
    }
    EXPECT_FALSE(has_unexcused_errors(context)) << keep_all;
    // In a full report the list has no room left for this error, so a decision made by searching
    // the kept issues would miss it.
    push_error(context, IssueLocation{"manifest.json", "fps"}, IssueCode::manifest);
    EXPECT_TRUE(has_unexcused_errors(context)) << keep_all;
    // Full report: one unknown key and the fps error are left out, which makes 2. Plain report:
    // only the fps error was recorded at all, and it fits.
    EXPECT_EQ(context.report().left_out().errors, keep_all ? 2u : 0u) << keep_all;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
