#pragma once
// The one matcher of the issues a reader raised, for every test program: each issue is compared
// with the one a test expects field by field (code, severity, path, names, values), so that a
// change of any of them fails the test.
//
//   expect_issues(report.issues(), {{IssueCode::id_invalid, kError, "manifest.json#id"}}, what);
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue.hpp"

namespace brisklume::testing {

inline constexpr Severity kError = Severity::error;
inline constexpr Severity kWarning = Severity::warning;

// One issue as a test expects it.
struct ExpectedIssue {
  IssueCode code;
  Severity level;
  std::string path;
  std::vector<IssueName> names{};
  std::vector<IssueValue> values{};
};

inline void expect_issue(const Issue& issue, const ExpectedIssue& expected,
                         const std::string& what) {
  EXPECT_EQ(issue_code_name(issue.code), issue_code_name(expected.code)) << what;
  EXPECT_EQ(severity_word(issue.level), severity_word(expected.level)) << what;
  EXPECT_EQ(issue.path, expected.path) << what;
  EXPECT_EQ(issue.names, expected.names) << what;
  EXPECT_EQ(issue.values, expected.values) << what;
}

// The same number of issues, in the same order.
inline void expect_issues(const std::vector<Issue>& issues,
                          const std::vector<ExpectedIssue>& expected, const std::string& what) {
  ASSERT_EQ(issues.size(), expected.size()) << what;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    expect_issue(issues[i], expected[i], what + " #" + std::to_string(i));
  }
}

}  // namespace brisklume::testing
