#include "issues/issue_report.hpp"

#include <algorithm>

namespace brisklume {

bool IssueReport::has_errors() const {
  return std::any_of(issues_.begin(), issues_.end(),
                     [](const Issue& issue) { return issue.level == Severity::error; });
}

std::size_t IssueReport::error_count() const {
  return static_cast<std::size_t>(
      std::count_if(issues_.begin(), issues_.end(),
                    [](const Issue& issue) { return issue.level == Severity::error; }));
}

void IssueReport::push(Issue issue) {
  if (keep_all_ || issue.level == Severity::error) issues_.push_back(std::move(issue));
}

}  // namespace brisklume
