#pragma once
// One diagnostic of a reader: what is wrong (code), how bad (severity), where (path text) and
// named details. Issues are built in one expression and then pushed into the parse's report:
//   push_issue(report, with_value_detail(new_issue(IssueCode::json_too_deep, Severity::error,
//                                                  file_name), "limit", 32));
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "issues/issue_code.hpp"

namespace brisklume {

enum class Severity : std::uint8_t { error = 0, warning = 1, info = 2 };

// "error", "warning" or "info"; any other number is a broken invariant (Fault).
std::string_view severity_word(Severity level);

struct IssueValue {
  std::string key;
  double value;  // any double: NaN and infinities are kept and written as null
  bool operator==(const IssueValue&) const = default;
};

struct IssueName {
  std::string key;
  std::string text;  // sanitised
  bool operator==(const IssueName&) const = default;
};

struct Issue {
  IssueCode code;
  Severity level;
  std::string path;  // path text, a bare file name, or empty for the container as a whole
  std::vector<IssueValue> values;  // in the order added; keys may repeat
  std::vector<IssueName> names;    // in the order added; keys may repeat
};

Issue new_issue(IssueCode code, Severity level, std::string path);

// Appends (key, sanitize_text(text)). The key is one of the raiser's own fixed words, kept as is.
Issue with_name_detail(Issue issue, std::string_view key, std::string_view text);

Issue with_value_detail(Issue issue, std::string_view key, double value);

// A copy in which the control code points U+0000..U+001F and U+007F..U+009F become "?", so that
// a report never carries control characters taken from a bundle. Bytes that are not valid UTF-8
// become "?" each as well, so the result is always valid UTF-8.
std::string sanitize_text(std::string_view text);

}  // namespace brisklume
