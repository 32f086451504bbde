#include "issues/recorded_issues.hpp"

#include <utility>

namespace brisklume {

RecordedIssues issues_since(const IssueReport& report, std::size_t mark, std::string location) {
  const std::vector<Issue>& issues = report.issues();
  RecordedIssues recorded{.location = std::move(location)};
  if (mark < issues.size()) {
    recorded.issues.assign(issues.begin() + static_cast<std::ptrdiff_t>(mark), issues.end());
  }
  return recorded;
}

void repeat_recorded_issues(IssueReport& report, const RecordedIssues& recorded,
                            std::string_view location) {
  for (Issue issue : recorded.issues) {
    if (issue.path == recorded.location) issue.path = location;
    push_issue(report, std::move(issue));
  }
}

}  // namespace brisklume
