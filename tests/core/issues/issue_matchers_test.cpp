// The issue matcher every test program shares: a change of any field of an issue, or one issue
// too many or too few, must fail the test that expects it.
#include "support/issue_matchers.hpp"

#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_issue;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::kWarning;

Issue raised() {
  return with_value_detail(
      with_name_detail(new_issue(IssueCode::json_too_deep, Severity::error, "a.json"), "file",
                       "a.json"),
      "limit", 32);
}

TEST(IssueMatchers, EveryFieldCounts) {
  const Issue issue = raised();
  expect_issue(issue,
               {IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"limit", 32}}},
               "the same issue");
  const struct {
    const char* what;
    ExpectedIssue expected;
  } changed[] = {
      // clang-format off
      {"another code", {IssueCode::json_too_large, kError, "a.json", {{"file", "a.json"}}, {{"limit", 32}}}},
      {"another severity", {IssueCode::json_too_deep, kWarning, "a.json", {{"file", "a.json"}}, {{"limit", 32}}}},
      {"another path", {IssueCode::json_too_deep, kError, "b.json", {{"file", "a.json"}}, {{"limit", 32}}}},
      {"another name key", {IssueCode::json_too_deep, kError, "a.json", {{"name", "a.json"}}, {{"limit", 32}}}},
      {"another name text", {IssueCode::json_too_deep, kError, "a.json", {{"file", "b.json"}}, {{"limit", 32}}}},
      {"no names", {IssueCode::json_too_deep, kError, "a.json", {}, {{"limit", 32}}}},
      {"another value key", {IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"depth", 32}}}},
      {"another value", {IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"limit", 33}}}},
      {"a value too many", {IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"limit", 32}, {"limit", 32}}}},
      // clang-format on
  };
  for (const auto& c : changed) {
    EXPECT_NONFATAL_FAILURE(expect_issue(issue, c.expected, c.what), c.what);
  }
}

// EXPECT_FATAL_FAILURE cannot see the locals of a test, so the issues live in a static.
const std::vector<Issue>& two_raised() {
  static const std::vector<Issue> issues = {raised(), raised()};
  return issues;
}

TEST(IssueMatchers, TheCountMustMatchAndAFailureNamesTheIssue) {
  const ExpectedIssue deep{
      IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"limit", 32}}};
  expect_issues(two_raised(), {deep, deep}, "both");
  EXPECT_FATAL_FAILURE(
      expect_issues(
          two_raised(),
          {{IssueCode::json_too_deep, kError, "a.json", {{"file", "a.json"}}, {{"limit", 32}}}},
          "one missing"),
      "one missing");
  EXPECT_FATAL_FAILURE(expect_issues(two_raised(), {}, "none expected"), "none expected");
  // The second issue is told apart by its number.
  EXPECT_NONFATAL_FAILURE(
      expect_issues(
          two_raised(),
          {deep,
           {IssueCode::json_too_deep, kError, "b.json", {{"file", "a.json"}}, {{"limit", 32}}}},
          "second"),
      "second #1");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
