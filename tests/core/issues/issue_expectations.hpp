#pragma once
// Comparing the issues a reader raised with the ones a test expects, field by field, so that a
// change of any code, severity, path or detail fails the test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue.hpp"

namespace brisklume::testing {

// One issue as a test expects it.
struct ExpectedIssue {
  IssueCode code;
  Severity level;
  std::string path;
  std::vector<IssueName> names{};
  std::vector<IssueValue> values{};
};

inline void expect_issues(const std::vector<Issue>& issues,
                          const std::vector<ExpectedIssue>& expected, const std::string& what) {
  ASSERT_EQ(issues.size(), expected.size()) << what;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    EXPECT_EQ(issue_code_name(issues[i].code), issue_code_name(expected[i].code))
        << what << " #" << i;
    EXPECT_EQ(issues[i].level, expected[i].level) << what << " #" << i;
    EXPECT_EQ(issues[i].path, expected[i].path) << what << " #" << i;
    EXPECT_EQ(issues[i].names, expected[i].names) << what << " #" << i;
    EXPECT_EQ(issues[i].values, expected[i].values) << what << " #" << i;
  }
}

}  // namespace brisklume::testing
