#pragma once
// Small helpers shared by the container tests.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue.hpp"

namespace brisklume::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A committed file of tests/data/container/ (see the README there for the tool that made it).
inline Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/container/" + name, std::ios::binary);
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One issue as a test expects it.
struct Expected {
  IssueCode code;
  std::string path;
  std::vector<IssueValue> values{};
  std::vector<IssueName> names{};
  Severity level = Severity::error;
};

inline void expect_issues(const std::vector<Issue>& issues, const std::vector<Expected>& expected,
                          const std::string& what) {
  ASSERT_EQ(issues.size(), expected.size()) << what;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    EXPECT_EQ(issue_code_name(issues[i].code), issue_code_name(expected[i].code)) << what;
    EXPECT_EQ(severity_word(issues[i].level), severity_word(expected[i].level)) << what;
    EXPECT_EQ(issues[i].path, expected[i].path) << what;
    EXPECT_EQ(issues[i].values, expected[i].values) << what;
    EXPECT_EQ(issues[i].names, expected[i].names) << what;
  }
}

}  // namespace brisklume::testing
