/*
 * Marks a report's position, copies what was pushed after it, and pushes that copy again for a
 * later reference.
 */
#include "issues/recorded_issues.hpp"

#include <utility>

namespace brisklume {

IssueMark issue_mark(const IssueReport& report) {
  return {.kept = report.issues().size(), .left_out = report.left_out()};
}

RecordedIssues issues_since(const IssueReport& report, const IssueMark& mark,
                            std::string location) {
  const std::vector<Issue>& issues = report.issues();
  RecordedIssues recorded{.left_out = report.left_out().since(mark.left_out),
                          .location = std::move(location)};
  // False when nothing was kept since the mark; with a list already full by then, the new issues
  // show up in left_out alone.
  if (mark.kept < issues.size()) {
    recorded.issues.assign(issues.begin() + static_cast<std::ptrdiff_t>(mark.kept), issues.end());
  }
  return recorded;
}

void repeat_recorded_issues(IssueReport& report, const RecordedIssues& recorded,
                            std::string_view location) {
  for (Issue issue : recorded.issues) {
    // Exact match only: an issue at the asking place moves, one at the image's own path stays.
    if (issue.path == recorded.location) issue.path = location;
    push_issue(report, std::move(issue));
  }
  report.count_left_out(recorded.left_out);
}

}  // namespace brisklume
